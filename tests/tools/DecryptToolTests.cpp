// The decryption program run as the store runs it: a child with the backup and output folders as
// two arguments and the password on its standard input. Encrypted twins of plain fixture backups
// must decrypt to byte-identical stored files; bad passwords, damaged keybags, manifests and
// stored files must end in a clear line, never in a file reported as decrypted when it is not.
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/BackupEncryptor.h"
#include "tests/fixtures/FileSizeLimit.h"
#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace lumidex::fixtures {
namespace {

namespace fs = std::filesystem;

const char* const password = "correct horse";

// A plain backup with files around the block edges, one across the program's read chunk, an
// empty one, a directory and a link; returns the stored contents by hashed name.
std::map<std::string, std::string> writePlainBackup(const std::string& folder, ManifestFormat format)
{
    BackupBuilder builder(folder, format);
    std::map<std::string, std::string> files;
    const std::pair<const char*, std::size_t> sizes[] = {
        {"Library/SMS/sms.db", 300},     {"Library/Notes/notes.sqlite", 4},
        {"Media/DCIM/IMG_0001.JPG", 16}, {"Media/a.txt", 32},
        {"Media/empty.txt", 0},          {"Media/DCIM/IMG_0002.MOV", (3 << 19) + 5},
    };
    for (const auto& [path, size] : sizes) {
        std::string contents(size, '\0');
        for (std::size_t index = 0; index < size; ++index) {
            contents[index] = static_cast<char>((index * 131 + size) & 0xFF);
        }
        files[builder.addFile("HomeDomain", path, contents)] = contents;
    }
    builder.addDirectory("HomeDomain", "Library");
    builder.addSymbolicLink("HomeDomain", "Library/link", "/var/mobile");
    builder.write();
    return files;
}

ManifestFormat plainFormatOf(EncryptionFormat format)
{
    return format == EncryptionFormat::Mbdb ? ManifestFormat::Mbdb : ManifestFormat::Database;
}

ProcessResult runTool(const std::string& backup, const std::string& output, const std::string& passwordLine)
{
    return runProcessWithInput(builtProgram("tool"), {backup, output}, passwordLine + "\n");
}

std::string lastCount(const std::string& output)
{
    const std::size_t at = output.rfind("Count: ");
    return at == std::string::npos ? "" : output.substr(at + 7, output.find('\n', at) - at - 7);
}

// Only the decrypted names and Manifest.db: no temporary file is left behind.
std::vector<std::string> outputNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class EncryptedBackupTest : public ::testing::TestWithParam<EncryptionFormat>
{
protected:
    void SetUp() override
    {
        m_files = writePlainBackup(m_temp / "plain", plainFormatOf(GetParam()));
        EncryptionOptions options;
        options.password = password;
        options.format = GetParam();
        m_manifest = encryptBackup(m_temp / "plain", m_temp / "encrypted", options);
    }

    std::string encrypted() const { return m_temp / "encrypted"; }
    std::string output() const { return m_temp / "out"; }
    std::string storedPath(const std::string& fileId) const
    {
        return GetParam() == EncryptionFormat::Mbdb ? encrypted() + "/" + fileId
                                                    : encrypted() + "/" + fileId.substr(0, 2) + "/" + fileId;
    }

    TempFolder m_temp;
    std::map<std::string, std::string> m_files;
    EncryptedManifest m_manifest;
};

TEST_P(EncryptedBackupTest, DecryptsEveryStoredFileToItsPlainBytes)
{
    const ProcessResult result = runTool(encrypted(), output(), password);
    ASSERT_EQ(result.exitStatus, 0) << result.standardOutput << result.standardError;
    for (const auto& [fileId, contents] : m_files) {
        EXPECT_EQ(readFile(output() + "/" + fileId), contents) << fileId;
    }
    EXPECT_EQ(lastCount(result.standardOutput), std::to_string(m_files.size()));
    std::vector<std::string> expected;
    for (const auto& [fileId, contents] : m_files) {
        expected.push_back(fileId);
    }
    if (GetParam() != EncryptionFormat::Mbdb) {
        expected.push_back("Manifest.db");
        const std::string manifest = readFile(output() + "/Manifest.db");
        EXPECT_EQ(manifest.substr(0, 16), std::string("SQLite format 3\0", 16));
        // The padding of the encrypted copy is gone: whole pages of 4096 bytes stay.
        EXPECT_EQ(manifest.size() % 4096, 0u);
        if (GetParam() == EncryptionFormat::PlainDatabase) {
            EXPECT_EQ(manifest, readFile(encrypted() + "/Manifest.db"));
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(outputNames(output()), expected);
}

TEST_P(EncryptedBackupTest, WrongAndEmptyPasswordsSaySoAndWriteNothing)
{
    for (const std::string wrong : {"correct horsE", ""}) {
        SCOPED_TRACE(wrong);
        const ProcessResult result = runTool(encrypted(), output(), wrong);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.standardOutput, "Wrong password\n");
        EXPECT_TRUE(!fs::exists(output()) || fs::is_empty(output()));
    }
}

TEST_P(EncryptedBackupTest, DamagedStoredFilesFailOneByOneAndTheRestDecrypts)
{
    const auto named = [this](std::size_t size) {
        return std::find_if(m_files.begin(), m_files.end(),
                            [size](const auto& file) { return file.second.size() == size; })
            ->first;
    };
    const std::string missing = named(4);
    const std::string cut = named(300);
    const std::string odd = named(32);
    fs::remove(storedPath(missing));
    const std::string cutBytes = readFile(storedPath(cut));
    writeFile(storedPath(cut), cutBytes.substr(0, cutBytes.size() - 16));
    const std::string oddBytes = readFile(storedPath(odd));
    writeFile(storedPath(odd), oddBytes.substr(0, oddBytes.size() - 5));

    const ProcessResult result = runTool(encrypted(), output(), password);
    ASSERT_EQ(result.exitStatus, 0) << result.standardOutput;
    const std::string& lines = result.standardOutput;
    for (const std::string& fileId : {missing, cut, odd}) {
        EXPECT_NE(lines.find("Failed: " + fileId + " ("), std::string::npos) << fileId << "\n" << lines;
        EXPECT_FALSE(fs::exists(output() + "/" + fileId)) << fileId;
    }
    for (const auto& [fileId, contents] : m_files) {
        if (fileId != missing && fileId != cut && fileId != odd) {
            EXPECT_EQ(readFile(output() + "/" + fileId), contents) << fileId;
        }
    }
    EXPECT_EQ(lastCount(lines), std::to_string(m_files.size()));
    for (const std::string& name : outputNames(output())) {
        EXPECT_NE(name[0], '.') << "temporary file left: " << name;
    }
}

TEST_P(EncryptedBackupTest, DamagedKeybagsEndWithAnErrorLine)
{
    const std::string& keybag = m_manifest.keybag;
    std::string absurd = keybag;
    absurd.replace(4, 4, keybagNumber(0x7FFFFFFF));
    std::string unknownTag;
    appendKeybagRecord(unknownTag, "ZZZZ", std::string(100, 'z'));
    const struct
    {
        const char* name;
        std::string keybag;
        const char* line;
    } cases[] = {
        {"truncated", keybag.substr(0, keybag.size() / 2 + 3), "Error: keybag "},
        {"absurd length", absurd, "Error: keybag record VERS claims 2147483647 bytes"},
        {"no keybag at all", "", "Error: keybag has no SALT"},
    };
    for (const auto& [name, bytes, line] : cases) {
        SCOPED_TRACE(name);
        writeEncryptedManifestPlist(encrypted(), {bytes, m_manifest.manifestKey});
        const ProcessResult result = runTool(encrypted(), output(), password);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput.rfind(line, 0), 0u) << result.standardOutput;
    }
    // Unknown records are passed over.
    writeEncryptedManifestPlist(encrypted(), {unknownTag + keybag, m_manifest.manifestKey});
    EXPECT_EQ(runTool(encrypted(), output(), password).exitStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, EncryptedBackupTest,
                         ::testing::Values(EncryptionFormat::Database, EncryptionFormat::PlainDatabase,
                                           EncryptionFormat::Mbdb),
                         [](const auto& info) {
                             return info.param == EncryptionFormat::Database     ? std::string("ios10_2")
                                 : info.param == EncryptionFormat::PlainDatabase ? std::string("ios10_0")
                                                                                 : std::string("ios4to9");
                         });

TEST(DecryptToolTest, LongPasswordAndFolderNamesWithBlanksQuotesAndNonAsciiLettersAreTakenWhole)
{
    std::string longPassword = "pass word \"quoted\" 'single' Grüße ñ 日本語 \\ $HOME ";
    while (longPassword.size() < 256) {
        longPassword += "x y";
    }
    longPassword.resize(256);
    TempFolder temp;
    const auto files = writePlainBackup(temp / "plain", ManifestFormat::Database);
    EncryptionOptions options;
    options.password = longPassword;
    const std::string encrypted = temp / "my backup 'Grüße' \"1\"";
    const std::string output = temp / "out put ?#%20 'x'";
    encryptBackup(temp / "plain", encrypted, options);

    const ProcessResult wrong = runTool(encrypted, output, longPassword.substr(0, 255));
    EXPECT_EQ(wrong.exitStatus, 2) << wrong.standardOutput;
    const ProcessResult right = runTool(encrypted, output, longPassword);
    ASSERT_EQ(right.exitStatus, 0) << right.standardOutput;
    for (const auto& [fileId, contents] : files) {
        EXPECT_EQ(readFile(output + "/" + fileId), contents);
    }
}

TEST(DecryptToolTest, FilesOfADeviceOnlyClassAreSkippedWithAReason)
{
    TempFolder temp;
    const auto files = writePlainBackup(temp / "plain", ManifestFormat::Database);
    EncryptionOptions options;
    options.password = password;
    const std::string locked = files.begin()->first;
    options.classOfFile[locked] = 10;
    encryptBackup(temp / "plain", temp / "encrypted", options);

    const ProcessResult result = runTool(temp / "encrypted", temp / "out", password);
    ASSERT_EQ(result.exitStatus, 0) << result.standardOutput;
    EXPECT_NE(result.standardOutput.find("Skipped: " + locked + " (needs the device key)\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(temp / "out" + "/" + locked));
    EXPECT_EQ(readFile(temp / "out" + "/" + std::next(files.begin())->first),
              std::next(files.begin())->second);
}

TEST(DecryptToolTest, BadManifestKeyOrManifestEndsWithAnErrorAndNoManifestCopy)
{
    TempFolder temp;
    writePlainBackup(temp / "plain", ManifestFormat::Database);
    EncryptionOptions options;
    options.password = password;
    const EncryptedManifest manifest = encryptBackup(temp / "plain", temp / "encrypted", options);
    const std::string encrypted = temp / "encrypted";
    const std::string output = temp / "out";

    writeEncryptedManifestPlist(encrypted, {manifest.keybag, manifest.manifestKey->substr(0, 43)});
    ProcessResult result = runTool(encrypted, output, password);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "Error: ManifestKey has 43 bytes; 44 are expected\n");

    writeEncryptedManifestPlist(encrypted, manifest);
    writeFile(encrypted + "/Manifest.db", std::string(4096, '\x42'));
    result = runTool(encrypted, output, password);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "Error: Manifest.db does not decrypt to a database\n");
    EXPECT_TRUE(fs::is_empty(output));

    writeFile(encrypted + "/Manifest.db", std::string(4095, '\x42'));
    result = runTool(encrypted, output, password);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.standardOutput.find("not a multiple of 16"), std::string::npos) << result.standardOutput;
    EXPECT_TRUE(fs::is_empty(output));
}

TEST(DecryptToolTest, AFullOutputDiskEndsTheRunWithAnErrorAndNoHalfFile)
{
    TempFolder temp;
    const auto files = writePlainBackup(temp / "plain", ManifestFormat::Mbdb);
    EncryptionOptions options;
    options.password = password;
    options.format = EncryptionFormat::Mbdb;
    encryptBackup(temp / "plain", temp / "encrypted", options);

    ProcessResult result;
    {
        const FileSizeLimit limit(100000);
        result = runTool(temp / "encrypted", temp / "out", password);
    }
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.standardOutput.find("Error: cannot write "), std::string::npos) << result.standardOutput;
    for (const std::string& name : outputNames(temp / "out")) {
        EXPECT_NE(name[0], '.') << "temporary file left: " << name;
        EXPECT_EQ(readFile(temp / "out" + "/" + name), files.at(name));
    }
}

TEST(DecryptToolTest, MissingArgumentsOrManifestGiveAnErrorLine)
{
    TempFolder temp;
    EXPECT_EQ(runProcessWithInput(builtProgram("tool"), {temp.path()}, "x\n").exitStatus, 1);
    const ProcessResult result = runTool(temp / "nothing", temp / "out", password);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "Error: Manifest.plist cannot be read\n");
}

} // namespace
} // namespace lumidex::fixtures
