// Tests of running the decryption program, with a stand-in that keeps its contract: progress from
// its "Count:" lines, a wrong password, a program that fails or crashes, a stop that ends it, the
// password kept off its command line, and the decrypted copy that the scan then reads.
#include "platform/ResultCodes.h"
#include "store/BackupReader.h"
#include "store/Decryption.h"
#include "store/LocalBackupRecovery.h"
#include "store/ScanRun.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/DemoDatabases.h"
#include "tests/fixtures/DemoMedia.h"
#include "tests/fixtures/FakeDecryption.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <thread>

namespace lumidex {
namespace {

using namespace fixtures;
namespace fs = std::filesystem;

// The arguments and the password that the stand-in recorded, and its process id.
struct Recorded
{
    std::vector<std::string> lines;
    int processId = 0;
};

// Waits (without a time limit of its own: ctest's holds) until the stand-in has recorded what it
// received, and reads it.
Recorded waitForRecord(const std::string& path)
{
    while (!fs::exists(path + ".done")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Recorded recorded;
    std::ifstream input(path);
    for (std::string line; std::getline(input, line);) {
        recorded.lines.push_back(line);
    }
    recorded.processId = std::stoi(readFile(path + ".done"));
    return recorded;
}

// Whether a process id names a process, a zombie included: one we reaped is gone.
bool processExists(int processId)
{
    // Signal 0 sends nothing and only checks the id, so any failure other than ESRCH, such as
    // EPERM for a process of another user, still means the process is there.
    return ::kill(processId, 0) == 0 || errno != ESRCH;
}

std::string commandLineOf(int processId)
{
    // Linux keeps a process's arguments here, each followed by a NUL byte, which is why the stop
    // test puts '\0' after every argument.
    return readFile("/proc/" + std::to_string(processId) + "/cmdline");
}

// Every file below a folder with its bytes.
std::map<std::string, std::string> contentsOf(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            // Keys are paths relative to the folder, so a folder's contents can be compared before
            // and after a scan.
            contents[fs::relative(entry.path(), folder).string()] = readFile(entry.path().string());
        }
    }
    return contents;
}

class DecryptionTest : public ::testing::Test
{
protected:
    // The third folder's name holds blanks and both kinds of quote, and the decryption output
    // folder is made under it, so the paths handed to the program carry these characters.
    DecryptionTest()
        : reader({temp / "appdata", temp / "root", temp / "tmp backups \"quoted\" 'too'"})
    {
        reader.setDecryptionProgram(fakeDecryptionTool());
    }

    // An encrypted backup with nothing but a contacts database in it and the stand-in's script.
    std::string lockedBackup(const std::vector<std::string>& script, const std::string& name = "locked")
    {
        BackupBuilder backup(temp / ("root/" + name), ManifestFormat::Database);
        backup.manifestPlist(true);
        backup.addFile("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb", "SQLite format 3");
        backup.write();
        encipherForFakeDecryption(backup.folder());
        writeDecryptionScript(backup.folder(), script);
        return backup.folder();
    }

    // Runs decryptBackup with 10 files to measure against and a weight of 10, recording the reports.
    std::int32_t decrypt(const std::string& backupFolder, const std::string& password = "secret",
                         std::function<std::int32_t(std::int32_t)> answer = {})
    {
        DecryptionProgress progress;
        // Each value is recorded before it is answered. With no answer given, the callback returns
        // 0 and the run goes on; a non-zero answer such as result::Stopped ends it, as the stop
        // test shows.
        progress.callback = [this, answer](std::int32_t value) {
            reported.push_back(value);
            return answer ? answer(value) : 0;
        };
        progress.stepWeight = 10;
        progress.fileCount = 10;
        // decryptBackup fills outputFolder with the folder the copy went to. It fills failure with
        // the reason text the tests compare, which stays empty on success.
        return decryptBackup(reader, password, outputFolder, backupFolder, progress, failure);
    }

    // The stand-in's command that records what it got and its process id.
    std::vector<std::string> recordCommands() const { return {"record " + temp / "record"}; }

    TempFolder temp;
    BackupReader reader;
    std::vector<std::int32_t> reported;
    std::string outputFolder;
    std::string failure;
};

TEST_F(DecryptionTest, ProgressComesFromCountLinesAlsoWhenALineArrivesInPieces)
{
    // One Count line is split over two prints with pauses between, so the pieces must be joined
    // before parsing. The line "Skipped: x" gives no report, and "Count:  +5", with two blanks and
    // a plus sign, still reads as 5.
    const std::string backup =
        lockedBackup({"password secret", "print Count: 1\\n", "sleep 30", "print Cou", "sleep 30",
                      "print nt: 3\\nSkipped: x\\nCount:  +5\\n", "sleep 30", "print Count: 99\\nCount: 7"});
    EXPECT_EQ(decrypt(backup), 0) << failure;
    EXPECT_EQ(failure, "");
    // The first count reports 1, then weight x n / files + 1; a count beyond the files is held
    // to them; the last line counts without its line break; then weight + 1.
    EXPECT_EQ(reported, (std::vector<std::int32_t> {1, 2, 4, 6, 11, 8, 11}));
}

TEST_F(DecryptionTest, AProgramThatNeverCountsReportsOnlyTheStepsEnd)
{
    EXPECT_EQ(decrypt(lockedBackup({"print working\\n"})), 0) << failure;
    // With no Count line there is neither the opening 1 nor the weight + 1 ending; the step's end
    // is reported as the weight itself, 10.
    EXPECT_EQ(reported, (std::vector<std::int32_t> {10}));
}

TEST_F(DecryptionTest, AWrongPasswordEndsTheProgramAndReapsIt)
{
    struct Case
    {
        std::string name;
        std::vector<std::string> script;
    };
    // The second stand-in prints the words and would run on for ever, even through SIGTERM.
    for (const Case& test : {Case {"exits", {"password secret"}},
                             Case {"runs on",
                                   {"record " + temp / "record", "ignore-term",
                                    "print Count: 2\\nWrong password\\n", "sleep 600000"}}}) {
        // Only the second script records, so the marker is removed first and the check below can
        // tell which case left it.
        fs::remove(temp / "record.done");
        reported.clear();
        const std::string backup = lockedBackup(test.script, "locked " + test.name);
        // In both cases the result is WrongPassword with an empty failure text. In the second case
        // the result comes from the "Wrong password" line while the program is still running.
        EXPECT_EQ(decrypt(backup, "guess"), result::WrongPassword) << test.name;
        EXPECT_EQ(failure, "") << test.name;
        if (fs::exists(temp / "record.done")) {
            EXPECT_FALSE(processExists(waitForRecord(temp / "record").processId)) << test.name;
        }
    }
    EXPECT_TRUE(fs::exists(temp / "record.done")) << "the stand-in that runs on was seen";
    EXPECT_EQ(decrypt(lockedBackup({"password secret"}, "empty"), ""), result::WrongPassword)
        << "an empty password is the program's to judge";
}

TEST_F(DecryptionTest, AProgramThatFailsOrCrashesIsAFailureWithItsReason)
{
    struct Case
    {
        std::vector<std::string> script;
        std::int32_t expected;
        std::string message;
    };
    // The first case takes the reason from the program's own Error line and adds the exit code.
    // Without such a line, only the code or the signal is given. The last case shows that an Error
    // line is ignored when the program ends well.
    for (const Case& test :
         {Case {{"print Count: 1\\nError: the keybag is damaged\\n", "exit 1"},
                result::DecryptionFailed,
                "the keybag is damaged (the decryption program ended with code 1)"},
          Case {{"print Count: 1\\n", "crash"},
                result::DecryptionFailed,
                "the decryption program was ended by signal 6 (Aborted) before it was done"},
          Case {{"exit 2"}, result::DecryptionFailed, "the decryption program ended with code 2"},
          Case {{"print Error: ignored, as the program finished\\n"}, result::Success, ""}}) {
        EXPECT_EQ(decrypt(lockedBackup(test.script)), test.expected) << test.script.front();
        EXPECT_EQ(failure, test.message);
    }

    // A program path that does not exist gives result::Missing rather than DecryptionFailed.
    reader.setDecryptionProgram(temp / "no such program");
    EXPECT_EQ(decrypt(lockedBackup({})), result::Missing);
    EXPECT_NE(failure.find("could not be started"), std::string::npos) << failure;
}

TEST_F(DecryptionTest, TheScanOfAFailedDecryptionReadsNothing)
{
    const std::string backup = lockedBackup({"decrypt", "crash"});
    BackupSummary summary;
    ASSERT_EQ(reader.readBackupSummary(summary, backup), 0);
    ASSERT_TRUE(summary.encrypted);
    reader.setCurrentBackup(summary);
    auto source = std::make_unique<CLocalBuckupRecovery>();
    // The reference is taken before the pointer moves into run, so the failure text can still be
    // read once the run has finished.
    CLocalBuckupRecovery& local = *source;
    source->attach(&reader);
    std::vector<std::int32_t> failures;
    ScanEvents events;
    events.failed = [&](std::int32_t code) { failures.push_back(code); };
    events.opened = [] { ADD_FAILURE() << "a half-written copy must not be scanned"; };
    ScanRun run(std::move(source), "secret", std::move(events));
    run.start();
    run.waitUntilFinished();
    EXPECT_EQ(run.result(), result::DecryptionFailed);
    EXPECT_EQ(failures, std::vector<std::int32_t> {result::DecryptionFailed});
    EXPECT_NE(local.decryptionFailure().find("signal 6"), std::string::npos) << local.decryptionFailure();
}

TEST_F(DecryptionTest, AStopEndsTheProgramAndThePasswordNeverReachesItsCommandLine)
{
    // 256 characters with blanks, quotes and letters beyond ASCII.
    std::string password = "pass word \"quoted\" 'single' \xC3\xA4\xC3\xB6\xC3\xBC \xE6\x97\xA5 $HOME ;|&";
    while (password.size() < 256) {
        password += 'x';
    }
    std::vector<std::string> script = recordCommands();
    script.push_back("sleep 600000");
    // Quotes and an apostrophe in the backup folder's name check that the arguments reach the
    // program as they stand, with no shell quoting.
    const std::string backup = lockedBackup(script, "my \"locked\" backup's folder");
    BackupSummary summary;
    ASSERT_EQ(reader.readBackupSummary(summary, backup), 0);
    reader.setCurrentBackup(summary);
    auto source = std::make_unique<CLocalBuckupRecovery>();
    source->attach(&reader);
    ScanRun run(std::move(source), password, {});
    run.start();

    const Recorded recorded = waitForRecord(temp / "record");
    const std::string expectedOutput = reader.decryptionOutputFolder();
    EXPECT_EQ(recorded.lines,
              (std::vector<std::string> {fakeDecryptionTool(), backup, expectedOutput, password}))
        << "two arguments as they stand, the password whole on standard input";
    const std::string commandLine = commandLineOf(recorded.processId);
    // There are three NUL-ended entries, the program and its two arguments; the password, read
    // from standard input, is not among them.
    EXPECT_EQ(commandLine, fakeDecryptionTool() + '\0' + backup + '\0' + expectedOutput + '\0');
    EXPECT_EQ(commandLine.find("pass word"), std::string::npos);

    // The program is still sleeping here, so only the stop can end it, and the run reports Stopped
    // rather than a failure.
    run.stop();
    run.waitUntilFinished();
    EXPECT_EQ(run.result(), result::Stopped);
    EXPECT_FALSE(processExists(recorded.processId)) << "the program is ended and reaped";
}

TEST_F(DecryptionTest, AReportThatAnswersStopEndsTheProgram)
{
    std::vector<std::string> script = recordCommands();
    script.insert(script.end(), {"print Count: 1\\n", "sleep 600000"});
    const std::int32_t decrypted = decrypt(
        lockedBackup(script), "secret", [](std::int32_t value) { return value == 1 ? result::Stopped : 0; });
    EXPECT_EQ(decrypted, result::Stopped);
    EXPECT_FALSE(processExists(waitForRecord(temp / "record").processId));
    EXPECT_EQ(reported, (std::vector<std::int32_t> {1, 11})) << "the stop, then the step's end";
}

TEST_F(DecryptionTest, TheOutputFolderIsPrivateFreshAndEmptiedAtTheEnd)
{
    const std::string output = temp / "tmp backups \"quoted\" 'too'/lumidex_decrypted";
    // This file is left over from an earlier run, to check that it is removed before the program
    // writes.
    writeFile(output + "/0123456789abcdef0123456789abcdef01234567", "left by an earlier run");
    // Opening the folder to every user first proves that the mode is set to 0700 anew, not merely
    // kept.
    fs::permissions(output, fs::perms::all);
    EXPECT_EQ(decrypt(lockedBackup({"decrypt"})), 0) << failure;
    EXPECT_EQ(outputFolder, output);
    struct stat info = {};
    ASSERT_EQ(::stat(output.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_FALSE(fs::exists(output + "/0123456789abcdef0123456789abcdef01234567"));
    EXPECT_TRUE(fs::exists(output + "/Manifest.db"));
    {
        // Only constructing and destroying a second reader over the same folders must empty the
        // output folder.
        BackupReader another({temp / "appdata", temp / "root", temp / "tmp backups \"quoted\" 'too'"});
    }
    EXPECT_TRUE(fs::is_empty(output)) << "the start (and the end) of a reader empties the folder";
}

TEST_F(DecryptionTest, AnOutputFolderThatIsALinkIsRefused)
{
    fs::create_directories(temp / "elsewhere");
    fs::create_directories(temp / "tmp backups \"quoted\" 'too'");
    // A link to another folder takes the output folder's name; decryption must refuse it and write
    // nothing through it.
    fs::create_directory_symlink(temp / "elsewhere", temp / "tmp backups \"quoted\" 'too'/lumidex_decrypted");
    EXPECT_EQ(decrypt(lockedBackup({"decrypt"})), result::Missing);
    EXPECT_NE(failure.find("could not be made"), std::string::npos) << failure;
    EXPECT_TRUE(fs::is_empty(temp / "elsewhere"));
}

class DecryptedScanTest : public DecryptionTest, public ::testing::WithParamInterface<ManifestFormat>
{
protected:
    // Runs a whole scan of one backup with the given password and counts the items of each kind. A
    // kind with no node in the statistics counts 0, so the maps of two scans compare key by key.
    std::map<ItemKind, std::uint32_t> scanCounts(const std::string& folder, const std::string& password,
                                                 std::int32_t& scanResult)
    {
        BackupSummary summary;
        // EXPECT is used rather than ASSERT because ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_EQ(reader.readBackupSummary(summary, folder), 0);
        reader.setCurrentBackup(summary);
        auto source = std::make_unique<CLocalBuckupRecovery>();
        source->attach(&reader);
        ScanRun run(std::move(source), password, {});
        run.start();
        run.waitUntilFinished();
        scanResult = run.result();
        std::map<ItemKind, std::uint32_t> counts;
        run.withStatistics([&](const CStatisticsObj& statistics) {
            for (const ItemKind kind : allItemKinds) {
                const CountNode* node = statistics.categoryNode(kind);
                counts[kind] = node ? node->items : 0;
            }
        });
        return counts;
    }

    std::string demoBackup(const std::string& name)
    {
        // Each instance builds its backups in the manifest format it is run with.
        BackupBuilder backup(temp / ("root/" + name), GetParam());
        addDemoMedia(backup);
        addDemoDatabases(backup, DemoDatabaseSet::Modern);
        backup.write();
        return backup.folder();
    }
};

TEST_P(DecryptedScanTest, TheDecryptedCopyScansAsThePlainTwinAndTheBackupStaysUntouched)
{
    const std::string plain = demoBackup("plain");
    const std::string locked = demoBackup("locked twin's \"folder\"");
    // Only the locked twin is enciphered and both hold the same demo media and databases, so equal
    // counts show that the decrypted copy is read like the plain backup.
    encipherForFakeDecryption(locked);
    writeDecryptionScript(locked, {"password secret", "decrypt"});
    const auto before = contentsOf(locked);

    std::int32_t plainResult = -1;
    std::int32_t lockedResult = -1;
    const auto plainCounts = scanCounts(plain, "", plainResult);
    const auto lockedCounts = scanCounts(locked, "secret", lockedResult);
    EXPECT_EQ(plainResult, 0);
    EXPECT_EQ(lockedResult, 0);
    EXPECT_EQ(lockedCounts, plainCounts);
    // A Messages count above zero keeps the comparison from passing on two empty scans.
    EXPECT_GT(lockedCounts.at(ItemKind::Messages), 0u);
    EXPECT_EQ(contentsOf(locked), before) << "nothing is written into the backup folder";

    std::int32_t wrongResult = -1;
    // The same backup with the wrong password gives WrongPassword through the whole scan.
    scanCounts(locked, "guess", wrongResult);
    EXPECT_EQ(wrongResult, result::WrongPassword);
}

INSTANTIATE_TEST_SUITE_P(BothManifestFormats, DecryptedScanTest,
                         ::testing::Values(ManifestFormat::Database, ManifestFormat::Mbdb));

TEST_F(DecryptionTest, ADecryptedManifestLeftInTheBackupFolderIsStillRead)
{
    BackupBuilder backup(temp / "root/older", ManifestFormat::Database);
    backup.addFile("HomeDomain", "Library/SMS/sms.db", "x");
    backup.write();
    // The left copy takes the name Manifest.db-decypted, spelled as here. Manifest.db is then
    // overwritten with the fake cipher mark and junk, so the single entry read can only come from
    // that copy.
    fs::copy_file(backup.folder() + "/Manifest.db", backup.folder() + "/Manifest.db-decypted");
    writeFile(backup.folder() + "/Manifest.db", std::string(fakeCipherMark) + "not a database");
    EXPECT_EQ(reader.loadManifest(backup.folder()), 0);
    EXPECT_EQ(reader.manifest().size(), 1u);

    // A fresh decrypted copy comes before it.
    BackupBuilder fresh(temp / "fresh", ManifestFormat::Database);
    fresh.addFile("HomeDomain", "Library/SMS/sms.db", "x");
    fresh.addFile("HomeDomain", "Library/Notes/notes.sqlite", "y");
    fresh.write();
    // With a second folder given, its two entries win over the one left in the backup.
    EXPECT_EQ(reader.loadManifest(backup.folder(), fresh.folder()), 0);
    EXPECT_EQ(reader.manifest().size(), 2u);
}

} // namespace
} // namespace lumidex
