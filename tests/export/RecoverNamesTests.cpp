// Tests of the recover layout's names: stamps, safe names, names cut to fit, chat names, free
// names, durations, and the texts that pages and CSV files insert.
#include "export/DurationText.h"
#include "export/OutputNames.h"
#include "export/PageText.h"
#include "export/RecoverNames.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace lumidex {
namespace {

using namespace fixtures;

// Wraps appendWithCrLf so its result can be compared as one string; starting from an empty string
// means only the converted text comes back.
std::string withCrLf(std::string_view text)
{
    std::string converted;
    appendWithCrLf(converted, text);
    return converted;
}

// The stamp is year, month, day, hour, minute and second as fourteen digits of local time. The
// first two checks assume the process starts in a UTC zone.
TEST(RunStamp, FourteenDigitsOfLocalTime)
{
    EXPECT_EQ(runStamp(0), "19700101000000");
    EXPECT_EQ(runStamp(1709405110), "20240302184510");
    ::setenv("TZ", "CET-1", 1);
    ::tzset();
    // With TZ one hour east of UTC and tzset re-reading it, the same instant moves its hour digits
    // from 18 to 19, so the stamp follows local time. TZ is set back to UTC0 afterwards so later
    // tests see the zone they started with.
    EXPECT_EQ(runStamp(1709405110), "20240302194510");
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
}

// In these cases every slash and NUL byte becomes an underscore, and the names empty, "." and ".."
// and "/" become a single "_", so none can name the folder itself or climb out of it. "...", a
// backslash, ':', '?', '*' and non-ASCII letters pass unchanged.
TEST(SafeName, NamesNeverLeaveTheirFolder)
{
    struct Case
    {
        std::string name;
        std::string safe;
    };
    // The NUL case is built with an explicit length of 8; a plain literal would end at the NUL and
    // safeName would never see the rest.
    for (const Case& c :
         {Case {"IMG_0001.JPG", "IMG_0001.JPG"}, Case {"../../etc/passwd", ".._.._etc_passwd"},
          Case {"a/b", "a_b"}, Case {std::string("nul\0byte", 8), "nul_byte"}, Case {"", "_"},
          Case {".", "_"}, Case {"..", "_"}, Case {"...", "..."}, Case {"/", "_"},
          Case {"Zoë: 📷?*", "Zoë: 📷?*"}, Case {"back\\slash", "back\\slash"}}) {
        EXPECT_EQ(safeName(c.name), c.safe) << c.name;
    }
    // When a second argument is given, an empty name falls back to it instead of "_".
    EXPECT_EQ(safeName("", "Unknown"), "Unknown");
}

// Line breaks, escape, tab, DEL and the bidi characters in these cases each become one underscore,
// even when a character takes several bytes. CR LF becomes two underscores because it is two
// characters. An invalid byte becomes the replacement character, and every result is checked to be
// valid UTF-8.
TEST(SafeName, ControlAndBidiCharactersNeverReachAFileName)
{
    struct Case
    {
        std::string name;
        std::string safe;
    };
    // The invalid-byte literal is split in two so the hex escape ends after FF; otherwise the
    // escape would run on into the hex letter 'b' of "byte".
    for (const Case& c :
         {Case {"two\nlines.txt", "two_lines.txt"}, Case {"crlf\r\n.jpg", "crlf__.jpg"},
          Case {"\x1b[2Jclear", "_[2Jclear"}, Case {"tab\there", "tab_here"}, Case {"del\x7f", "del_"},
          Case {"next\xC2\x85line", "next_line"}, Case {"invoice\u202Efdp.exe", "invoice_fdp.exe"},
          Case {"\u2066x\u2069", "_x_"}, Case {"\u200Fmark\u061C", "_mark_"}, Case {"\n", "_"},
          Case {"bad\xFF"
                "byte",
                "bad\uFFFDbyte"}}) {
        const std::string safe = safeName(c.name);
        EXPECT_EQ(safe, c.safe) << c.name;
        EXPECT_EQ(platform::checkUtf8(safe), platform::Utf8Validity::Valid) << c.name;
    }
}

// Every cut name is valid UTF-8 and, with the largest counter, still fits one name component.
TEST(FitNames, LongNamesAreCutByteSafelyKeepingExtensionAndCounterRoom)
{
    // The cases show 246 bytes as the most a fitted name keeps. A 246-byte name stays whole, and a
    // longer name without a dot is cut to 246. With ".jpeg" the stem is cut to 241 so that stem
    // and extension still total 246.
    struct Case
    {
        std::string name;
        std::string fitted;
    };
    std::string emoji;
    for (int index = 0; index < 100; ++index) {
        emoji += "📷";
    }
    std::string accents;
    for (int index = 0; index < 300; ++index) {
        accents += "é";
    }
    const std::string extensionTooLong = "a." + std::string(300, 'x');
    // The emoji take four bytes each, so 60 of them (240) plus ".png" make 244, and a 61st would
    // reach 248. The accents take two bytes each, so 121 of them (242) plus ".jpg" make exactly
    // 246. An extension too long to keep is not preserved, and the whole name is cut at 246, as is
    // a name that starts with its only dot.
    for (const Case& c : {
             Case {"IMG_0001.JPG", "IMG_0001.JPG"},
             Case {std::string(246, 'f'), std::string(246, 'f')},
             Case {std::string(300, 'n') + ".jpeg", std::string(241, 'n') + ".jpeg"},
             Case {std::string(300, 'n'), std::string(246, 'n')},
             Case {emoji + ".png", emoji.substr(0, 60 * 4) + ".png"},
             Case {accents + ".jpg", accents.substr(0, 121 * 2) + ".jpg"},
             Case {extensionTooLong, extensionTooLong.substr(0, 246)},
             Case {"." + std::string(300, 'h'), "." + std::string(245, 'h')},
         }) {
        const std::string fitted = fitFileName(c.name);
        EXPECT_EQ(fitted, c.fitted) << c.name;
        EXPECT_EQ(platform::checkUtf8(fitted), platform::Utf8Validity::Valid) << c.name;
        // Even with the largest counter that countedName may add, the file-name part of the path
        // stays within maxNameBytes; this is the room the cut leaves below the limit.
        EXPECT_LE(platform::fileName(countedName("/out/" + fitted, OutputNames::maxCounter)).size(),
                  maxNameBytes);
    }

    // utf8Prefix takes at most the given byte count but stops before a character that would not
    // fit whole. At 2 bytes, "a" plus a two-byte letter keeps only "a". A four-byte emoji at 3
    // keeps nothing, and a limit past the end keeps everything.
    EXPECT_EQ(utf8Prefix("aé", 2), "a") << "never half a character";
    EXPECT_EQ(utf8Prefix("📷", 3), "");
    EXPECT_EQ(utf8Prefix("abc", 5), "abc");
    // With 14 bytes asked for after it, the emoji run is cut to 240 bytes, which is 60 whole
    // emoji. A short start comes back as it is.
    EXPECT_EQ(fitNameStart(emoji, 14).size(), 240u);
    EXPECT_EQ(fitNameStart("short", 14), "short");
    // The chat folder is the fitted start, a dash and the stamp. Here 240 accent bytes plus the 15
    // bytes of dash and stamp reach maxNameBytes exactly, while a short name is kept whole.
    const std::string folder = chatFolderName(accents, "20240302184510");
    EXPECT_EQ(folder, accents.substr(0, 240) + "-20240302184510");
    EXPECT_EQ(folder.size(), maxNameBytes);
    EXPECT_EQ(chatFolderName("Anna", "20240302184510"), "Anna-20240302184510");
}

// For a message chat, the folder is the name, or "Unknown" when the name is empty. The label adds
// the number in parentheses, and drops the parentheses when there is no number.
TEST(ChatNames, MessageAndWhatsAppConversations)
{
    EXPECT_EQ(messageChatNames("Anna", "+495").folder, "Anna");
    EXPECT_EQ(messageChatNames("Anna", "+495").label, "Anna(+495)");
    EXPECT_EQ(messageChatNames("", "495").folder, "Unknown");
    EXPECT_EQ(messageChatNames("", "495").label, "Unknown(495)");
    EXPECT_EQ(messageChatNames("", "").label, "Unknown");

    // For WhatsApp, a single contact gives name(id), and an empty name gives the bare id. When the
    // names and ids hold commas, the third argument is the label, and an empty one falls back to
    // "Unknown".
    EXPECT_EQ(whatsAppChatLabel("Ben", "1@s.whatsapp.net", "Ben"), "Ben(1@s.whatsapp.net)");
    EXPECT_EQ(whatsAppChatLabel("", "1@s.whatsapp.net", "x"), "1@s.whatsapp.net");
    EXPECT_EQ(whatsAppChatLabel("Anna,Ben", "1,2", "Hiking crew"), "Hiking crew");
    EXPECT_EQ(whatsAppChatLabel("Anna,Ben", "1,2", ""), "Unknown");
    EXPECT_EQ(whatsAppChatLabel("", "", ""), "Unknown");
}

// The names as the run chose them before it remembered anything: a search from (1) at every
// file, by stat().
std::string searchFromOne(const std::string& wanted)
{
    // Each counter is checked against the disk with pathExists, one lookup per taken name. An
    // empty string means every counter up to maxCounter was taken.
    for (int counter = 0; counter <= OutputNames::maxCounter; ++counter) {
        const std::string candidate = countedName(wanted, counter);
        if (!platform::pathExists(candidate)) {
            return candidate;
        }
    }
    return {};
}

// The counter goes before the last dot of the last path component. A dot in a folder name does not
// count, and a name without a dot gets the counter at its end. A name that already ends in
// parentheses gets a second pair. A leading dot counts as the extension, so ".profile" becomes
// "(3).profile".
TEST(OutputNames, CountersBeforeTheExtensionOfTheLastComponent)
{
    TempFolder temp;
    OutputNames names;
    platform::OutputFile file;
    std::string path;
    EXPECT_EQ(names.createFile(temp / "IMG_0001.JPG", file, path), 0);
    EXPECT_EQ(path, temp / "IMG_0001.JPG");
    // Creating a name that is already taken is not an error: createFile returns 0 and moves path
    // to the (1) name.
    EXPECT_EQ(names.createFile(temp / "IMG_0001.JPG", file, path), 0);
    EXPECT_EQ(path, temp / "IMG_0001(1).JPG");
    EXPECT_EQ(names.makeUniquePath(temp / "IMG_0001.JPG"), temp / "IMG_0001(2).JPG");
    writeFile(temp / "notes", "x");
    EXPECT_EQ(names.makeUniquePath(temp / "notes"), temp / "notes(1)");
    std::filesystem::create_directories(temp / "v1.2/IMG");
    EXPECT_EQ(names.makeUniquePath(temp / "v1.2/IMG"), temp / "v1.2/IMG(1)")
        << "a dot in a folder is no extension";
    writeFile(temp / "Unknown(495).txt", "x");
    EXPECT_EQ(names.makeUniquePath(temp / "Unknown(495).txt"), temp / "Unknown(495)(1).txt");
    EXPECT_EQ(countedName("a/.profile", 3), "a/(3).profile");
    EXPECT_EQ(countedName("x.tar.gz", 1000000), "x.tar(1000000).gz");
}

// Gaps left by files that were already there, and a folder sitting at image(7), must be filled
// just as a fresh stat search from (1) fills them, whichever way the name was taken.
TEST(OutputNames, HundredsOfFilesOfOneNameGetTheNamesOfASearchFromOne)
{
    TempFolder temp;
    // Names taken before the run, with gaps, and a folder in the way.
    for (const char* taken : {"image.jpeg", "image(1).jpeg", "image(3).jpeg", "image(40).jpeg"}) {
        writeFile(temp / taken, "theirs");
    }
    std::filesystem::create_directories(temp / "image(7).jpeg");
    OutputNames names;
    for (int index = 0; index < 300; ++index) {
        const std::string wanted = temp / "image.jpeg";
        const std::string expected = searchFromOne(wanted);
        std::string path;
        // Every third name is taken through makeUniquePath followed by a later write, so one
        // OutputNames serves both ways of taking a name.
        if (index % 3 == 2) {
            // A copy by the data source: it creates the name it is given.
            path = names.makeUniquePath(wanted);
            writeFile(path, "ours");
        } else {
            platform::OutputFile file;
            ASSERT_EQ(names.createFile(wanted, file, path), 0);
        }
        ASSERT_EQ(path, expected) << index;
    }
    // The file at image(3) still holds its earlier content, so filling the gaps never overwrote a
    // taken name.
    EXPECT_EQ(readFile(temp / "image(3).jpeg"), "theirs");
    EXPECT_TRUE(std::filesystem::exists(temp / "image(302).jpeg"));
}

// A name is only handed out once it has been created exclusively, so a file that appears
// afterwards at the next counter is skipped and left as it was.
TEST(OutputNames, AFileThatAppearsAfterTheChoiceIsNeverReplaced)
{
    TempFolder temp;
    OutputNames names;
    platform::OutputFile file;
    std::string path;
    ASSERT_EQ(names.createFile(temp / "x.txt", file, path), 0);
    ASSERT_EQ(names.createFile(temp / "x.txt", file, path), 0);
    EXPECT_EQ(path, temp / "x(1).txt");
    writeFile(temp / "x(2).txt", "someone else's"); // where the next one would go
    ASSERT_EQ(names.createFile(temp / "x.txt", file, path), 0);
    EXPECT_EQ(path, temp / "x(3).txt");
    EXPECT_EQ(readFile(temp / "x(2).txt"), "someone else's");

    // A copy that finds its name taken when it creates it asks for the next one.
    EXPECT_EQ(names.makeUniquePath(temp / "y.txt"), temp / "y.txt");
    writeFile(temp / "y.txt", "appeared");
    // passOver tells names that y.txt turned out to be taken after makeUniquePath had offered it,
    // so the next request moves on to y(1).
    names.passOver(temp / "y.txt");
    EXPECT_EQ(names.makeUniquePath(temp / "y.txt"), temp / "y(1).txt");

    // A dangling link is something: it is neither followed nor replaced.
    ASSERT_EQ(::symlink((temp / "elsewhere").c_str(), (temp / "link.txt").c_str()), 0);
    EXPECT_EQ(names.makeUniquePath(temp / "link.txt"), temp / "link(1).txt");
    ASSERT_EQ(names.createFile(temp / "link.txt", file, path), 0);
    EXPECT_EQ(path, temp / "link(1).txt");
    // Nothing appears at the link's target, so neither call wrote through the dangling link.
    EXPECT_FALSE(std::filesystem::exists(temp / "elsewhere"));
}

// An error other than a taken name comes back as its errno, with path naming the file that was
// tried. The name is not marked as used, so once the folder exists the same name is created as it
// is.
TEST(OutputNames, OtherErrorsNameTheFileThatFailed)
{
    TempFolder temp;
    OutputNames names;
    platform::OutputFile file;
    std::string path;
    EXPECT_EQ(names.createFile(temp / "missing/x.txt", file, path), ENOENT);
    EXPECT_EQ(path, temp / "missing/x.txt");
    std::filesystem::create_directories(temp / "missing");
    EXPECT_EQ(names.createFile(temp / "missing/x.txt", file, path), 0) << "a failed name stays free";
    EXPECT_EQ(path, temp / "missing/x.txt");
    // A 256-byte component is over the limit, and ENAMETOOLONG is returned as the error.
    EXPECT_EQ(names.createFile(temp / std::string(256, 'n'), file, path), ENAMETOOLONG);
}

// From an hour up, only hours and minutes show: 3725 s is 1 h 2 min 5 s and gives "1 Hour 2 Min".
// Below an hour, minutes and seconds show, and below a minute, seconds alone. A zero part after
// the first unit is still written.
TEST(DurationText, HoursMinutesSeconds)
{
    EXPECT_EQ(durationText(3725), "1 Hour 2 Min");
    EXPECT_EQ(durationText(3600), "1 Hour 0 Min");
    EXPECT_EQ(durationText(3599), "59 Min 59 Sec");
    EXPECT_EQ(durationText(75), "1 Min 15 Sec");
    EXPECT_EQ(durationText(60), "1 Min 0 Sec");
    EXPECT_EQ(durationText(42), "42 Sec");
    EXPECT_EQ(durationText(0), "0 Sec");

    // DurationUnits gives the unit words in hour, minute, second order, so another language
    // changes only the words.
    const DurationUnits german {"Std.", "Min.", "Sek."};
    EXPECT_EQ(durationText(3725, german), "1 Std. 2 Min.");
    EXPECT_EQ(durationText(75, german), "1 Min. 15 Sek.");
    EXPECT_EQ(durationText(42, german), "42 Sek.");
}

// htmlEscape changes only &, <, > and the double quote, leaving line breaks and non-ASCII bytes as
// they are. csvField quotes a field only when it holds a comma, a quote, LF or CR, doubles each
// quote inside, and leaves an empty field empty.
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
          Case {"two\nlines", "\"two\nlines\""}, Case {"", ""}, Case {"cr\rhere", "\"cr\rhere\""},
          Case {"\"", "\"\"\"\""}, Case {"\"\"x\"", "\"\"\"\"\"x\"\"\""}}) {
        EXPECT_EQ(csvField(c.field), c.csv) << c.field;
    }
    EXPECT_EQ(withCrLf("a\nb\n"), "a\r\nb\r\n");
}

// The escaping and conversions copy the runs between the bytes they change: specials at either
// end, side by side or alone, and texts without any, come out as a byte-by-byte pass gives them.
TEST(PageText, RunsBetweenChangedBytesAreKeptWhole)
{
    struct Case
    {
        std::string_view text;
        std::string_view escaped;
        std::string_view crLf;
    };
    // Only LF is converted, so an existing CR LF becomes CR CR LF. Invalid bytes pass through all
    // three conversions unchanged.
    for (const Case& c :
         {Case {"", "", ""}, Case {"&", "&amp;", "&"}, Case {"\n", "\n", "\r\n"},
          Case {"<>\"&", "&lt;&gt;&quot;&amp;", "<>\"&"}, Case {"a&b<", "a&amp;b&lt;", "a&b<"},
          Case {"\n\nx\n", "\n\nx\n", "\r\n\r\nx\r\n"}, Case {"old\r\nend", "old\r\nend", "old\r\r\nend"},
          Case {"caf\xC3\xA9 '\x80\xFF'", "caf\xC3\xA9 '\x80\xFF'", "caf\xC3\xA9 '\x80\xFF'"}}) {
        EXPECT_EQ(htmlEscape(c.text), c.escaped) << c.text;
        EXPECT_EQ(withCrLf(c.text), c.crLf) << c.text;
        // The append forms add after whatever out already holds, so the three appends after the
        // prefix must equal the prefix followed by the whole-string results.
        std::string out = "before|";
        appendHtmlEscaped(out, c.text);
        appendWithCrLf(out, c.text);
        appendCsvField(out, c.text);
        EXPECT_EQ(out, "before|" + std::string(c.escaped) + std::string(c.crLf) + csvField(c.text)) << c.text;
    }
    // Longer texts are looked at eight bytes a step: every byte value, at every place of a text
    // that spans more than two such steps, is escaped as one byte at a time escapes it.
    const auto escapedByte = [](char byte) -> std::string {
        switch (byte) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        default:
            return std::string(1, byte);
        }
    };
    // Each of the 256 byte values is placed at each of the 19 places and once more at the end.
    // That makes a 20-byte text: two full eight-byte steps and a four-byte tail.
    for (int value = 0; value < 256; ++value) {
        for (std::size_t place = 0; place < 19; ++place) {
            std::string text = "0123456789abcdefghi";
            text[place] = static_cast<char>(value);
            text += static_cast<char>(value); // and at its end
            std::string expected;
            for (const char byte : text) {
                expected += escapedByte(byte);
            }
            ASSERT_EQ(htmlEscape(text), expected) << "byte " << value << " at " << place;
        }
    }
}

} // namespace
} // namespace lumidex
