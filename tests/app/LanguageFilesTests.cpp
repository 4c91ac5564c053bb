// Tests of the language files that ship with the program, where the build puts them beside it:
// they load without complaint, hold every text the program asks for, and the languages agree
// on sections, keys and placeholders.
#include "app/IniText.h"
#include "app/LanguageSettings.h"
#include "app/MessageFormat.h"
#include "platform/TextEncoding.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace lumidex::app {
namespace {

// The folder comes only from LUMIDEX_BIN_DIR. A missing or empty value throws, so every test that
// needs the shipped files fails with that message instead of reading from some other place.
std::string binFolder()
{
    const char* folder = std::getenv("LUMIDEX_BIN_DIR");
    if (!folder || !folder[0]) {
        throw std::runtime_error("LUMIDEX_BIN_DIR is not set; run the tests through ctest");
    }
    return folder;
}

using KeysBySection = std::map<std::string, std::map<std::string, std::string>>;

// Reads Languages/<language>.ini under that folder, expects it to decode as UTF-8 and to parse
// without problems, then flattens it into section, key and value. Because the map is assigned to,
// a key repeated in one section keeps its last value here, and repeated sections merge into one.
KeysBySection readShipped(const std::string& language)
{
    const std::string path = binFolder() + "/Languages/" + language + ".ini";
    const platform::DecodedText decoded = platform::decodeText(fixtures::readFile(path));
    EXPECT_EQ(decoded.encoding, platform::TextEncoding::Utf8) << path;
    const IniDocument document = parseIni(decoded.text);
    // The streamed message, problems.front() included, is only evaluated when the check fails,
    // that is when the list is non-empty.
    EXPECT_TRUE(document.problems.empty()) << path << ": " << document.problems.front();
    KeysBySection sections;
    for (const IniSection& section : document.sections) {
        for (const IniEntry& entry : section.entries) {
            sections[section.name][entry.key] = entry.value;
        }
    }
    return sections;
}

// The printf placeholders of a text, in order.
std::vector<std::string> placeholders(const std::string& text)
{
    // A match is '%', optional flags, width, precision and one of the length modifiers hh, h, ll,
    // l or I64, then a letter or '%'. For example "%5.2lf%%" yields "%5.2lf" and then "%%". An
    // escaped percent sign therefore counts as a placeholder and must match across languages too.
    static const std::regex placeholder(R"(%[-+ 0#]*[0-9]*(\.[0-9]*)?(hh|h|ll|l|I64)?[a-zA-Z%])");
    std::vector<std::string> found;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), placeholder);
         match != std::sregex_iterator(); ++match) {
        found.push_back(match->str());
    }
    return found;
}

// Lists per section the keys the program asks for; the English file must hold each with a
// non-empty text. Keys not listed here may still exist in the files. The agreement test then holds
// every other language to the English keys.
const std::map<std::string, std::vector<std::string>> keysTheProgramAsksFor = {
    {"Messages",
     {"MSG0201", "MSG0301", "MSG0302", "MSG0303", "MSG0304", "MSG0305", "MSG0306", "MSG0307", "MSG0401",
      "MSG0402", "MSG0403", "MSG0404", "MSG0405", "MSG0501", "MSG0502", "MSG0503", "MSG0504", "MSG0506",
      "MSG0507", "MSG0508", "MSG0509", "MSG0510", "MSG0511", "MSG0514", "MSG0515", "MSG0517", "MSG0518",
      "MSG0519", "MSG0520", "MSG0521", "MSG0522", "MSG0523", "MSG0524", "MSG0525", "MSG0601", "MSG0602",
      "MSG0901", "MSG0902", "MSG0903", "MSG0904", "MSG1101", "MSG1102", "MSG1103", "MSG1104", "MSG1207",
      "MSG1208", "MSG1209", "MSG1300", "MSG1301", "MSG1302", "MSG1303", "MSG1304", "MSG1400", "MSG1401",
      "MSG1501", "MSG1502", "MSG1503", "MSG1504", "MSG1505", "MSG1506", "MSG1507", "MSG1508", "MSG1509",
      "MSG1510", "MSG1511", "MSG1512", "MSG1513", "MSG1514", "MSG1515", "MSG1516", "MSG1517", "MSG1518",
      "MSG1519", "MSG1520", "MSG1521", "MSG1522", "MSG1523", "MSG1524", "MSG1525", "MSG1526", "MSG1527",
      "MSG1528", "MSG1529", "MSG1530", "MSG1531", "MSG1532", "MSG1533", "MSG1534", "MSG1535", "MSG1536",
      "MSG1537", "MSG1538", "MSG1539", "MSG1540", "MSG1541", "MSG1542", "MSG1543", "MSG1544"}},
    {"MainWnd", {"TxtIosDevice1", "TxtIosDevice2", "TxtBackupFile1", "TxtBackupFile2"}},
    {"PageIosDevice",
     {"LblDesc1", "LblDesc2", "BtnAppleUrl", "LblDesc3", "BtnItunesRetry", "LblDesc4", "TxtDesc1",
      "BtnDeviceScan"}},
    {"PageItunesBackup",
     {"ItunesBackupDesc1", "BackupListHeader1", "BackupListHeader2", "BackupListHeader3", "ItunesBackupDesc2",
      "ItunesBackupDesc3", "BtnSelDir", "BtnScan"}},
    {"PageScan",
     {"LblWaitDesc",
      "BtnScanStop",
      "PageScanDesc1",
      "PageScanDesc2",
      "PageScanDesc3",
      "PageScanDesc4",
      "BtnPrint",
      "BtnHome",
      "BtnRecovery",
      "TreePhotosVideos",
      "TreeCameraRoll",
      "TreePhotoStream",
      "TreeAppPhotos",
      "TreeAppVideos",
      "TreeMessagesCalls",
      "TreeMessages",
      "TreeMessagesAttachments",
      "TreeContacts",
      "TreeCallHistory",
      "TreeNotes",
      "TreeWhatsApp",
      "TreeWhatsAppAttachments",
      "TreeVoicemail",
      "TreeMemosOthers",
      "TreeReminders",
      "TreeCalendar",
      "TreeVoiceMemos",
      "TreeSafariBookmark",
      "TreeAppDocument",
      "ColumnTitle",
      "ColumnDate",
      "ColumnNote",
      "ColumnUserName",
      "ColumnPhoneNumber",
      "ColumnCallType",
      "ColumnDuration",
      "ColumnStatus",
      "ColumnMessage",
      "ColumnFileName",
      "ColumnFileSize",
      "ColumnDateTaken",
      "ColumnDimensions",
      "ColumnAppName",
      "ColumnType",
      "ColumnSize",
      "ColumnName",
      "ColumnCompany",
      "ColumnPhone",
      "ColumnEmail",
      "ColumnHomePage",
      "ColumnChats",
      "ColumnConversation",
      "ColumnFrom",
      "ColumnStart",
      "ColumnEnd",
      "ColumnCalendar",
      "ColumnLocation",
      "ColumnList",
      "ColumnDue",
      "ColumnCompleted",
      "ColumnUrl",
      "ColumnFolder",
      "ColumnLastVisit",
      "ColumnVisits",
      "SwitchOn",
      "SwitchOff"}},
    {"MessageBox", {"okbtn", "cancelbtn"}},
    {"MenuWnd", {"item_help", "item_language", "item_faq", "item_about", "item_support", "item_exit"}},
    {"DecryptionWnd", {"Title", "LblPassword", "BtnOK", "BtnCancel"}},
    {"PreviewProcessWnd", {"Title",
                           "BtnCancel",
                           "LblPhoneDesc",
                           "LblEmailDesc",
                           "LblAddressDesc",
                           "LblUrlDesc",
                           "LblSocialDesc",
                           "LblCompanyDesc",
                           "BtnPlayLive",
                           "LblCallName",
                           "LblCallNumber",
                           "LblCallDate",
                           "LblCallType",
                           "LblCallDuration",
                           "LblNoteDate",
                           "LblNoteFolder",
                           "ContactHeading",
                           "ContactNoName",
                           "BtnBackToConversation",
                           "LblEventStart",
                           "LblEventEnd",
                           "LblEventCalendar",
                           "LblEventLocation",
                           "LblEventRepeats",
                           "LblEventOrganizer",
                           "LblEventUrl",
                           "LblEventAttendees",
                           "LblReminderList",
                           "LblReminderDue",
                           "LblReminderCompleted",
                           "LblSafariUrl",
                           "LblSafariFolder",
                           "LblSafariLastVisit",
                           "LblSafariVisits",
                           "LblDocumentApp",
                           "LblDocumentSize",
                           "LblDocumentType"}},
    {"PrintWnd",
     {"Title", "BtnPrint", "LblTitle", "LblDate", "LblNotes", "LblName", "LblPhoneNumber", "LblCompany",
      "LblEmail", "LblUrl", "LblType", "LblDuration", "LblFrom", "LblTo", "LblContent", "LblChats",
      "PageNumber"}},
    {"RecoverProcessWnd",
     {"Title", "current", "recovered", "percent", "File", "Status", "OpenBtn", "FinishBtn", "CancelBtn",
      "DetailBtn", "TitleFinished", "StatusSuccess"}},
};

TEST(LanguageFiles, TheShippedSetLoadsWithoutComplaint)
{
    // The constructor writes any complaint about the folder to this stream, so the shipped set
    // must load with no text written at all.
    std::ostringstream diagnostics;
    const LanguageSettings settings(binFolder(), diagnostics);
    EXPECT_EQ(diagnostics.str(), "");
    EXPECT_EQ(settings.currentLanguage(), "English");
    std::set<std::string> offered;
    for (const LanguageEntry& entry : settings.languageList()) {
        offered.insert(entry.name);
        // The path is built by plain concatenation, so languagesFolder() must end in a separator;
        // each offered name must have a readable file.
        EXPECT_NO_THROW(fixtures::readFile(settings.languagesFolder() + entry.name + ".ini")) << entry.name;
    }
    // Exactly English and German are offered, no more and no fewer.
    EXPECT_EQ(offered, (std::set<std::string> {"English", "German"}));
    EXPECT_EQ(settings.message("MSG1209"), "Lumidex");
}

TEST(LanguageFiles, EnglishHoldsEveryTextTheProgramAsksFor)
{
    const KeysBySection english = readShipped("English");
    for (const auto& [section, keys] : keysTheProgramAsksFor) {
        // ASSERT ends the test at the first missing section, because the at() on the next line
        // would throw otherwise. Missing or empty keys are reported one by one with EXPECT.
        ASSERT_TRUE(english.contains(section)) << section;
        const auto& texts = english.at(section);
        for (const std::string& key : keys) {
            const auto found = texts.find(key);
            EXPECT_TRUE(found != texts.end() && !found->second.empty()) << section << " " << key;
        }
    }
}

// Checks in both directions. Every English section and key must exist in the other language with a
// non-empty text and the same placeholders in the same order. After that, the other language may
// hold no section or key that English lacks.
TEST(LanguageFiles, EveryLanguageHasTheSameKeysAndPlaceholders)
{
    const KeysBySection english = readShipped("English");
    for (const std::string language : {"German"}) {
        const KeysBySection other = readShipped(language);
        for (const auto& [section, keys] : english) {
            // ASSERT rather than EXPECT, because the at() calls below would throw on a missing
            // section or key.
            ASSERT_TRUE(other.contains(section)) << language << " lacks [" << section << "]";
            for (const auto& [key, text] : keys) {
                ASSERT_TRUE(other.at(section).contains(key))
                    << language << " lacks " << section << " " << key;
                const std::string& translated = other.at(section).at(key);
                EXPECT_FALSE(translated.empty()) << language << " " << key;
                EXPECT_EQ(placeholders(translated), placeholders(text)) << language << " " << key;
                // Only the presence of the backslash-n pair is compared, not how often it occurs;
                // the pair is the line break withLineBreaks turns into a real one.
                EXPECT_EQ(translated.find("\\n") != std::string::npos, text.find("\\n") != std::string::npos)
                    << language << " " << key;
            }
        }
        for (const auto& [section, keys] : other) {
            ASSERT_TRUE(english.contains(section)) << language << " has [" << section << "] more";
            for (const auto& [key, text] : keys) {
                EXPECT_TRUE(english.at(section).contains(key))
                    << language << " has " << section << " " << key << " more";
            }
        }
    }
}

// Each listed phrase is searched for as a plain, case-sensitive substring in every text of both
// shipped languages. A language that still holds MSG0516 fails as well.
TEST(LanguageFiles, NoLanguageKeepsAMistakeThatWasMended)
{
    // Wrong words and grammar that people saw once, in either language's texts.
    const char* const mistakes[] = {
        "Can not",    "dispay",  "Some not found file", "Only display the deleted",
        "not found,", "iTunens", "Recover From",        "found the file"};
    for (const std::string language : {"English", "German"}) {
        const KeysBySection texts = readShipped(language);
        for (const auto& [section, keys] : texts) {
            for (const auto& [key, text] : keys) {
                for (const char* mistake : mistakes) {
                    EXPECT_EQ(text.find(mistake), std::string::npos)
                        << language << " " << key << ": " << text;
                }
            }
        }
        EXPECT_FALSE(texts.at("Messages").contains("MSG0516")) << language << " keeps a text nothing shows";
    }
}

TEST(LanguageFiles, FormatsTakeTheValuesThePartsGiveThem)
{
    const auto messages = readShipped("English").at("Messages");
    for (const auto& [key, text] : messages) {
        // Each message that takes values has its exact placeholders fixed here, in order. Every
        // other English message must have none, so a stray '%' in an ordinary text fails. Only
        // English is checked; the agreement test carries the lists over to German.
        const std::vector<std::string> expected = key == "MSG1102"
            ? std::vector<std::string> {"%d", "%d", "%d", "%d"}
            : key == "MSG0514" ? std::vector<std::string> {"%s", "%d", "%s", "%d"}
            : key == "MSG0515" ? std::vector<std::string> {"%d"}
            : key == "MSG0517" ? std::vector<std::string> {"%s"}
            : key == "MSG0518" ? std::vector<std::string> {"%d"}
            : key == "MSG0520" ? std::vector<std::string> {"%d", "%d"}
            : key == "MSG1300" ? std::vector<std::string> {"%s"}
            : key == "MSG1302" ? std::vector<std::string> {"%s"}
            : key == "MSG1400" ? std::vector<std::string> {"%s"}
            : key == "MSG1530" || key == "MSG1532" || key == "MSG1534" || key == "MSG1536" || key == "MSG1539"
            ? std::vector<std::string> {"%d"}
            : key == "MSG1537" || key == "MSG1538" ? std::vector<std::string> {"%s"}
            : key == "MSG1544"                     ? std::vector<std::string> {"%s", "%s"}
                                                   : std::vector<std::string> {};
        EXPECT_EQ(placeholders(text), expected) << key;
    }
    // formatMessage fills the four %d of MSG1102 in order, so 9, 12, 8 and 1 give "9/12 file(s)
    // processed, 8 recovered, 1 failed".
    EXPECT_EQ(formatMessage(messages.at("MSG1102"), {9, 12, 8, 1}),
              "9/12 file(s) processed, 8 recovered, 1 failed");
    // The test only asks for at least one real newline once the backslash-n pair has been
    // converted.
    const std::string twoLines = withLineBreaks(messages.at("MSG0201"));
    EXPECT_NE(twoLines.find('\n'), std::string::npos) << "MSG0201 holds a backslash-n pair";
}

} // namespace
} // namespace lumidex::app
