// Tests of lumidex-cli list and manifest: exit statuses, usage errors and the exact JSON shapes.
#include "tests/cli/CliTestSupport.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/SampleMedia.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace lumidex {
namespace {

using namespace fixtures;
using nlohmann::json;

// Gives each test one TempFolder, under which all of its backups, roots and outputs live.
class CliTest : public ::testing::Test
{
protected:
    ProcessResult cli(const std::vector<std::string>& arguments) { return runCli(temp, arguments); }

    TempFolder temp;
};

// Lists two backups under one root, the older in mbdb format and the newer in database format. The
// newer must come first even though its folder name sorts after the older one's. Every item must
// carry exactly the six keys, and the date turns from '2020-07-08T09:10:11Z' into '2020-07-08
// 09:10:11'.
TEST_F(CliTest, ListPrintsTheBackupsOfTheRootNewestFirst)
{
    InfoPlistFields older;
    older.displayName = "Older ☎";
    older.lastBackupDate = "2015-01-01T00:00:00Z";
    BackupBuilder mbdb(temp / "root/aaa", ManifestFormat::Mbdb);
    mbdb.infoPlist(older);
    mbdb.write();
    InfoPlistFields newer;
    newer.displayName = "Newer";
    newer.lastBackupDate = "2020-07-08T09:10:11Z";
    newer.phoneNumber = "+1 555";
    newer.serialNumber = "SER";
    BackupBuilder database(temp / "root/bbb", ManifestFormat::Database);
    database.infoPlist(newer);
    // This backup stores sampleEncryptedBytes as a file and is expected to list as encrypted; the
    // mbdb backup is expected to list as not encrypted.
    database.addFile("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb", sampleEncryptedBytes());
    database.write();

    const ProcessResult result = cli({"list", "--root", temp / "root", "--json"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    // The output must equal its own reprint, which fixes the printed layout and not just the
    // values.
    EXPECT_EQ(reprinted(result.standardOutput), result.standardOutput);
    const json list = json::parse(result.standardOutput);
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 2u);
    const std::set<std::string> expectedKeys = {"folder",      "displayName",  "lastBackupDate",
                                                "phoneNumber", "serialNumber", "encrypted"};
    for (const json& backup : list) {
        EXPECT_EQ(keysOf(backup), expectedKeys);
        EXPECT_TRUE(backup["encrypted"].is_boolean());
        EXPECT_TRUE(backup["folder"].is_string());
    }
    EXPECT_EQ(list[0]["displayName"], "Newer");
    EXPECT_EQ(list[0]["folder"], temp / "root/bbb");
    EXPECT_EQ(list[0]["lastBackupDate"], "2020-07-08 09:10:11");
    EXPECT_EQ(list[0]["phoneNumber"], "+1 555");
    EXPECT_EQ(list[0]["serialNumber"], "SER");
    EXPECT_EQ(list[0]["encrypted"], true);
    EXPECT_EQ(list[1]["displayName"], "Older ☎");
    EXPECT_EQ(list[1]["encrypted"], false);

    // The --root=value form works as well as a separate argument, and the table also lists the
    // newer backup first.
    const ProcessResult table = cli({"list", "--root=" + (temp / "root")});
    EXPECT_EQ(table.exitStatus, 0);
    EXPECT_NE(table.standardOutput.find("Newer"), std::string::npos);
    EXPECT_LT(table.standardOutput.find("Newer"), table.standardOutput.find("Older"));
}

TEST_F(CliTest, ListOfAMissingRootIsAnEmptyArray)
{
    const ProcessResult result = cli({"list", "--json", "--root", temp / "nothing"});
    ASSERT_EQ(result.exitStatus, 0);
    // A root that does not exist is not an error: the output is exactly an empty JSON array and a
    // newline.
    EXPECT_EQ(result.standardOutput, "[]\n");
}

// Without --root, the listing finds a backup under the temp appdata folder that cliEnvironment
// sets up. The expected name is the builder's default display name, since infoPlist is never
// called.
TEST_F(CliTest, ListWithoutRootReadsTheSyncSoftwaresFolderInApplicationData)
{
    BackupBuilder backup(temp / "appdata/Apple Computer/MobileSync/Backup/dev1", ManifestFormat::Database);
    backup.write();
    const ProcessResult result = cli({"list", "--json"});
    ASSERT_EQ(result.exitStatus, 0);
    const json list = json::parse(result.standardOutput);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["displayName"], "Test iPhone");
}

// Both formats list entries in manifest order, with domain and path joined by '-'. The database
// layout keeps the directory row as an entry; the mbdb layout drops directories, so its two
// entries are the two files.
TEST_F(CliTest, ManifestJsonInListOrderForBothFormats)
{
    BackupBuilder database(temp / "db", ManifestFormat::Database);
    database.addDirectory("CameraRollDomain", "Media/DCIM");
    database.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", sampleJpeg());
    database.write();
    BackupBuilder mbdb(temp / "mbdb", ManifestFormat::Mbdb);
    mbdb.addDirectory("CameraRollDomain", "Media/DCIM");
    mbdb.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG", sampleJpeg());
    mbdb.addFile("HomeDomain", "Library/SMS/sms.db", "db");
    mbdb.write();

    const ProcessResult fromDatabase = cli({"manifest", temp / "db", "--json"});
    ASSERT_EQ(fromDatabase.exitStatus, 0) << fromDatabase.standardError;
    EXPECT_EQ(reprinted(fromDatabase.standardOutput), fromDatabase.standardOutput);
    const json db = json::parse(fromDatabase.standardOutput);
    EXPECT_EQ(keysOf(db), (std::set<std::string> {"result", "databaseLayout", "entries"}));
    EXPECT_EQ(db["result"], 0);
    EXPECT_TRUE(db["result"].is_number_integer());
    EXPECT_EQ(db["databaseLayout"], true);
    ASSERT_EQ(db["entries"].size(), 2u) << "directory rows are entries too";
    EXPECT_EQ(db["entries"][0]["domainPath"], "CameraRollDomain-Media/DCIM");
    EXPECT_EQ(keysOf(db["entries"][1]), (std::set<std::string> {"domainPath", "fileId"}));
    // A file entry's fileId must equal what storedFileId computes from its domain and path.
    EXPECT_EQ(db["entries"][1]["fileId"],
              storedFileId("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.JPG"));

    const ProcessResult fromMbdb = cli({"manifest", "--json", temp / "mbdb"});
    ASSERT_EQ(fromMbdb.exitStatus, 0) << fromMbdb.standardError;
    const json old = json::parse(fromMbdb.standardOutput);
    EXPECT_EQ(old["databaseLayout"], false);
    ASSERT_EQ(old["entries"].size(), 2u) << "mbdb directories give no entry";
    EXPECT_EQ(old["entries"][1]["domainPath"], "HomeDomain-Library/SMS/sms.db");
    EXPECT_EQ(old["entries"][1]["fileId"], "3d0d7e5fb2ce288813306e4d4636395e047a3d28");
}

// A missing folder exits 1 with result 87. An unreadable Manifest.db also exits 1 but still prints
// the full JSON shape with an empty entries array.
TEST_F(CliTest, ManifestFailuresExitWithOneAndReportTheResult)
{
    const ProcessResult missing = cli({"manifest", temp / "nothing", "--json"});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_EQ(json::parse(missing.standardOutput)["result"], 87);

    writeFile(temp / "broken/Manifest.db", "not a database at all, only text");
    const ProcessResult broken = cli({"manifest", temp / "broken", "--json"});
    EXPECT_EQ(broken.exitStatus, 1);
    const json output = json::parse(broken.standardOutput);
    EXPECT_EQ(output["result"], 1006);
    EXPECT_EQ(output["databaseLayout"], true);
    EXPECT_EQ(output["entries"], json::array());

    // A hand-made mbdb manifest with one entry. The expected domain-path shows a byte that is not
    // UTF-8 replaced by the replacement character EF BF BD, while the exit status stays 0.
    writeFile(temp / "badname/Manifest.mbdb",
              std::string("mbdb\x05\x00\x00\x03H\xFFZ\x00\x01p", 14) + std::string(44, '\xFF') +
                  std::string(2, '\0'));
    const ProcessResult invalidText = cli({"manifest", temp / "badname", "--json"});
    EXPECT_EQ(invalidText.exitStatus, 0);
    EXPECT_EQ(reprinted(invalidText.standardOutput), invalidText.standardOutput);
    const json replaced = json::parse(invalidText.standardOutput); // bytes that are not UTF-8 still give JSON
    ASSERT_EQ(replaced["entries"].size(), 1u);
    EXPECT_EQ(replaced["entries"][0]["domainPath"], "H\xEF\xBF\xBDZ-p");
}

// Texts a backup can carry to clear the screen, set the window title, forge a line or show a
// name reversed; each would reach the terminal as it stands if printed raw.
const std::string clearAndRetitle = "\x1B[2J\x1B]0;owned\x07";
const std::string reversed = "\xE2\x80\xAE"
                             "gpj.exe";
// Split into two literals because a hex escape runs on through any following hex digits, so
// '\x9B31m' would be read as a single escape.
const std::string c1Csi = "\xC2\x9B"
                          "31m";

// The table turns each control, C1 or bidirectional character into '?' and each invalid byte into
// EF BF BD. The --json output keeps the texts as read, apart from invalid bytes.
TEST_F(CliTest, ListTableShowsControlAndBidiCharactersOfBackupTextsAsQuestionMarks)
{
    InfoPlistFields fields;
    fields.displayName = clearAndRetitle + "Anna" + reversed + c1Csi + "\xFF";
    fields.phoneNumber = "+1\t555\x7F";
    fields.serialNumber = "\xE2\x81\xA6SER\xFF\xE2\x81\xA9"; // only the display name is made UTF-8 on reading
    const std::string folder = temp / "root/dev\r\nforged line\x1B[1m";
    BackupBuilder backup(folder, ManifestFormat::Database);
    backup.infoPlist(fields);
    backup.write();

    const ProcessResult table = cli({"list", "--root", temp / "root"});
    ASSERT_EQ(table.exitStatus, 0) << table.standardError;
    EXPECT_TRUE(safeForTerminal(table.standardOutput)) << table.standardOutput;
    // Exactly two newlines, so the CR LF inside the folder name must not split the backup's row.
    EXPECT_EQ(std::count(table.standardOutput.begin(), table.standardOutput.end(), '\n'), 2)
        << "a heading and one line for the one backup";
    // ESC, BEL, the bidi marks, the two-byte C1 character, tab, DEL, CR and LF each become a
    // single '?'.
    for (const std::string& shown :
         std::vector<std::string> {"?[2J?]0;owned?Anna?gpj.exe?31m\xEF\xBF\xBD", "+1?555?",
                                   "?SER\xEF\xBF\xBD?", temp / "root/dev??forged line?[1m"}) {
        EXPECT_NE(table.standardOutput.find(shown), std::string::npos) << shown << "\n"
                                                                       << table.standardOutput;
    }

    const ProcessResult exact = cli({"list", "--root", temp / "root", "--json"});
    ASSERT_EQ(exact.exitStatus, 0) << exact.standardError;
    const json list = json::parse(exact.standardOutput);
    ASSERT_EQ(list.size(), 1u);
    // In JSON only the invalid byte changes; the escape and bidi characters stay as they were
    // read.
    EXPECT_EQ(list[0]["displayName"], clearAndRetitle + "Anna" + reversed + c1Csi + "\xEF\xBF\xBD");
    EXPECT_EQ(list[0]["phoneNumber"], fields.phoneNumber);
    EXPECT_EQ(list[0]["serialNumber"], "\xE2\x81\xA6SER\xEF\xBF\xBD\xE2\x81\xA9");
    EXPECT_EQ(list[0]["folder"], folder);
}

TEST_F(CliTest, ManifestTableKeepsEveryEntryOnItsOwnLine)
{
    const std::string forged =
        "Library/a\r\n0000000000000000000000000000000000000000  forged" + clearAndRetitle;
    BackupBuilder backup(temp / "db", ManifestFormat::Database);
    backup.addFile("HomeDomain", forged, "x");
    backup.addFile("HomeDomain", "Library/" + reversed + "\xD8\x9C\xE2\x80\x8E", "y");
    backup.write();

    const ProcessResult table = cli({"manifest", temp / "db"});
    ASSERT_EQ(table.exitStatus, 0) << table.standardError;
    EXPECT_TRUE(safeForTerminal(table.standardOutput)) << table.standardOutput;
    EXPECT_EQ(std::count(table.standardOutput.begin(), table.standardOutput.end(), '\n'), 3)
        << "two entries and the count";
    EXPECT_NE(table.standardOutput.find("HomeDomain-Library/a??0000000000000000000000000000000000000000  "
                                        "forged?[2J?]0;owned?\n"),
              std::string::npos)
        << table.standardOutput;
    // Each of the two marks after gpj.exe becomes one '?', and the line still ends at the real
    // newline.
    EXPECT_NE(table.standardOutput.find("HomeDomain-Library/?gpj.exe??\n"), std::string::npos);

    const ProcessResult exact = cli({"manifest", temp / "db", "--json"});
    ASSERT_EQ(exact.exitStatus, 0) << exact.standardError;
    const json entries = json::parse(exact.standardOutput)["entries"];
    ASSERT_EQ(entries.size(), 2u);
    // The JSON keeps the forged path unchanged.
    EXPECT_EQ(entries[0]["domainPath"], "HomeDomain-" + forged);
}

// Every failing command must print the name or folder it quotes with the same replacements. The
// cases are a missing folder for scan and for recover, an unknown --only name, an unknown option
// and an unknown command.
TEST_F(CliTest, MessagesThatQuoteAFolderOrNameAreSafeForTheTerminal)
{
    const std::string name = clearAndRetitle + "\r\nforged" + reversed;
    for (const auto& arguments :
         std::vector<std::vector<std::string>> {{"scan", temp / name},
                                                {"recover", temp / name, temp / "out"},
                                                {"recover", temp / "backup", temp / "out", "--only", name},
                                                {"manifest", temp / "backup", "--" + name},
                                                {name}}) {
        const ProcessResult result = cli(arguments);
        EXPECT_NE(result.exitStatus, 0) << testing::PrintToString(arguments);
        EXPECT_TRUE(safeForTerminal(result.standardError)) << result.standardError;
        EXPECT_NE(result.standardError.find("?[2J?]0;owned???forged?gpj.exe"), std::string::npos)
            << result.standardError;
    }
}

// Each usage error must exit 2, print 'usage:' on standard error and write nothing to standard
// output. The cases are no arguments, an unknown command, missing or extra manifest arguments, an
// unknown option, --root without a value, a stray list argument, and a value given to the --json
// flag.
TEST_F(CliTest, WrongArgumentsPrintUsageAndExitWithTwo)
{
    const std::vector<std::vector<std::string>> wrong = {{},
                                                         {"frobnicate"},
                                                         {"manifest"},
                                                         {"manifest", "a", "b"},
                                                         {"manifest", "a", "--verbose"},
                                                         {"list", "--root"},
                                                         {"list", "extra"},
                                                         {"list", "--json=yes"}};
    for (const auto& arguments : wrong) {
        const ProcessResult result = cli(arguments);
        EXPECT_EQ(result.exitStatus, 2) << testing::PrintToString(arguments);
        EXPECT_NE(result.standardError.find("usage:"), std::string::npos)
            << testing::PrintToString(arguments);
        EXPECT_EQ(result.standardOutput, "");
    }
}

} // namespace
} // namespace lumidex
