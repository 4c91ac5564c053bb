// The decryption program run as the store runs it: a child with the backup and output folders as
// two arguments and the password on its standard input. Encrypted twins of plain fixture backups
// must decrypt to byte-identical stored files; bad passwords, damaged keybags, manifests and
// stored files must end in a clear line, never in a file reported as decrypted when it is not.
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/BackupEncryptor.h"
#include "tests/fixtures/FileSizeLimit.h"
#include "tests/fixtures/HostilePropertyLists.h"
#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <stdexcept>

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

// The last line the program printed.
std::string lastLine(const std::string& output)
{
    const std::size_t end = output.ends_with('\n') ? output.size() - 1 : output.size();
    const std::size_t start = output.rfind('\n', end == 0 ? 0 : end - 1);
    return output.substr(start == std::string::npos ? 0 : start + 1,
                         end - (start == std::string::npos ? 0 : start + 1));
}

// Runs SQL on a plain Manifest.db, binding `blob` to the first parameter when given.
void changeManifestDatabase(const std::string& path, const std::string& sql,
                            const std::string* blob = nullptr)
{
    sqlite3* database = nullptr;
    sqlite3_stmt* statement = nullptr;
    const bool done = sqlite3_open(path.c_str(), &database) == SQLITE_OK &&
        sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        (!blob ||
         sqlite3_bind_blob(statement, 1, blob->data(), static_cast<int>(blob->size()), SQLITE_TRANSIENT) ==
             SQLITE_OK) &&
        sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    sqlite3_close(database);
    if (!done) {
        throw std::runtime_error("cannot change " + path + ": " + sql);
    }
}

// Sets the mode of the Manifest.mbdb record of `relativePath`.
void setMbdbMode(const std::string& mbdbPath, const std::string& relativePath, std::uint16_t mode)
{
    std::string bytes = readFile(mbdbPath);
    std::size_t at = 6;
    const auto number = [&bytes](std::size_t offset) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes.at(offset)) << 8 |
                                        static_cast<unsigned char>(bytes.at(offset + 1)));
    };
    // Passes over one string and returns it (empty for none).
    const auto string = [&] {
        const std::size_t length = number(at);
        at += 2;
        if (length == 0xFFFF) {
            return std::string();
        }
        at += length;
        return bytes.substr(at - length, length);
    };
    while (at < bytes.size()) {
        string();
        const std::string path = string();
        string();
        string();
        string();
        if (path == relativePath) {
            bytes[at] = static_cast<char>(mode >> 8);
            bytes[at + 1] = static_cast<char>(mode & 0xFF);
            writeFile(mbdbPath, bytes);
            return;
        }
        // Mode, inode, user, group, three times, size and protection class; then the properties.
        at += 2 + 8 + 5 * 4 + 8 + 1;
        const auto properties = static_cast<unsigned char>(bytes.at(at++));
        for (unsigned index = 0; index < properties * 2u; ++index) {
            string();
        }
    }
    throw std::runtime_error("no record of " + relativePath);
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

// libplist builds its tree by recursion and copies a shared object once for every reference:
// 100,000 nested arrays overflowed the program's stack, and a few hundred bytes of arrays that
// each hold the next twice grew it past 4 GB. Such lists are refused unparsed, as Manifest.plist
// (the run ends with an error) and as one file's record (that file fails, the others decrypt).
TEST(DecryptToolTest, PropertyListsNestedTooDeepOrExpandingTooFarAreRefusedUnparsed)
{
    TempFolder temp;
    const auto files = writePlainBackup(temp / "plain", ManifestFormat::Database);
    EncryptionOptions options;
    options.password = password;
    options.format = EncryptionFormat::PlainDatabase;
    const EncryptedManifest manifest = encryptBackup(temp / "plain", temp / "encrypted", options);
    const std::string encrypted = temp / "encrypted";
    const std::string victim = files.begin()->first;

    std::string nestedXml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int level = 0; level < 100'000; ++level) {
        nestedXml += "<array>";
    }
    struct Case
    {
        const char* name;
        std::string bytes;
        bool asRecord; // records are binary lists only
    };
    const Case cases[] = {
        {"100,000 nested arrays", nestedArrays(100'000), true},
        // 2^22 nodes once expanded: far beyond the limit, yet few enough that a program without
        // the check would not take the test machine's memory.
        {"22 arrays each holding the next twice", doublingArrays(22), true},
        {"100,000 nested XML arrays", nestedXml, false},
    };
    const std::string refused = "malformed, nested too deep or too large once expanded";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(encrypted + "/Manifest.plist", c.bytes);
        ProcessResult result = runTool(encrypted, temp / "out", password);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput, "Error: Manifest.plist is " + refused + "\n");
        writeEncryptedManifestPlist(encrypted, manifest);
        if (!c.asRecord) {
            continue;
        }
        changeManifestDatabase(encrypted + "/Manifest.db",
                               "UPDATE Files SET file = ? WHERE fileID = '" + victim + "'", &c.bytes);
        result = runTool(encrypted, temp / "out", password);
        EXPECT_EQ(result.exitStatus, 0) << result.standardOutput;
        EXPECT_NE(result.standardOutput.find("Failed: " + victim + " (its record is " + refused + ")\n"),
                  std::string::npos)
            << result.standardOutput;
        for (const auto& [fileId, contents] : files) {
            if (fileId != victim) {
                EXPECT_EQ(readFile(temp / "out" + "/" + fileId), contents) << fileId;
            }
        }
    }
}

// A record whose kind is none of file, folder and link (flags 0 in Manifest.db, no type bits in
// the mode of Manifest.mbdb) is still decrypted when it has a key and a stored file; one that
// lacks them is named with what it lacks, and the closing line counts it.
TEST(DecryptToolTest, RecordsOfNoKnownKindAreDecryptedOrNamedAndCounted)
{
    for (const EncryptionFormat format : {EncryptionFormat::PlainDatabase, EncryptionFormat::Mbdb}) {
        const bool database = format == EncryptionFormat::PlainDatabase;
        SCOPED_TRACE(database ? "Manifest.db" : "Manifest.mbdb");
        TempFolder temp;
        const auto files = writePlainBackup(temp / "plain", plainFormatOf(format));
        EncryptionOptions options;
        options.password = password;
        options.format = format;
        encryptBackup(temp / "plain", temp / "encrypted", options);
        const std::string encrypted = temp / "encrypted";
        const auto named = [&files](std::size_t size) {
            return std::find_if(files.begin(), files.end(),
                                [size](const auto& file) { return file.second.size() == size; })
                ->first;
        };
        const std::string unmarked = named(300);
        const std::string unmarkedMissing = named(16);
        const std::string noRecord(40, '7');
        std::vector<std::string> skipped;
        if (database) {
            fs::remove(encrypted + "/" + unmarkedMissing.substr(0, 2) + "/" + unmarkedMissing);
            changeManifestDatabase(encrypted + "/Manifest.db",
                                   "UPDATE Files SET flags = 0 WHERE fileID IN ('" + unmarked + "', '" +
                                       unmarkedMissing + "')");
            // Rows of this kind were seen with no domain, path or record at all.
            changeManifestDatabase(encrypted + "/Manifest.db",
                                   "INSERT INTO Files (fileID, domain, relativePath, flags, file) VALUES ('" +
                                       noRecord + "', NULL, NULL, 16, NULL)");
            skipped = {"Skipped: " + unmarkedMissing + " (flags 0 and no stored file)",
                       "Skipped: " + noRecord + " (flags 16; its record is no binary property list)"};
        } else {
            fs::remove(encrypted + "/" + unmarkedMissing);
            setMbdbMode(encrypted + "/Manifest.mbdb", "Library/SMS/sms.db", 0x01A4);
            setMbdbMode(encrypted + "/Manifest.mbdb", "Media/DCIM/IMG_0001.JPG", 0x01A4);
            std::string mbdb = readFile(encrypted + "/Manifest.mbdb");
            MbdbRecord unmarkedRecord;
            unmarkedRecord.domain = "HomeDomain";
            unmarkedRecord.path = "Library/unmarked";
            unmarkedRecord.mode = 0;
            appendMbdbRecord(mbdb, unmarkedRecord);
            writeFile(encrypted + "/Manifest.mbdb", mbdb);
            skipped = {"Skipped: " + unmarkedMissing + " (mode 0x01a4 and no stored file)",
                       "Skipped: " + storedFileId("HomeDomain", "Library/unmarked") +
                           " (mode 0x0000 and no key)"};
        }

        const ProcessResult result = runTool(encrypted, temp / "out", password);
        ASSERT_EQ(result.exitStatus, 0) << result.standardOutput;
        EXPECT_EQ(readFile(temp / "out" + "/" + unmarked), files.at(unmarked));
        for (const std::string& line : skipped) {
            EXPECT_NE(result.standardOutput.find(line + "\n"), std::string::npos) << line << "\n"
                                                                                  << result.standardOutput;
        }
        EXPECT_EQ(lastLine(result.standardOutput),
                  "Decrypted: " + std::to_string(files.size() - 1) + ", skipped: 2, failed: 0");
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
