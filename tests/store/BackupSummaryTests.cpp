// Tests of reading Info.plist into a summary, the date conversion, and whether a backup is
// encrypted (Manifest.plist, else the probe).
#include "platform/ResultCodes.h"
#include "store/BackupEncryption.h"
#include "store/InfoPlist.h"
#include "store/LocalTime.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/SampleMedia.h"
#include "tests/fixtures/ScopedTimeZone.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace lumidex {
namespace {

using namespace fixtures;

constexpr const char* berlin = "CET-1CEST,M3.5.0,M10.5.0/3";

std::string plistWith(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body +
        "</dict>\n</plist>\n";
}

class InfoPlistTest : public ::testing::Test
{
protected:
    BackupSummary readText(const std::string& text)
    {
        writeFile(temp / "backup/Info.plist", text);
        BackupSummary summary;
        EXPECT_EQ(readInfoPlist(temp / "backup", summary), 0);
        return summary;
    }

    TempFolder temp;
};

TEST_F(InfoPlistTest, ReadsTheFourFieldsOfARealFile)
{
    InfoPlistFields fields;
    fields.displayName = "Zoë’s iPhone 📱";
    fields.lastBackupDate = "2016-05-10T08:30:12Z";
    fields.phoneNumber = "+33 6 12 34 56 78";
    fields.serialNumber = "F2LQ0TEST001";
    const BackupSummary summary = readText(infoPlistText(fields));
    EXPECT_EQ(summary.displayName, "Zoë’s iPhone 📱");
    EXPECT_EQ(summary.lastBackupDate, "2016-05-10 08:30:12");
    EXPECT_EQ(summary.phoneNumber, "+33 6 12 34 56 78");
    EXPECT_EQ(summary.serialNumber, "F2LQ0TEST001");
    EXPECT_EQ(summary.folderPath, temp / "backup");
    EXPECT_FALSE(summary.encrypted);
}

TEST_F(InfoPlistTest, LayoutQuirksOfTheLineReader)
{
    struct Case
    {
        const char* name;
        std::string body;
        BackupSummary expected;
    };
    const std::vector<Case> cases = {
        {"infoplist_serial_before_phone",
         "<key>Display Name</key>\n<string>A</string>\n<key>Serial Number</key>\n<string>S1</string>\n"
         "<key>Phone Number</key>\n<string>+1</string>\n",
         {false, "", "", "S1", "", "A"}},
        {"infoplist_value_on_key_line",
         "<key>Display Name</key><string>Same line</string>\n<key>Phone Number</key>\n<string>+2</string>\n",
         {false, "", "", "", "", ""}},
        {"infoplist_value_line_without_tag",
         "<key>Display Name</key>\nplain words\n<key>Phone Number</key>\n<integer>5</integer>\n",
         {false, "", "", "", "", ""}},
        {"infoplist_value_without_closing_tag",
         "<key>Display Name</key>\n\t<string>Open ended\r\n<key>Serial Number</key>\n<string>S2\n",
         {false, "", "", "S2", "", "Open ended"}},
        {"infoplist_key_at_end_of_file", "<key>Phone Number</key>", {false, "", "", "", "", ""}},
        {"infoplist_crlf_lines",
         "<key>Display Name</key>\r\n<string>Windows</string>\r\n<key>Last Backup Date</key>\r\n"
         "<date>2020-01-02T03:04:05Z</date>\r\n",
         {false, "2020-01-02 03:04:05", "", "", "", "Windows"}},
        {"infoplist_entities",
         "<key>Display Name</key>\n<string>Tom &amp; Jerry &lt;3</string>\n",
         {false, "", "", "", "", "Tom & Jerry <3"}},
        // A date that is no real moment is shown as nothing rather than as a wrong date.
        {"infoplist_date_that_does_not_parse",
         "<key>Last Backup Date</key>\n<date>yesterday</date>\n",
         {false, "", "", "", "", ""}},
        {"infoplist_date_out_of_range",
         "<key>Last Backup Date</key>\n<date>2016-13-40T25:61:61Z</date>\n",
         {false, "", "", "", "", ""}},
        {"infoplist_date_all_nines",
         "<key>Last Backup Date</key>\n<date>9999-99-99T99:99:99Z</date>\n",
         {false, "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        const BackupSummary summary = readText(plistWith(c.body));
        EXPECT_EQ(summary.displayName, c.expected.displayName) << c.name;
        EXPECT_EQ(summary.lastBackupDate, c.expected.lastBackupDate) << c.name;
        EXPECT_EQ(summary.phoneNumber, c.expected.phoneNumber) << c.name;
        EXPECT_EQ(summary.serialNumber, c.expected.serialNumber) << c.name;
    }
}

TEST_F(InfoPlistTest, OverlongLinesAreReadInPiecesOf2047Bytes)
{
    // A key pushed across the 2047-byte boundary of a long line is split and not seen; a key in
    // the piece after the boundary is seen, and its value is the next piece.
    const std::string straddling =
        std::string(2040, ' ') + "<key>Display Name</key>\n<string>Hidden</string>\n";
    EXPECT_EQ(readText(plistWith(straddling)).displayName, "");

    const std::string afterBoundary =
        std::string(2047, ' ') + "<key>Phone Number</key>\n<string>+9</string>\n";
    EXPECT_EQ(readText(plistWith(afterBoundary)).phoneNumber, "+9");

    const std::string hugeValue = "<key>Display Name</key>\n<string>" + std::string(100000, 'n') +
        "</string>\n<key>Serial Number</key>\n<string>S3</string>\n";
    const BackupSummary summary = readText(plistWith(hugeValue));
    EXPECT_EQ(summary.displayName, std::string(2047 - 8, 'n')) << "the value is cut at the line limit";
    EXPECT_EQ(summary.serialNumber, "S3");
}

TEST_F(InfoPlistTest, BinaryContentNeverCrashes)
{
    std::string binary = "bplist00";
    for (int index = 0; index < 5000; ++index) {
        binary += static_cast<char>((index * 7919) % 256);
    }
    const BackupSummary fromBinary = readText(binary);
    EXPECT_EQ(fromBinary.displayName, "");
    EXPECT_EQ(fromBinary.folderPath, temp / "backup");

    // Text after a NUL byte is not part of the line, as for C strings.
    const std::string withNul =
        plistWith("<key>Display Name</key>\n<string>Before" + std::string(1, '\0') + "After</string>\n");
    EXPECT_EQ(readText(withNul).displayName, "Before");

    const std::string badUtf8 = plistWith("<key>Display Name</key>\n<string>Caf\xE9 \xFF</string>\n");
    EXPECT_EQ(readText(badUtf8).displayName, "Caf\xEF\xBF\xBD \xEF\xBF\xBD");

    EXPECT_EQ(readText("").displayName, "");
}

TEST_F(InfoPlistTest, AFolderWithoutAReadableInfoPlistLeavesTheTargetUntouched)
{
    BackupSummary target;
    target.displayName = "kept";
    EXPECT_EQ(readInfoPlist(temp / "nowhere", target), result::Missing);
    std::filesystem::create_directories(temp / "folderplist/Info.plist");
    EXPECT_EQ(readInfoPlist(temp / "folderplist", target), result::Missing);
    EXPECT_EQ(target.displayName, "kept");
    EXPECT_EQ(target.folderPath, "");
}

// Tools other than the sync software write Info.plist as a binary property list; none of its
// fields used to be read.
TEST_F(InfoPlistTest, ABinaryInfoPlistGivesTheSameSummaryAsTheXmlOne)
{
    InfoPlistFields fields;
    fields.displayName = "Zoë’s iPhone 📱";
    fields.lastBackupDate = "2016-05-10T08:30:12Z";
    fields.phoneNumber = "+33 6 12 34 56 78";
    fields.serialNumber = "F2LQ0TEST001";
    const BackupSummary xml = readText(infoPlistText(fields));
    const BackupSummary binary = readText(infoPlistBinary(fields));
    EXPECT_EQ(binary.displayName, "Zoë’s iPhone 📱");
    EXPECT_EQ(binary.lastBackupDate, "2016-05-10 08:30:12");
    EXPECT_EQ(binary.phoneNumber, xml.phoneNumber);
    EXPECT_EQ(binary.serialNumber, xml.serialNumber);
    EXPECT_EQ(binary.folderPath, xml.folderPath);

    fields.lastBackupDate = "not a date";
    EXPECT_EQ(readText(infoPlistBinary(fields)).lastBackupDate, "") << "no date value, no date";
}

// A truncated binary list opens as a folder with empty fields (PropertyListTests.cpp holds the
// damaged and hostile ones).
TEST_F(InfoPlistTest, ABinaryInfoPlistThatDoesNotParseLeavesTheFieldsEmpty)
{
    const std::string whole = infoPlistBinary({});
    for (const std::size_t length : {std::size_t {8}, whole.size() / 2, whole.size() - 1}) {
        const BackupSummary summary = readText(whole.substr(0, length));
        EXPECT_EQ(summary.displayName, "") << length;
        EXPECT_EQ(summary.serialNumber, "") << length;
        EXPECT_EQ(summary.folderPath, temp / "backup") << length;
    }
}

TEST_F(InfoPlistTest, TheBackupDateIsLocalWithSummerTime)
{
    const ScopedTimeZone zone(berlin);
    InfoPlistFields fields;
    fields.lastBackupDate = "2016-07-10T08:30:12Z";
    EXPECT_EQ(readText(infoPlistText(fields)).lastBackupDate, "2016-07-10 10:30:12")
        << "summer: an hour more than the standard offset";
    EXPECT_EQ(readText(infoPlistBinary(fields)).lastBackupDate, "2016-07-10 10:30:12");
    fields.lastBackupDate = "2016-01-10T08:30:12Z";
    EXPECT_EQ(readText(infoPlistText(fields)).lastBackupDate, "2016-01-10 09:30:12");
}

TEST(UtcToLocalText, ConvertsWithTheStandardBias)
{
    struct Case
    {
        const char* text;
        long bias;
        const char* expected;
    };
    for (const Case& c : {
             Case {"2016-05-10 08:30:12", 0, "2016-05-10 08:30:12"},
             Case {"2016-05-10 08:30:12", -60, "2016-05-10 09:30:12"},
             Case {"2016-05-10 23:30:00", -120, "2016-05-11 01:30:00"},
             Case {"2016-01-01 02:00:00", 300, "2015-12-31 21:00:00"},
             Case {"2016-02-28 23:00:00", -90, "2016-02-29 00:30:00"},
             Case {"2016-03-01 00:10:00", 15, "2016-02-29 23:55:00"},
             Case {"2015-03-01 00:10:00", 15, "2015-02-28 23:55:00"},
             Case {"  2016-+5-7  8:9:10", 0, "2016-05-07 08:09:10"},
             Case {"2016-05-10 08:30:12 extra", 0, "2016-05-10 08:30:12"},
             Case {"1601-01-01 00:00:00", 60, "1600-12-31 23:00:00"},
         }) {
        EXPECT_EQ(utcToLocalText(c.text, c.bias), c.expected) << c.text << " bias " << c.bias;
    }
}

TEST(UtcToLocalText, TextThatIsNotADateGivesNothing)
{
    for (const char* text : {"", "2016-05-10", "2016-05-10 08:30", "2016-05-10T08:30:12", "20160510 083012",
                             "2016-02-30 00:00:00", "2015-02-29 00:00:00", "2016-00-10 00:00:00",
                             "2016-05-10 24:00:00", "1600-12-31 23:59:59", "99999-01-01 00:00:00",
                             "-5-01-01 00:00:00", "99999999999999999999-1-1 1:1:1"}) {
        EXPECT_EQ(utcToLocalText(text, 0), "") << text;
    }
}

TEST(UtcToLocalText, UsesTheSystemZoneWhenNoBiasIsGiven)
{
    ::setenv("TZ", "JST-9", 1);
    EXPECT_EQ(utcToLocalText("2016-05-10 20:00:00"), "2016-05-11 05:00:00");
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
}

TEST(UtcToLocalText, TheSystemZoneAppliesDaylightSavingOfThatMoment)
{
    const ScopedTimeZone zone(berlin);
    for (const auto& [utc, local] : std::vector<std::pair<const char*, const char*>> {
             {"2024-01-15 09:30:00", "2024-01-15 10:30:00"},
             {"2024-06-25 09:20:00", "2024-06-25 11:20:00"},
             {"2024-03-31 00:59:59", "2024-03-31 01:59:59"},
             {"2024-03-31 01:00:00", "2024-03-31 03:00:00"},
             {"2024-10-27 00:59:59", "2024-10-27 02:59:59"},
             {"2024-10-27 01:00:00", "2024-10-27 02:00:00"},
             {"1601-01-01 00:00:00", "1601-01-01 01:00:00"},
             {"30827-12-31 23:59:59", "30828-01-01 00:59:59"},
         }) {
        EXPECT_EQ(utcToLocalText(utc), local) << utc;
    }
    EXPECT_EQ(utcToLocalText("2016-02-30 00:00:00"), "");
}

TEST(IsBackupEncrypted, ProbesTheContactsDatabase)
{
    TempFolder temp;
    struct Case
    {
        const char* name;
        ManifestFormat format;
        std::optional<std::string> contents;
        bool encrypted;
    };
    const std::vector<Case> cases = {
        {"two_level_sqlite", ManifestFormat::Database, sampleSqliteHeader(), false},
        {"two_level_enciphered", ManifestFormat::Database, sampleEncryptedBytes(), true},
        {"two_level_absent", ManifestFormat::Database, std::nullopt, false},
        {"flat_sqlite", ManifestFormat::Mbdb, sampleSqliteHeader(), false},
        {"flat_enciphered", ManifestFormat::Mbdb, sampleEncryptedBytes(), true},
        {"lower_case_magic", ManifestFormat::Mbdb, std::string("sqlite format 3"), false},
        {"five_bytes", ManifestFormat::Mbdb, std::string("SQLit"), true},
        {"empty_file", ManifestFormat::Mbdb, std::string(), true},
    };
    for (const Case& c : cases) {
        BackupBuilder backup(temp / c.name, c.format);
        if (c.contents) {
            backup.addFile("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb", *c.contents);
        }
        backup.write();
        EXPECT_EQ(isBackupEncrypted(temp / c.name), c.encrypted) << c.name;
    }
}

TEST(IsBackupEncrypted, OldBackupsKeepTheContactsDatabaseWithAnMddataSuffix)
{
    TempFolder temp;
    const std::string id = storedFileId("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb");
    writeFile(temp / ("old/" + id + ".mddata"), sampleEncryptedBytes());
    EXPECT_TRUE(isBackupEncrypted(temp / "old"));
    writeFile(temp / ("plain/" + id + ".mddata"), sampleSqliteHeader());
    EXPECT_FALSE(isBackupEncrypted(temp / "plain"));
    std::filesystem::create_directories(temp / ("folder/" + id));
    EXPECT_FALSE(isBackupEncrypted(temp / "folder")) << "a folder in the file's place is not a database";
}

// Manifest.plist says whether the backup is encrypted; the probe of the contacts database decides
// only where it cannot. The probe alone called a plain backup with a damaged or emptied address
// book encrypted (every photo and message unreachable), and an encrypted backup without a
// readable address book plain.
TEST(IsBackupEncrypted, ManifestPlistDecidesWhereItSays)
{
    TempFolder temp;
    struct Case
    {
        const char* name;
        std::optional<std::string> manifest;
        std::optional<std::string> addressBook;
        bool encrypted;
    };
    const std::string emptyDictionary = plistWith("");
    const std::string binaryManifest = manifestPlist(false, true);
    const std::vector<Case> cases = {
        {"plain_damaged_address_book", manifestPlist(false, false), sampleEncryptedBytes(), false},
        {"plain_empty_address_book", manifestPlist(false, true), std::string(), false},
        {"encrypted_without_address_book", manifestPlist(true, false), std::nullopt, true},
        {"encrypted_binary_with_sqlite_address_book", manifestPlist(true, true), sampleSqliteHeader(), true},
        {"flag_as_string", plistWith("\t<key>IsEncrypted</key>\n\t<string>false</string>\n"),
         sampleEncryptedBytes(), true},
        {"flag_as_integer", plistWith("\t<key>IsEncrypted</key>\n\t<integer>0</integer>\n"),
         sampleEncryptedBytes(), true},
        {"flag_missing", emptyDictionary, sampleEncryptedBytes(), true},
        {"truncated_binary", binaryManifest.substr(0, binaryManifest.size() - 8), sampleEncryptedBytes(),
         true},
        {"not_a_plist", std::string("IsEncrypted = false"), sampleEncryptedBytes(), true},
        {"empty_file", std::string(), sampleEncryptedBytes(), true},
        {"array_root", std::string("<plist><array><false/></array></plist>"), sampleEncryptedBytes(), true},
    };
    for (const Case& c : cases) {
        BackupBuilder backup(temp / c.name, ManifestFormat::Database);
        if (c.manifest) {
            backup.manifestPlistBytes(*c.manifest);
        }
        if (c.addressBook) {
            backup.addFile("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb", *c.addressBook);
        }
        backup.write();
        EXPECT_EQ(isBackupEncrypted(temp / c.name), c.encrypted) << c.name;
    }
}

TEST(IsBackupEncrypted, AManifestPlistThatIsALinkFolderOrTooLargeIsNotRead)
{
    TempFolder temp;
    writeFile(temp / "outside.plist", manifestPlist(false, false));
    const auto build = [&](const char* name) {
        BackupBuilder backup(temp / name, ManifestFormat::Database);
        backup.addFile("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb", sampleEncryptedBytes());
        backup.write();
        return backup.folder();
    };
    std::filesystem::create_symlink(temp / "outside.plist", build("link") + "/Manifest.plist");
    std::filesystem::create_directories(build("folder") + "/Manifest.plist");
    const std::string large = build("large") + "/Manifest.plist";
    writeFile(large, manifestPlist(false, false));
    std::filesystem::resize_file(large, (32u << 20) + 1);
    for (const char* name : {"link", "folder", "large"}) {
        EXPECT_TRUE(isBackupEncrypted(temp / name)) << name << ": the probe decides";
    }
}

} // namespace
} // namespace lumidex
