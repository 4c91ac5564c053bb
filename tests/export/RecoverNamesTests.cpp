// Tests of the recover layout's names: stamps, safe names, chat names, unique paths, durations,
// and the texts that pages and CSV files insert.
#include "export/DurationText.h"
#include "export/PageText.h"
#include "export/RecoverNames.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lumidex {
namespace {

using namespace fixtures;

TEST(RunStamp, FourteenDigitsOfLocalTime)
{
    EXPECT_EQ(runStamp(0), "19700101000000");
    EXPECT_EQ(runStamp(1709405110), "20240302184510");
    ::setenv("TZ", "CET-1", 1);
    ::tzset();
    EXPECT_EQ(runStamp(1709405110), "20240302194510");
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
}

TEST(SafeName, NamesNeverLeaveTheirFolder)
{
    struct Case
    {
        std::string name;
        std::string safe;
    };
    for (const Case& c :
         {Case {"IMG_0001.JPG", "IMG_0001.JPG"}, Case {"../../etc/passwd", ".._.._etc_passwd"},
          Case {"a/b", "a_b"}, Case {std::string("nul\0byte", 8), "nul_byte"}, Case {"", "_"},
          Case {".", "_"}, Case {"..", "_"}, Case {"...", "..."}, Case {"/", "_"},
          Case {"Zoë: 📷?*", "Zoë: 📷?*"}, Case {"back\\slash", "back\\slash"}}) {
        EXPECT_EQ(safeName(c.name), c.safe) << c.name;
    }
    EXPECT_EQ(safeName("", "Unknown"), "Unknown");
}

TEST(ChatNames, MessageAndWhatsAppConversations)
{
    EXPECT_EQ(messageChatNames("Anna", "+495").folder, "Anna");
    EXPECT_EQ(messageChatNames("Anna", "+495").label, "Anna(+495)");
    EXPECT_EQ(messageChatNames("", "495").folder, "Unknown");
    EXPECT_EQ(messageChatNames("", "495").label, "Unknown(495)");
    EXPECT_EQ(messageChatNames("", "").label, "Unknown");

    EXPECT_EQ(whatsAppChatLabel("Ben", "1@s.whatsapp.net", "Ben"), "Ben(1@s.whatsapp.net)");
    EXPECT_EQ(whatsAppChatLabel("", "1@s.whatsapp.net", "x"), "1@s.whatsapp.net");
    EXPECT_EQ(whatsAppChatLabel("Anna,Ben", "1,2", "Hiking crew"), "Hiking crew");
    EXPECT_EQ(whatsAppChatLabel("Anna,Ben", "1,2", ""), "Unknown");
    EXPECT_EQ(whatsAppChatLabel("", "", ""), "Unknown");
}

TEST(MakeUniquePath, CountersBeforeTheExtensionOfTheLastComponent)
{
    TempFolder temp;
    EXPECT_EQ(makeUniquePath(temp / "IMG_0001.JPG"), temp / "IMG_0001.JPG");
    writeFile(temp / "IMG_0001.JPG", "x");
    EXPECT_EQ(makeUniquePath(temp / "IMG_0001.JPG"), temp / "IMG_0001(1).JPG");
    writeFile(temp / "IMG_0001(1).JPG", "x");
    EXPECT_EQ(makeUniquePath(temp / "IMG_0001.JPG"), temp / "IMG_0001(2).JPG");
    writeFile(temp / "notes", "x");
    EXPECT_EQ(makeUniquePath(temp / "notes"), temp / "notes(1)");
    std::filesystem::create_directories(temp / "v1.2/IMG");
    EXPECT_EQ(makeUniquePath(temp / "v1.2/IMG"), temp / "v1.2/IMG(1)") << "a dot in a folder is no extension";
    writeFile(temp / "Unknown(495).txt", "x");
    EXPECT_EQ(makeUniquePath(temp / "Unknown(495).txt"), temp / "Unknown(495)(1).txt");
}

TEST(DurationText, HoursMinutesSeconds)
{
    EXPECT_EQ(durationText(3725), "1 Hour 2 Min");
    EXPECT_EQ(durationText(3600), "1 Hour 0 Min");
    EXPECT_EQ(durationText(3599), "59 Min 59 Sec");
    EXPECT_EQ(durationText(75), "1 Min 15 Sec");
    EXPECT_EQ(durationText(60), "1 Min 0 Sec");
    EXPECT_EQ(durationText(42), "42 Sec");
    EXPECT_EQ(durationText(0), "0 Sec");
}

TEST(PageText, EscapingAndQuoting)
{
    EXPECT_EQ(htmlEscape("<script>alert(\"x\")</script> & more\nline"),
              "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; more\nline");
    EXPECT_EQ(htmlEscape("plain 👍"), "plain 👍");
    struct Case
    {
        const char* field;
        const char* csv;
    };
    for (const Case& c :
         {Case {"plain", "plain"}, Case {"a,b", "\"a,b\""}, Case {"say \"hi\"", "\"say \"\"hi\"\"\""},
          Case {"two\nlines", "\"two\nlines\""}, Case {"", ""}, Case {"cr\rhere", "\"cr\rhere\""}}) {
        EXPECT_EQ(csvField(c.field), c.csv) << c.field;
    }
    EXPECT_EQ(withCrLf("a\nb\n"), "a\r\nb\r\n");
}

} // namespace
} // namespace lumidex
