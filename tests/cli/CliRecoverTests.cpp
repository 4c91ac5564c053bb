// Tests of lumidex-cli recover: the tree it writes, --only and --deleted-only, the JSON report,
// failures and exit statuses.
#include "tests/cli/CliTestSupport.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/DemoDatabases.h"
#include "tests/fixtures/DemoMedia.h"
#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/RealMedia.h"
#include "tests/fixtures/SampleMedia.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>

namespace lumidex {
namespace {

using namespace fixtures;
using nlohmann::json;
namespace fs = std::filesystem;

// Each test gets a temp folder and a backup of demo media and modern demo databases, written
// before the test body runs.
class CliRecoverTest : public ::testing::Test
{
protected:
    // Members are initialized in the order they are declared. `temp` is declared before `backup`,
    // so the folder exists before the backup's path is taken from it; swapping the two
    // declarations would break that.
    CliRecoverTest()
        : backup(temp / "backup", ManifestFormat::Database)
    {
        addDemoMedia(backup);
        addDemoDatabases(backup, DemoDatabaseSet::Modern);
        backup.write();
    }

    ProcessResult cli(const std::vector<std::string>& arguments) { return runCli(temp, arguments); }

    // Every file below the folder, relative to it.
    std::set<std::string> filesBelow(const std::string& folder)
    {
        // Only regular files are kept, named relative to `folder`, for example "Camera
        // Roll/IMG_0001.JPG". Folders and links are left out.
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                files.insert(fs::relative(entry.path(), folder).string());
            }
        }
        return files;
    }

    TempFolder temp;
    BackupBuilder backup;
};

TEST_F(CliRecoverTest, RecoversEveryCategoryIntoItsFolder)
{
    // The demo's conversations name attachments the backup lacks: those are the failures, and
    // exit status 1 says the recovered data is not whole.
    const ProcessResult result = cli({"recover", backup.folder(), temp / "out", "--json"});
    ASSERT_EQ(result.exitStatus, 1) << result.standardError;
    EXPECT_EQ(reprinted(result.standardOutput), result.standardOutput);
    const json report = json::parse(result.standardOutput);
    std::set<std::string> keys;
    for (const auto& [key, value] : report.items()) {
        keys.insert(key);
    }
    // The report has exactly these six top-level keys and no others.
    EXPECT_EQ(keys, (std::set<std::string> {"done", "total", "succeeded", "failed", "runStamp", "rows"}));
    EXPECT_GT(report["failed"], 0);
    EXPECT_EQ(failuresBesideMissingAttachments(report), std::vector<std::string> {});
    // With no filter, every item counted in the total is also done, failed ones included.
    EXPECT_EQ(report["done"], report["total"]);
    // The stamp is part of the names of the report files checked below, such as
    // CallHistory_<stamp>.html.
    const std::string stamp = report["runStamp"];
    ASSERT_EQ(stamp.size(), 14u);
    for (const json& row : report["rows"]) {
        // A row's path exists exactly when its status is "Success", so a failed row must leave no
        // file behind.
        EXPECT_EQ(row["status"] == "Success", fs::exists(row["path"].get<std::string>())) << row["path"];
    }

    const std::set<std::string> files = filesBelow(temp / "out");
    for (const std::string& expected : std::vector<std::string> {
             "Camera Roll/IMG_0001.JPG", "Photo Stream/IMG_0900.JPG", "Message Attachments/IMG_0420.JPG",
             "App Photos/example.PhotoEditor/sunset.PNG", "App Video/example.Recorder/interview.MP3",
             "Message/sms.csv", "CallHistory/CallHistory_" + stamp + ".html",
             "Notes/Notes_" + stamp + ".html", "Contacts/" + stamp + "/Contacts.html",
             "Contacts/" + stamp + "/Contacts.csv"}) {
        EXPECT_TRUE(files.contains(expected)) << expected;
    }
    // Counts the files under a prefix with a given ending. An empty suffix matches every file
    // under the prefix, because ends_with("") is true.
    const auto count = [&](std::string_view prefix, std::string_view suffix) {
        return std::count_if(files.begin(), files.end(), [&](const std::string& file) {
            return file.starts_with(prefix) && file.ends_with(suffix);
        });
    };
    EXPECT_GT(count("Message/", ".html"), 0);
    // Each conversation written as an HTML page also has a text version.
    EXPECT_EQ(count("Message/", ".html"), count("Message/", ".txt"));
    EXPECT_EQ(count("WhatsApp Message/", ".csv"), 2);
    EXPECT_GT(count("WhatsApp Attachments/", ""), 0);
    // The conversations' own copies sit beside their pages, as the pages link them.
    EXPECT_GT(count("Message/", "/attachments/beach.gif"), 0);
    EXPECT_GT(count("WhatsApp Message/", ".opus"), 0);

    // A page shows the device's name in its title, from the shipped template.
    const std::string notes = readFile(temp / ("out/Notes/Notes_" + stamp + ".html"));
    EXPECT_NE(notes.find("iPhone's Notes of Test iPhone"), std::string::npos);
    // The template's placeholder must be replaced everywhere; none may remain in the page.
    EXPECT_EQ(notes.find("{|content|}"), std::string::npos);
}

TEST_F(CliRecoverTest, ALivePhotoComesWithItsMovieAndHeicCanBeSavedAsJpegToo)
{
    const ProcessResult plain =
        cli({"recover", backup.folder(), temp / "out", "--only", "Camera Roll", "--json"});
    ASSERT_EQ(plain.exitStatus, 0) << plain.standardError;
    const json report = json::parse(plain.standardOutput);
    EXPECT_EQ(report["done"], report["total"]) << "the movie is part of its item, not a row of its own";
    const std::set<std::string> files = filesBelow(temp / "out");
    for (const char* name :
         {"Camera Roll/IMG_0004.HEIC", "Camera Roll/IMG_0004.MOV", "Camera Roll/IMG_0006.JPG"}) {
        EXPECT_TRUE(files.contains(name)) << name;
    }
    EXPECT_FALSE(files.contains("Camera Roll/IMG_0004.JPG")) << "only when asked";
    const std::string heic = readFile(temp / "out/Camera Roll/IMG_0004.HEIC");
    // storedFileId turns the domain and path into the backup's file id, and storedPath gives the
    // stored file for that id, so the comparison is with the exact bytes inside the backup.
    EXPECT_EQ(
        heic,
        readFile(backup.storedPath(storedFileId("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0004.HEIC"))))
        << "originals are copied byte for byte";

    const ProcessResult converted =
        cli({"recover", backup.folder(), temp / "jpeg", "--only", "Camera Roll", "--heic-to-jpeg", "--json"});
    ASSERT_EQ(converted.exitStatus, 0) << converted.standardError;
    // Conversion adds a JPEG beside the original; the HEIC is still written, byte for byte the
    // same.
    EXPECT_EQ(readFile(temp / "jpeg/Camera Roll/IMG_0004.HEIC"), heic);
    const std::string jpeg = readFile(temp / "jpeg/Camera Roll/IMG_0004.JPG");
    ASSERT_GT(jpeg.size(), 100u);
    EXPECT_EQ(jpeg.substr(0, 4), "\xFF\xD8\xFF\xE1") << "a JPEG that begins with its Exif block";
    // Bytes 4 and 5 are not compared; only the first four bytes and the six from offset 6 are
    // fixed.
    EXPECT_EQ(jpeg.substr(6, 6), std::string("Exif\0\0", 6));
    EXPECT_NE(jpeg.find("2024:03:01 10:00:00"), std::string::npos) << "the date taken is kept";
    EXPECT_FALSE(fs::exists(temp / "jpeg/Camera Roll/IMG_0001(1).JPG")) << "no JPEG for a JPEG";
}

TEST_F(CliRecoverTest, AHeicThatCannotBeConvertedIsAFailureRowAndTheOriginalIsKept)
{
    // A separate folder holds a backup whose only file is a cut-short HEIC, while the output still
    // goes to the fixture's temp folder.
    TempFolder folder;
    BackupBuilder damaged(folder / "backup", ManifestFormat::Database);
    const std::string cut = heicCutShort();
    damaged.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_0001.HEIC", cut);
    damaged.write();
    const ProcessResult result = cli({"recover", damaged.folder(), temp / "out", "--heic-to-jpeg", "--json"});
    EXPECT_EQ(result.exitStatus, 1);
    const json report = json::parse(result.standardOutput);
    EXPECT_EQ(report["failed"], 1);
    // There are two rows: the failed JPEG first, then the copied original, which succeeds.
    ASSERT_EQ(report["rows"].size(), 2u);
    EXPECT_EQ(report["rows"][0]["path"], temp / "out/Camera Roll/IMG_0001.JPG");
    EXPECT_EQ(report["rows"][0]["status"], "The picture is damaged or cannot be decoded.");
    EXPECT_EQ(report["rows"][1]["status"], "Success");
    EXPECT_EQ(readFile(temp / "out/Camera Roll/IMG_0001.HEIC"), cut);
    EXPECT_FALSE(fs::exists(temp / "out/Camera Roll/IMG_0001.JPG")) << "no half-made JPEG";
}

TEST_F(CliRecoverTest, OnlyTheNamedCategories)
{
    // --only works both with a separate value and in "=value" form, and repeating it adds
    // categories.
    const ProcessResult result =
        cli({"recover", backup.folder(), temp / "out", "--only", "Camera Roll", "--only=Notes", "--json"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    std::set<std::string> tops;
    for (const auto& entry : fs::directory_iterator(temp / "out")) {
        tops.insert(entry.path().filename().string());
    }
    EXPECT_EQ(tops, (std::set<std::string> {"Camera Roll", "Notes"}));

    // An unknown category is a usage error whose message names it, and it is caught before the
    // output folder is made.
    const ProcessResult unknown = cli({"recover", backup.folder(), temp / "out2", "--only", "Voicemails"});
    EXPECT_EQ(unknown.exitStatus, 2);
    EXPECT_NE(unknown.standardError.find("Voicemails"), std::string::npos);
    EXPECT_FALSE(fs::exists(temp / "out2"));

    // The newer categories are named as the tree names them.
    const ProcessResult voicemail = cli({"recover", backup.folder(), temp / "out3", "--only", "Voicemail",
                                         "--only=Safari Bookmark", "--json"});
    ASSERT_EQ(voicemail.exitStatus, 0) << voicemail.standardError;
    std::set<std::string> newer;
    for (const auto& entry : fs::directory_iterator(temp / "out3")) {
        newer.insert(entry.path().filename().string());
    }
    EXPECT_EQ(newer.size(), 2u) << testing::PrintToString(newer);
    for (const char* other : {"Camera Roll", "Notes", "Contacts", "Calendar", "Voice Memos"}) {
        EXPECT_FALSE(newer.contains(other)) << other;
    }
}

// The demo's contacts are all live; its notes include deleted ones.
TEST_F(CliRecoverTest, DeletedOnlyWritesNothingWhenNothingIsDeleted)
{
    // With no deleted contacts nothing is done, and the Contacts folder is not created at all.
    const ProcessResult result =
        cli({"recover", backup.folder(), temp / "out", "--deleted-only", "--only", "Contacts", "--json"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const json report = json::parse(result.standardOutput);
    EXPECT_EQ(report["done"], 0);
    EXPECT_GT(report["total"].get<int>(), 0) << "filtered items still count in the total";
    EXPECT_FALSE(fs::exists(temp / "out/Contacts"));

    const ProcessResult notes =
        cli({"recover", backup.folder(), temp / "notes", "--deleted-only", "--only", "Notes", "--json"});
    ASSERT_EQ(notes.exitStatus, 0) << notes.standardError;
    EXPECT_EQ(json::parse(notes.standardOutput)["done"], 2)
        << "the note in Recently Deleted and the carved one";
    EXPECT_TRUE(fs::exists(temp / "notes/Notes"));
}

TEST_F(CliRecoverTest, FailuresAreListedAndGiveExitStatusOne)
{
    // A file sitting where the Camera Roll folder would go makes every write into it fail. The
    // plain-text summary then lists the failures and reports 0 succeeded.
    writeFile(temp / "out/Camera Roll", "a file where the folder should be");
    const ProcessResult result = cli({"recover", backup.folder(), temp / "out", "--only", "Camera Roll"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.standardOutput.find("failed: "), std::string::npos) << result.standardOutput;
    EXPECT_NE(result.standardOutput.find("0 succeeded"), std::string::npos) << result.standardOutput;

    // A folder that is not a backup is a run failure (1), not a usage error.
    const ProcessResult notBackup = cli({"recover", temp / "appdata", temp / "out3"});
    EXPECT_EQ(notBackup.exitStatus, 1);
    // Each of these is a usage error (2): a missing output folder, a third positional argument,
    // and --only with no value.
    for (const auto& arguments : std::vector<std::vector<std::string>> {{"recover"},
                                                                        {"recover", backup.folder()},
                                                                        {"recover", "a", "b", "c"},
                                                                        {"recover", "a", "b", "--only"}}) {
        EXPECT_EQ(cli(arguments).exitStatus, 2) << testing::PrintToString(arguments);
    }
}

TEST_F(CliRecoverTest, AnEmptyFolderOrOptionValueIsAUsageErrorNotTheCurrentFolder)
{
    // The runs use this folder as their current directory; an empty path accepted as-is would
    // resolve to it.
    const std::string workFolder = temp / "work";
    fs::create_directories(workFolder);
    // Empty values are checked both as a separate empty argument and in the "--option=" form, for
    // every command that takes a folder or a value.
    for (const auto& arguments : std::vector<std::vector<std::string>> {
             {"recover", backup.folder(), ""},
             {"recover", "", temp / "out"},
             {"recover", backup.folder(), temp / "out", "--only", ""},
             {"recover", backup.folder(), temp / "out", "--only=Notes", "--only="},
             {"recover", backup.folder(), temp / "out", "--password", ""},
             {"scan", ""},
             {"scan", backup.folder(), "--password="},
             {"manifest", ""},
             {"list", "--root", ""},
             {"list", "--root="}}) {
        const ProcessResult result = runCliIn(temp, workFolder, arguments);
        EXPECT_EQ(result.exitStatus, 2) << testing::PrintToString(arguments);
        // An empty value gets an error that says "empty" and shows the usage, and nothing is
        // printed on standard output.
        EXPECT_NE(result.standardError.find("empty"), std::string::npos) << result.standardError;
        EXPECT_NE(result.standardError.find("usage:"), std::string::npos) << result.standardError;
        EXPECT_EQ(result.standardOutput, "") << testing::PrintToString(arguments);
    }
    EXPECT_TRUE(fs::is_empty(workFolder)) << "nothing may be recovered into the current folder";
    EXPECT_FALSE(fs::exists(temp / "out"));
}

TEST_F(CliRecoverTest, FailureLinesShowNamesFromTheBackupSafely)
{
    BackupBuilder hostile(temp / "hostile", ManifestFormat::Database);
    // The domain and the path carry control bytes, a CR LF followed by text shaped like a failure
    // line, and a multi-byte sequence before "gnp".
    hostile.addFile("AppDomain-com.\x1B]0;owned\x07"
                    "Editor",
                    "Documents/sun\r\nfailed: forged\xE2\x80\xAEgnp.png", samplePng());
    hostile.write();
    // A file where the App Photos folder would go makes this file fail, so its name has to be
    // printed in a failure line.
    writeFile(temp / "out/App Photos", "a file where the folder should be");

    const ProcessResult result = cli({"recover", hostile.folder(), temp / "out", "--only", "App Photos"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(safeForTerminal(result.standardOutput)) << result.standardOutput;
    // Exactly two newlines means the CR LF inside the name did not start a line of its own.
    EXPECT_EQ(std::count(result.standardOutput.begin(), result.standardOutput.end(), '\n'), 2)
        << "the counts and one failure line\n"
        << result.standardOutput;
    // The names in the path were already made safe as file names.
    EXPECT_NE(result.standardOutput.find("_]0;owned_Editor/sun__failed: forged_gnp"), std::string::npos)
        << result.standardOutput;
}

} // namespace
} // namespace lumidex
