// The whole path of an encrypted backup with the real decryption program: each of the three
// encrypted formats scans exactly as its plain twin, and a wrong password says so.
#include "tests/cli/CliTestSupport.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/BackupEncryptor.h"
#include "tests/fixtures/DemoDatabases.h"
#include "tests/fixtures/DemoMedia.h"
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

const std::string password = "correct horse \"battery\" '\xC3\xA4'";

// Runs lumidex-cli from `program` (the real decryption program beside it) with `input` on its
// standard input.
ProcessResult cliWithInput(const TempFolder& temp, const std::string& input,
                           const std::vector<std::string>& arguments)
{
    std::vector<std::string> shellArguments = {"-c", "printf '%s' \"$1\" | { shift; exec \"$@\"; }", "sh",
                                               input, temp / "program/lumidex-cli"};
    shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
    return runProcess("/bin/sh", shellArguments, cliEnvironment(temp));
}

// The categories without the stored files' paths (a Live Photo's movie and a recording too),
// which lead into the decrypted copy. Safari's object of two lists holds no files.
json withoutPaths(json categories)
{
    for (auto& [name, items] : categories.items()) {
        if (!items.is_array()) {
            continue;
        }
        for (json& item : items) {
            item.erase("path");
            item.erase("motionPath");
            item.erase("audioPath");
        }
    }
    return categories;
}

TEST(CliEncryptedBackup, EachFormatScansAsItsPlainTwin)
{
    const std::pair<const char*, EncryptionFormat> formats[] = {
        {"iOS 10.2 and later", EncryptionFormat::Database},
        {"iOS 10.0 and 10.1", EncryptionFormat::PlainDatabase},
        {"iOS 4 to 9", EncryptionFormat::Mbdb},
    };
    for (const auto& [name, format] : formats) {
        TempFolder temp;
        fs::create_directories(temp / "program");
        fs::copy_file(builtProgram("lumidex-cli"), temp / "program/lumidex-cli");
        fs::copy_file(builtProgram("tool"), temp / "program/tool");
        {
            BackupBuilder backup(temp / "plain",
                                 format == EncryptionFormat::Mbdb ? ManifestFormat::Mbdb
                                                                  : ManifestFormat::Database);
            addDemoMedia(backup);
            addDemoDatabases(backup, DemoDatabaseSet::Modern);
            backup.write();
        }
        EncryptionOptions options;
        options.password = password;
        options.format = format;
        encryptBackup(temp / "plain", temp / "locked", options);

        const ProcessResult plain = cliWithInput(temp, "", {"scan", temp / "plain", "--json"});
        ASSERT_EQ(plain.exitStatus, 0) << name << plain.standardError;
        const ProcessResult locked =
            cliWithInput(temp, password + "\n", {"scan", temp / "locked", "--password-stdin", "--json"});
        ASSERT_EQ(locked.exitStatus, 0) << name << locked.standardError;
        const json plainScan = json::parse(plain.standardOutput);
        const json lockedScan = json::parse(locked.standardOutput);
        EXPECT_EQ(lockedScan["result"], 0) << name;
        EXPECT_EQ(withoutPaths(lockedScan["categories"]), withoutPaths(plainScan["categories"])) << name;
        EXPECT_EQ(lockedScan["unread"], plainScan["unread"]) << name;

        const ProcessResult wrong =
            cliWithInput(temp, "guess\n", {"scan", temp / "locked", "--password-stdin"});
        EXPECT_EQ(wrong.exitStatus, 1) << name;
        EXPECT_NE(wrong.standardError.find("password is wrong"), std::string::npos)
            << name << wrong.standardError;
    }
}

} // namespace
} // namespace lumidex
