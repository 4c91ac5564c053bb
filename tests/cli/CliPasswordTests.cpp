// Tests of the password of an encrypted backup on the command line: --password-stdin for scan
// and recover, a wrong password, a decryption that fails, and options that conflict. The program
// runs from a folder of its own with the stand-in decryption program beside it.
#include "tests/cli/CliTestSupport.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/DemoDatabases.h"
#include "tests/fixtures/DemoMedia.h"
#include "tests/fixtures/FakeDecryption.h"
#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace lumidex {
namespace {

using namespace fixtures;
using nlohmann::json;
namespace fs = std::filesystem;

// The password mixes spaces, both kinds of quote, non-ASCII bytes and a shell variable reference,
// so the tests pass only if every byte gets through sh, printf and the program's line reading to
// the decryption script unchanged.
const std::string password = "pass word \"quoted\" '\xC3\xA4' $HOME";

// Each test gets a fresh temp folder holding two backups built from the same demo data. Only
// "locked" is enciphered, so a scan of "plain" gives the item counts that a full decryption of
// "locked" must reproduce.
class CliPasswordTest : public ::testing::Test
{
protected:
    CliPasswordTest()
    {
        for (const char* name : {"plain", "locked"}) {
            BackupBuilder backup(temp / name, ManifestFormat::Database);
            addDemoMedia(backup);
            addDemoDatabases(backup, DemoDatabaseSet::Modern);
            backup.write();
        }
        // The backup is enciphered only after it has been written. The script is then given the
        // expected password line and a decrypt step, and the failure test later overwrites it with
        // a script that fails.
        encipherForFakeDecryption(temp / "locked");
        writeDecryptionScript(temp / "locked", {"password " + password, "decrypt"});
        // The decryption program is looked for beside the running program.
        fs::create_directories(temp / "program");
        // The program and the tool are copied into one folder so that the tool sits beside this
        // copy of the program. The template folder is only linked to the built one.
        fs::copy_file(builtProgram("lumidex-cli"), temp / "program/lumidex-cli");
        fs::copy_file(fakeDecryptionTool(), temp / "program/tool");
        fs::create_directory_symlink(builtProgram("template"), temp / "program/template");
    }

    // Runs the copied lumidex-cli with `input` as its standard input.
    ProcessResult cliWithInput(const std::string& input, const std::vector<std::string>& arguments)
    {
        // The input is passed to sh as $1 ("sh" is $0), so it never needs quoting. printf '%s'
        // writes it without adding a newline or reading escapes, shift drops it, and exec runs the
        // program with the remaining arguments and the pipe as its standard input.
        std::vector<std::string> shellArguments = {"-c", "printf '%s' \"$1\" | { shift; exec \"$@\"; }", "sh",
                                                   input, temp / "program/lumidex-cli"};
        shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
        return runProcess("/bin/sh", shellArguments, cliEnvironment(temp));
    }

    // The number of items of each category in a scan's JSON.
    static std::map<std::string, std::size_t> itemCounts(const json& scan)
    {
        std::map<std::string, std::size_t> counts;
        for (const auto& [name, items] : scan["categories"].items()) {
            counts[name] = items.size();
        }
        return counts;
    }

    TempFolder temp;
};

TEST_F(CliPasswordTest, ScanAndRecoverTakeThePasswordFromStandardInput)
{
    const ProcessResult plain = cliWithInput("", {"scan", temp / "plain", "--json"});
    ASSERT_EQ(plain.exitStatus, 0) << plain.standardError;
    // Only the first line counts as the password; the second line must not be read into it.
    const ProcessResult locked = cliWithInput(password + "\nnot the password\n",
                                              {"scan", temp / "locked", "--password-stdin", "--json"});
    ASSERT_EQ(locked.exitStatus, 0) << locked.standardError;
    EXPECT_EQ(json::parse(locked.standardOutput)["result"], 0);
    // Equal counts per category show that decryption produced the whole backup, not just enough of
    // it for the scan to succeed.
    EXPECT_EQ(itemCounts(json::parse(locked.standardOutput)), itemCounts(json::parse(plain.standardOutput)));

    // Here the line ends in "\r\n", so the carriage return must be stripped as well or the
    // password would not match.
    const ProcessResult recovered = cliWithInput(
        password + "\r\n", {"recover", temp / "locked", temp / "out", "--password-stdin", "--json"});
    const json report = json::parse(recovered.standardOutput);
    EXPECT_GT(report["succeeded"], 0);
    EXPECT_EQ(failuresBesideMissingAttachments(report), std::vector<std::string> {})
        << recovered.standardError;
}

TEST_F(CliPasswordTest, AWrongPasswordOrAFailedDecryptionIsSaid)
{
    // A wrong password exits with 1, like other run failures; 2 is for usage errors, as the last
    // test checks.
    const ProcessResult wrong = cliWithInput("guess\n", {"scan", temp / "locked", "--password-stdin"});
    EXPECT_EQ(wrong.exitStatus, 1);
    EXPECT_NE(wrong.standardError.find("the backup password is wrong"), std::string::npos)
        << wrong.standardError;

    const ProcessResult nothing = cliWithInput("", {"scan", temp / "locked", "--password-stdin"});
    EXPECT_EQ(nothing.exitStatus, 1) << "no line: an empty password, which is wrong";
    EXPECT_NE(nothing.standardError.find("password is wrong"), std::string::npos) << nothing.standardError;

    // The rewritten script prints a line starting with "Error: " and exits 1. The message expected
    // below quotes the text after "Error: ", so the program passes the tool's own reason on.
    writeDecryptionScript(temp / "locked", {"print Count: 1\\nError: the keybag is damaged\\n", "exit 1"});
    const ProcessResult failed = cliWithInput(password + "\n", {"scan", temp / "locked", "--password-stdin"});
    EXPECT_EQ(failed.exitStatus, 1);
    EXPECT_NE(failed.standardError.find("the encrypted backup could not be decrypted: the keybag is damaged"),
              std::string::npos)
        << failed.standardError;
}

TEST_F(CliPasswordTest, TwoWaysOfGivingThePasswordAreAUsageError)
{
    // Both commands that take a password are checked. Recover also gets its output folder, so the
    // only thing wrong with its arguments is the conflict.
    for (const char* command : {"scan", "recover"}) {
        std::vector<std::string> arguments = {command, temp / "locked"};
        if (std::string(command) == "recover") {
            arguments.push_back(temp / "out");
        }
        arguments.insert(arguments.end(), {"--password", "x", "--password-stdin"});
        const ProcessResult result = cliWithInput("x\n", arguments);
        EXPECT_EQ(result.exitStatus, 2) << command;
        EXPECT_NE(result.standardError.find("not both"), std::string::npos) << result.standardError;
    }
    // A usage error must stop recover before it creates the output folder.
    EXPECT_FALSE(fs::exists(temp / "out"));
}

} // namespace
} // namespace lumidex
