// lumidex-cli and its folders: --version and --help, the bash completion, an installed layout
// that is read-only (data from share/lumidex, the decryption program from lib/lumidex, nothing
// written beside the program), and the one clean-up of the folders of earlier builds.
#include "tests/cli/CliTestSupport.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/DemoDatabases.h"
#include "tests/fixtures/FakeDecryption.h"
#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace lumidex {
namespace {

using namespace fixtures;
using nlohmann::json;
namespace fs = std::filesystem;

// The names below a folder with their modes: what a run must leave as it was.
std::map<std::string, fs::perms> treeOf(const std::string& folder)
{
    // Keys are full path strings, and symlink_status reads a link's own mode rather than its
    // target's. A run that adds, removes or changes the mode of any entry, links included,
    // therefore gives a different map.
    std::map<std::string, fs::perms> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        tree[entry.path().string()] = entry.symlink_status().permissions();
    }
    return tree;
}

TEST(CliProgram, VersionAndHelpNameEveryCommandAndOption)
{
    TempFolder temp;
    const ProcessResult version = runCli(temp, {"--version"});
    EXPECT_EQ(version.exitStatus, 0) << version.standardError;
    // The output must match exactly, trailing newline included, with LUMIDEX_VERSION coming from
    // the build.
    EXPECT_EQ(version.standardOutput, std::string("lumidex-cli ") + LUMIDEX_VERSION + "\n");

    const ProcessResult help = runCli(temp, {"--help"});
    EXPECT_EQ(help.exitStatus, 0) << help.standardError;
    EXPECT_EQ(help.standardError, "");
    // The last two entries also fix the layout of the category list: a heading line, then one
    // category per line, indented by two spaces.
    for (const char* named :
         {"list", "manifest", "devices", "scan", "recover", "--root", "--json", "--device", "--password",
          "--password-stdin", "--only", "--deleted-only", "--heic-to-jpeg", "--version", "--help",
          "categories for --only:\n  Camera Roll\n", "  WhatsApp Attachments\n"}) {
        EXPECT_NE(help.standardOutput.find(named), std::string::npos) << named;
    }
    const ProcessResult wrong = runCli(temp, {"frobnicate"});
    // An unknown command is a usage error: exit status 2 and the usage text on standard error.
    EXPECT_EQ(wrong.exitStatus, 2);
    EXPECT_NE(wrong.standardError.find("usage: lumidex-cli"), std::string::npos);
    EXPECT_FALSE(fs::exists(temp / "cache")) << "no folder is made to answer --version or a wrong command";
}

// The completion is sourced into bash as the system does; its categories come from the program.
TEST(CliProgram, BashCompletesCommandsOptionsAndCategories)
{
    // `offered` is every COMPREPLY entry wrapped in brackets, in order, so "[]" means nothing is
    // offered. Categories containing a space are offered with the space backslash-escaped.
    struct Case
    {
        std::string words; // the command line's words, the last being completed
        std::string offered;
    };
    // A value after --password is free text, so nothing is offered for it, and an unknown command
    // offers nothing either.
    const Case cases[] = {
        {"lumidex-cli ''", "[list][manifest][devices][scan][recover][--version][--help]"},
        {"lumidex-cli re", "[recover]"},
        {"lumidex-cli --v", "[--version]"},
        {"lumidex-cli list --", "[--root][--json]"},
        {"lumidex-cli scan --p", "[--password][--password-stdin]"},
        {"lumidex-cli recover --only Ca", "[Camera\\ Roll][Call\\ History][Calendar]"},
        {"lumidex-cli recover --only Voice", "[Voicemail][Voice\\ Memos]"},
        {"lumidex-cli recover --only 'WhatsApp\\ A'", "[WhatsApp\\ Attachments]"},
        {"lumidex-cli recover --password ''", "[]"},
        {"lumidex-cli frobnicate --", "[]"},
    };
    for (const Case& c : cases) {
        // PATH is put first so that, when the completion asks the program for its categories, it
        // finds this build. COMP_WORDS is built from `words` by bash's own word splitting, so
        // quotes and backslashes act as typed, and COMP_CWORD indexes the last word. For example,
        // "lumidex-cli re" gives COMP_WORDS=(lumidex-cli re) and COMP_CWORD=1. With no replies,
        // printf still uses its format once, which prints "[]".
        const std::string script = "PATH=\"$1:$PATH\"; source \"$2\"; COMP_WORDS=(" + c.words +
            "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _lumidex_cli; printf '[%s]' \"${COMPREPLY[@]}\"";
        const ProcessResult result =
            runProcess("/bin/bash",
                       {"-c", script, "bash", fs::path(builtProgram("lumidex-cli")).parent_path(),
                        std::string(LUMIDEX_SOURCE_DIR) + "/completion/lumidex-cli.bash"});
        EXPECT_EQ(result.exitStatus, 0) << c.words << "\n" << result.standardError;
        EXPECT_EQ(result.standardOutput, c.offered) << c.words;
    }
}

// An installed layout made read-only: the templates come from share/lumidex, the decryption
// program from lib/lumidex, and a scan and a recover of an encrypted backup leave the program's
// folders exactly as they were.
TEST(CliProgram, AnInstalledReadOnlyLayoutWorksAndNothingIsWrittenBesideTheProgram)
{
    TempFolder temp;
    const std::string password = "secret";
    BackupBuilder backup(temp / "locked", ManifestFormat::Database);
    addDemoDatabases(backup, DemoDatabaseSet::Modern);
    backup.write();
    encipherForFakeDecryption(temp / "locked");
    writeDecryptionScript(temp / "locked", {"password " + password, "decrypt"});

    // The layout mirrors an installed prefix: the program in usr/bin, its data in
    // usr/share/lumidex with an empty Languages folder, and the tool in usr/lib/lumidex.
    fs::create_directories(temp / "usr/bin");
    fs::create_directories(temp / "usr/share/lumidex/Languages");
    fs::create_directories(temp / "usr/lib/lumidex");
    fs::copy_file(builtProgram("lumidex-cli"), temp / "usr/bin/lumidex-cli");
    fs::copy(builtProgram("template"), temp / "usr/share/lumidex/template", fs::copy_options::recursive);
    fs::copy_file(fakeDecryptionTool(), temp / "usr/lib/lumidex/tool");
    // Write bits are removed for everyone from every entry below usr, folders included, so nothing
    // can be created or changed inside those folders. Any new entry would still show in the
    // comparison with `before`.
    for (const auto& entry : fs::recursive_directory_iterator(temp / "usr")) {
        fs::permissions(entry.path(),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    const std::map<std::string, fs::perms> before = treeOf(temp / "usr");

    const ProcessResult scan =
        runProcess(temp / "usr/bin/lumidex-cli", {"scan", temp / "locked", "--password", password, "--json"},
                   cliEnvironment(temp));
    EXPECT_EQ(scan.exitStatus, 0) << scan.standardError;
    const ProcessResult recovered = runProcess(
        temp / "usr/bin/lumidex-cli",
        {"recover", temp / "locked", temp / "out", "--password", password, "--json"}, cliEnvironment(temp));
    const json report = json::parse(recovered.standardOutput);
    EXPECT_GT(report["succeeded"], 0) << recovered.standardError;
    EXPECT_EQ(failuresBesideMissingAttachments(report), std::vector<std::string> {})
        << recovered.standardError;

    // Same names with the same modes: the scan and the recover wrote nothing into the program's
    // folders and changed no mode there.
    EXPECT_EQ(treeOf(temp / "usr"), before);
    // The program's own files go to the cache folder instead, and the folder is made with exactly
    // mode 0700.
    EXPECT_TRUE(fs::is_directory(temp / "cache/lumidex"));
    EXPECT_EQ(fs::status(temp / "cache/lumidex").permissions(), fs::perms::owner_all);
    // Owner write is given back, because without write on a folder the entries inside it cannot be
    // removed once the test is over.
    for (const auto& entry : fs::recursive_directory_iterator(temp / "usr")) {
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    }
}

// The folders of earlier builds, under their old placeholder names, are cleaned of what the
// program left there on the first run, never again, and never through a link; a device backup
// and the user's own files stay, and the note of a device's switched-on encryption moves along.
TEST(CliProgram, TheFoldersOfEarlierBuildsAreCleanedOnceAndOnlyOfOurFiles)
{
    TempFolder temp;
    const std::string old = temp / "appdata/VarnholtiOSRecovery";
    const std::string udid = "00008030-001A2B3C4D5E6F70";
    // The next four files are what the program leaves behind in the old folder: a preview, a print
    // page, and decrypted copies under both the plain and the suffixed temporary backup folders.
    // The three after them must outlive the clean-up: a device's backup, the encryption note
    // (which moves) and a file of the user's.
    writeFile(old + "/tmp.jpg", "old preview");
    writeFile(old + "/Print/page", "old print page");
    writeFile(old + "/Varnholt_tmp_backup/VarnholtBackupPath/Manifest.db", "decrypted");
    writeFile(old + "/Varnholt_tmp_backupAb12Cd/VarnholtBackupPath/Manifest.db", "decrypted");
    writeFile(old + "/Varnholt_tmp_backup/" + udid + "/Info.plist", "a device backup stays");
    writeFile(old + "/device-encryption-" + udid + ".note", udid + "\n2024-01-01 00:00:00\n");
    writeFile(old + "/my notes.txt", "the user's own");
    writeFile(temp / "elsewhere/VarnholtBackupPath/file", "someone else's");
    // The link has a name the clean-up matches, but it points outside the old folder. The file
    // behind it survives only if the clean-up never follows links.
    fs::create_directory_symlink(temp / "elsewhere", old + "/Varnholt_tmp_backupIj56Kl");
    writeFile(temp / "runtime/Varnholt_iOS_Recovery_2022_For_Windows.lock", "");
    // The per-user folder under TMPDIR is named with the effective user id; the check below
    // expects the whole folder, not just its lock file, to be gone.
    writeFile(temp / "tmp/lumidex-runtime-" + std::to_string(::geteuid()) +
                  "/Varnholt_iOS_Recovery_2022_For_Windows.lock",
              "");
    std::map<std::string, std::string> environment = cliEnvironment(temp);
    // Both variables point into temp, so the old lock files are looked for there rather than in
    // the real runtime and temporary folders.
    environment["XDG_RUNTIME_DIR"] = temp / "runtime";
    environment["TMPDIR"] = temp / "tmp";

    const ProcessResult first = runProcess(builtProgram("lumidex-cli"), {"list"}, environment);
    EXPECT_EQ(first.exitStatus, 0) << first.standardError;
    for (const std::string& gone :
         {old + "/tmp.jpg", old + "/Print", old + "/Varnholt_tmp_backup/VarnholtBackupPath",
          old + "/Varnholt_tmp_backupAb12Cd", old + "/device-encryption-" + udid + ".note",
          temp / "runtime/Varnholt_iOS_Recovery_2022_For_Windows.lock",
          temp / ("tmp/lumidex-runtime-" + std::to_string(::geteuid()))}) {
        // symlink_status is used so that a link left at one of these names still counts as
        // existing.
        EXPECT_FALSE(fs::exists(fs::symlink_status(gone))) << gone;
    }
    for (const std::string& kept : {old + "/Varnholt_tmp_backup/" + udid + "/Info.plist",
                                    old + "/my notes.txt", temp / "elsewhere/VarnholtBackupPath/file"}) {
        EXPECT_TRUE(fs::exists(kept)) << kept;
    }
    // The note keeps its exact content and now sits in the new cache folder.
    EXPECT_EQ(readFile(temp / ("cache/lumidex/device-encryption-" + udid + ".note")),
              udid + "\n2024-01-01 00:00:00\n");

    // A file the first run removed is made again, and the second run must leave it alone: the
    // clean-up happens once, not on every start.
    writeFile(old + "/tmp.jpg", "left by an earlier build still in use");
    const ProcessResult second = runProcess(builtProgram("lumidex-cli"), {"list"}, environment);
    EXPECT_EQ(second.exitStatus, 0) << second.standardError;
    EXPECT_TRUE(fs::exists(old + "/tmp.jpg")) << "the old folders are cleaned once";
}

} // namespace
} // namespace lumidex
