// The parsers of the decryption program fed with thousands of damaged variants of real-shaped
// input (flipped bytes, cuts, absurd lengths). Run under the sanitizer build they show any read
// past a buffer; here they check that every variant ends in a result, not a crash.
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/BackupEncryptor.h"
#include "tests/fixtures/TempFolder.h"
#include "tools/decrypt/Keybag.h"
#include "tools/decrypt/ManifestEntries.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>

namespace lumidex::decrypt {
namespace {

using namespace lumidex::fixtures;

std::string mutated(const std::string& bytes, std::mt19937& random)
{
    std::string copy = bytes;
    switch (random() % 3) {
    case 0:
        for (int flips = 1 + static_cast<int>(random() % 4); flips > 0 && !copy.empty(); --flips) {
            copy[random() % copy.size()] = static_cast<char>(random());
        }
        break;
    case 1:
        copy.resize(random() % (copy.size() + 1));
        break;
    default:
        if (copy.size() >= 4) {
            const std::size_t at = random() % (copy.size() - 3);
            for (int index = 0; index < 4; ++index) {
                copy[at + static_cast<std::size_t>(index)] = '\xFF';
            }
        }
    }
    return copy;
}

std::string firstFileBlob(const std::string& manifestPath)
{
    sqlite3* database = nullptr;
    sqlite3_open(manifestPath.c_str(), &database);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(database, "SELECT file FROM Files WHERE flags = 1", -1, &statement, nullptr);
    std::string blob;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        blob.assign(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                    static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return blob;
}

class ParserMutationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const ManifestFormat format : {ManifestFormat::Database, ManifestFormat::Mbdb}) {
            const std::string name = format == ManifestFormat::Database ? "db" : "mbdb";
            BackupBuilder builder(m_temp / ("plain-" + name), format);
            builder.addFile("HomeDomain", "Library/SMS/sms.db", "0123456789");
            builder.addFile("CameraRollDomain", "Media/DCIM/IMG_0001.JPG", std::string(100, 'j'));
            builder.addDirectory("HomeDomain", "Library");
            builder.write();
            EncryptionOptions options;
            options.format =
                format == ManifestFormat::Database ? EncryptionFormat::PlainDatabase : EncryptionFormat::Mbdb;
            m_keybag = encryptBackup(m_temp / ("plain-" + name), m_temp / name, options).keybag;
        }
    }

    TempFolder m_temp;
    std::string m_keybag;
    std::mt19937 m_random {20261213};
};

TEST_F(ParserMutationTest, DamagedKeybagsParseOrFailCleanly)
{
    ASSERT_TRUE(parseKeybag(m_keybag).keybag);
    for (int round = 0; round < 5000; ++round) {
        const KeybagResult parsed = parseKeybag(mutated(m_keybag, m_random));
        EXPECT_NE(parsed.keybag.has_value(), !parsed.error.empty());
        if (parsed.keybag) {
            EXPECT_LE(parsed.keybag->sha1Iterations, maximumSha1Iterations);
        }
    }
}

TEST_F(ParserMutationTest, DamagedArchivedFilesParseOrFailCleanly)
{
    const std::string blob = firstFileBlob(m_temp / "db/Manifest.db");
    const ManifestEntry entry = parseArchivedFile(blob);
    ASSERT_EQ(entry.encryptionKey.size(), 44u) << entry.error;
    ASSERT_TRUE(entry.size);
    for (int round = 0; round < 5000; ++round) {
        const std::string damaged = mutated(blob, m_random);
        EXPECT_LE(parseArchivedFile(damaged).encryptionKey.size(), damaged.size());
    }
}

TEST_F(ParserMutationTest, DamagedMbdbManifestsReadOrFailCleanly)
{
    const std::string mbdb = readFile(m_temp / "mbdb/Manifest.mbdb");
    const std::string path = m_temp / "damaged.mbdb";
    int files = 0;
    EXPECT_EQ(readMbdbEntries(m_temp / "mbdb/Manifest.mbdb",
                              [&files](ManifestEntry entry) {
                                  files += entry.encryptionKey.size() == 44 ? 1 : 0;
                                  return true;
                              }),
              "");
    EXPECT_EQ(files, 2);
    for (int round = 0; round < 1000; ++round) {
        writeFile(path, mutated(mbdb, m_random));
        readMbdbEntries(path, [](ManifestEntry entry) { return isFileId(entry.fileId); });
    }
}

} // namespace
} // namespace lumidex::decrypt
