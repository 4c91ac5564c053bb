// fuzz-seeds OUT_DIR: writes the seed corpus of every fuzz target into OUT_DIR/<target>/, made
// by the fixture builders (real iOS schemas, synthetic people): the files of the two sample
// backups, plus small hand-made manifests, Info.plist variants and media headers. Nothing of it
// is committed; the fuzz script makes it afresh.
#include "store/Manifest.h"
#include "store/WellKnownDatabases.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/BackupEncryptor.h"
#include "tests/fixtures/DeletedRows.h"
#include "tests/fixtures/InfoPlistWriter.h"
#include "tests/fixtures/ManifestWriters.h"
#include "tests/fixtures/MessagesDatabase.h"
#include "tests/fixtures/NotesDatabases.h"
#include "tests/fixtures/RealMedia.h"
#include "tests/fixtures/SampleMedia.h"
#include "tests/fixtures/TempFolder.h"
#include "tools/fuzz/SampleBackups.h"

#include <sqlite3.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using namespace lumidex;

class Seeds
{
public:
    explicit Seeds(std::string root)
        : m_root(std::move(root))
    { }

    void add(const std::string& target, const std::string& name, const std::string& bytes)
    {
        fixtures::writeFile(m_root + "/" + target + "/" + name, bytes);
    }

    // Copies a file of a backup; one that the backup does not have is left out.
    void copy(const std::string& target, const std::string& name, const std::string& path)
    {
        if (std::filesystem::is_regular_file(path)) {
            add(target, name, fixtures::readFile(path));
        }
    }

private:
    std::string m_root;
};

void addBackupSeeds(Seeds& seeds, const fuzz::SampleBackup& backup)
{
    const std::string tag = backup.manifestDatabase ? "current" : "older";
    const StoredFiles files {backup.folder, false, backup.manifestDatabase};
    seeds.copy("info_plist", tag, backup.folder + "/Info.plist");
    seeds.copy(backup.manifestDatabase ? "manifest_db" : "mbdb", tag,
               backup.folder + (backup.manifestDatabase ? "/Manifest.db" : "/Manifest.mbdb"));
    seeds.copy("messages", tag, wellKnownDatabasePath(files, WellKnownDatabase::Messages));
    seeds.copy("address_book", tag, wellKnownDatabasePath(files, WellKnownDatabase::Contacts));
    seeds.copy("call_history", tag, callHistoryDatabasePath(files));
    seeds.copy("notes", tag, wellKnownDatabasePath(files, WellKnownDatabase::Notes));
    seeds.copy("note_store", tag, wellKnownDatabasePath(files, WellKnownDatabase::NoteStore));
    seeds.copy("photo_library", tag, wellKnownDatabasePath(files, WellKnownDatabase::PhotoLibrary));
    LoadedManifest manifest;
    loadManifestFromFolder(backup.folder, manifest);
    if (const std::string chats = findWhatsAppChatDatabase(manifest.entries, files); !chats.empty()) {
        seeds.copy("whatsapp", tag, chats);
    }
}

// The first archived record of a regular file in a plain Manifest.db.
std::string firstFileRecord(const std::string& manifestPath)
{
    sqlite3* database = nullptr;
    sqlite3_stmt* statement = nullptr;
    std::string record;
    if (sqlite3_open_v2(manifestPath.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(database, "SELECT file FROM Files WHERE flags = 1", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        record.assign(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                      static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return record;
}

// What the decryption program reads before any key is known, each behind the byte that selects
// its reader: Manifest.plist of an encrypted backup (binary, and an XML one), and the archived
// record of a file with its wrapped key.
void addDecryptionListSeeds(Seeds& seeds, const std::string& scratch)
{
    using namespace fixtures;
    const std::string plain = scratch + "/plain-for-decryption";
    const std::string encrypted = scratch + "/encrypted-for-decryption";
    BackupBuilder builder(plain, ManifestFormat::Database);
    builder.addFile("HomeDomain", "Library/SMS/sms.db", "0123456789");
    builder.write();
    EncryptionOptions options;
    options.format = EncryptionFormat::PlainDatabase;
    encryptBackup(plain, encrypted, options);
    seeds.add("decrypt_plists", "manifest_plist",
              std::string(1, '\0') + readFile(encrypted + "/Manifest.plist"));
    seeds.add("decrypt_plists", "manifest_plist_xml", std::string(1, '\0') + manifestPlist(true, false));
    seeds.add("decrypt_plists", "file_record", "\x01" + firstFileRecord(encrypted + "/Manifest.db"));
}

// The database's bytes behind the carver target's byte that says the log follows, and the four
// that say where: `mode` also selects small limits (2) or a stop (4).
std::string withLog(char mode, const std::string& database, const std::string& log)
{
    const auto length = static_cast<std::uint32_t>(database.size());
    const std::string lengthBytes {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                                   static_cast<char>(length >> 8), static_cast<char>(length)};
    return std::string(1, mode) + lengthBytes + database + log;
}

void runSql(sqlite3* database, const std::string& sql)
{
    if (sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw std::runtime_error(std::string("seed database: ") + sqlite3_errmsg(database));
    }
}

// A log of three generations, each with a transaction that spilled into it and was rolled back,
// copied while SQLite holds it; and free-list leaves whose pointers all lead to one cell and
// whose cells share one overflow chain.
void addCarvingSeeds(Seeds& seeds, const std::string& scratch)
{
    const std::string logged = scratch + "/generations.db";
    sqlite3* database = nullptr;
    if (sqlite3_open(logged.c_str(), &database) != SQLITE_OK) {
        sqlite3_close(database);
        throw std::runtime_error("cannot write " + logged);
    }
    try {
        runSql(database,
               "PRAGMA secure_delete=OFF; PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
               "PRAGMA cache_size=8; CREATE TABLE note (id INTEGER PRIMARY KEY, title TEXT, "
               "created REAL, flag INTEGER);");
        const std::string rows =
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) ";
        for (int generation = 0; generation < 3; ++generation) {
            const std::string from = std::to_string(1000 * generation);
            runSql(database,
                   "INSERT INTO note " + rows + "SELECT " + from +
                       " + i, 'note ' || i || printf('%.*c', 200, 'x'), 700000000.5 + i, 1 FROM n;");
            runSql(database, "DELETE FROM note WHERE id % 7 = 0;");
            runSql(database,
                   "BEGIN; INSERT INTO note " + rows + "SELECT 900000 + " + from +
                       " + i, 'gone ' || i || printf('%.*c', 300, 'y'), 1.5, 0 FROM n; ROLLBACK;");
            runSql(database, "PRAGMA wal_checkpoint(PASSIVE);");
        }
        runSql(database, "UPDATE note SET flag = 2 WHERE id = 1;");
        seeds.add("sqlite_pages", "generations",
                  withLog('\x01', fixtures::readFile(logged), fixtures::readFile(logged + "-wal")));
    } catch (...) {
        sqlite3_close(database);
        throw;
    }
    sqlite3_close(database);

    const std::string shared = scratch + "/shared.db";
    fixtures::MessagesDatabase sms;
    sms.handles = {{1, std::string("+15550001"), "SMS"}};
    for (std::int64_t rowId = 1; rowId <= 40; ++rowId) {
        sms.messages.push_back({rowId,
                                "long " + std::to_string(rowId) + std::string(6000, '.'),
                                std::int64_t {1},
                                std::int64_t {700000000 + rowId},
                                std::int64_t {rowId % 2},
                                {1},
                                fixtures::sqlNull});
    }
    fixtures::writeMessagesDatabase(shared, sms);
    fixtures::changeDatabase(shared, "DELETE FROM message WHERE ROWID <= 30;", false);
    std::string bytes = fixtures::readFile(shared);
    const auto big32 = [&bytes](std::size_t at) {
        return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
            (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
            (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
            static_cast<unsigned char>(bytes[at + 3]);
    };
    const std::size_t pageSize =
        (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    const std::size_t trunk = (big32(32) - 1) * pageSize;
    std::size_t first = 0;
    for (std::uint32_t index = 0; trunk != 0 && index < big32(trunk + 4); ++index) {
        const std::size_t leaf = (big32(trunk + 8 + 4 * index) - 1) * pageSize;
        if (leaf + pageSize > bytes.size() || bytes[leaf] != 0x0D) {
            continue;
        }
        if (first == 0) {
            first = leaf;
            const std::size_t cells = (static_cast<unsigned char>(bytes[leaf + 3]) << 8) |
                static_cast<unsigned char>(bytes[leaf + 4]);
            for (std::size_t cell = 1; cell < cells; ++cell) {
                bytes.replace(leaf + 8 + 2 * cell, 2, bytes.substr(leaf + 8, 2));
            }
        } else {
            bytes.replace(leaf, pageSize, bytes.substr(first, pageSize));
        }
    }
    seeds.add("sqlite_pages", "shared-cells", withLog('\x01', bytes, ""));
    seeds.add("sqlite_pages", "shared-cells-limited", withLog('\x03', bytes, ""));
    seeds.add("sqlite_pages", "shared-cells-stopped", withLog('\x0D', bytes, ""));
}

void addHandMadeSeeds(Seeds& seeds, const std::string& scratch)
{
    using namespace fixtures;
    MbdbRecord photo;
    photo.domain = "CameraRollDomain";
    photo.path = "Media/DCIM/100APPLE/IMG_0001.JPG";
    photo.dataHash = std::string(20, 'h');
    photo.size = 2048;
    photo.properties = {{"com.apple.assetsd.UUID", "0F1E2D3C"}, {"com.apple.assetsd.dbRebuildUuid", ""}};
    MbdbRecord link;
    link.domain = "HomeDomain";
    link.path = "Library/Caches/Current";
    link.linkTarget = "Library/Caches/Snapshots";
    link.mode = modeSymbolicLink;
    MbdbRecord folder;
    folder.domain = "MediaDomain";
    folder.path = "Library/SMS/Attachments";
    folder.mode = modeDirectory;
    MbdbRecord noPath;
    noPath.domain = "HomeDomain";
    seeds.add("mbdb", "records", mbdbBytes({photo, link, folder, noPath}));
    seeds.add("mbdb", "empty", mbdbBytes({}));

    seeds.add("typedstream", "short", typedStreamArchive("See you at 8 👍"));
    seeds.add("typedstream", "two-byte-count", typedStreamArchive(std::string(300, 'a')));
    seeds.add("typedstream", "mutable", typedStreamArchive("mutable", true));
    seeds.add("info_plist", "defaults", infoPlistText({}));
    InfoPlistFields marked;
    marked.displayName = "Tom &amp; Jerry&apos;s &lt;iPhone&gt; \xC3\xA9";
    marked.lastBackupDate = "2099-12-31T23:59:59Z";
    seeds.add("info_plist", "entities", infoPlistText(marked));

    for (const char* type : {"mpeg", "mp4", "rmvb", "wmv", "avi",  "3gp",  "mp3", "mid", "wav",  "mov", "gif",
                             "bmp",  "jpg", "png",  "ico", "heic", "avif", "m4a", "caf", "opus", "amr"}) {
        seeds.add("file_type", type, sampleOfType(type).substr(0, 600));
    }
    // HEIF pictures with and without a thumbnail, turned, with Exif, and an AVIF.
    PictureOptions picture;
    picture.width = 96;
    picture.height = 64;
    seeds.add("heif", "plain", makeHeic(picture));
    picture.withThumbnail = true;
    picture.withExif = true;
    picture.rotation = 90;
    seeds.add("heif", "thumbnail-exif-turned", makeHeic(picture));
    seeds.add("heif", "avif", makeAvif(picture));
    seeds.add("heif", "cycle", heicWithReferenceCycle());

    const std::string manifest = scratch + "/Manifest.db";
    writeManifestDatabase(manifest,
                          {{"3d0d7e5fb2ce288813306e4d4636395e047a3d28", "HomeDomain", "Library/SMS/sms.db"},
                           {std::nullopt, "CameraRollDomain", "Media/DCIM/100APPLE/IMG_0002.PNG"},
                           {"0123456789abcdef0123456789abcdef01234567", std::nullopt, std::nullopt},
                           {"fedcba9876543210fedcba9876543210fedcba98", "MediaDomain", "Library/SMS",
                            ManifestFlags::Directory}});
    seeds.copy("manifest_db", "rows", manifest);

    // Note stores of the iOS 9 and 15 layouts with full bodies, locked and deleted notes, and
    // the bodies alone, compressed and inflated.
    const std::string text = "Shopping\nMilk & eggs\n\n\xF0\x9F\x98\x80 caf\xC3\xA9";
    const std::pair<NoteStoreLayout, const char*> layouts[] = {{NoteStoreLayout::Ios9, "ios9"},
                                                               {NoteStoreLayout::Ios15, "ios15"}};
    for (const auto& [layout, name] : layouts) {
        const std::string store = scratch + "/NoteStore-" + name + ".sqlite";
        writeLayoutNoteStore(
            store, layout,
            {{.title = "Shopping", .snippet = "Milk", .creationDate = 600000000, .data = noteBodyBlob(text)},
             {.title = "Bank", .creationDate = 600000001, .data = noteBodyBlob("x"), .passwordProtected = 1},
             {.title = "Old", .creationDate = 1, .markedForDeletion = 1, .inTrash = true}});
        seeds.copy("note_store", name, store);
    }
    // Databases that keep deleted rows on free-list pages, in free blocks and in the log; the
    // log follows its database behind the byte that says so and the four that say where.
    MessagesDatabase sms;
    sms.handles = {{1, std::string("+15550001"), "SMS"}};
    for (std::int64_t rowId = 1; rowId <= 60; ++rowId) {
        sms.messages.push_back({rowId,
                                "message " + std::to_string(rowId) + std::string(100, '.'),
                                std::int64_t {1},
                                std::int64_t {700000000 + rowId},
                                std::int64_t {rowId % 2},
                                {1},
                                sqlNull});
    }
    const std::string freed = scratch + "/freed.db";
    writeMessagesDatabase(freed, sms);
    changeDatabase(freed, "DELETE FROM message WHERE ROWID <= 40 OR ROWID = 50;", false);
    seeds.copy("sqlite_pages", "freed", freed);
    const std::string logged = scratch + "/logged.db";
    writeMessagesDatabase(logged, sms);
    changeInLog(logged, "", "DELETE FROM message WHERE ROWID IN (3, 30);");
    seeds.add("sqlite_pages", "logged", withLog('\x01', readFile(logged), readFile(logged + "-wal")));

    seeds.add("note_body", "gzip", noteBodyData(text));
    seeds.add("note_body", "zlib", gzipped(noteDocument(text), true));
    seeds.add("note_body", "document", noteDocument(text));

    // A keybag of the iOS 10.2 and later form with one class, behind the byte that selects the
    // keybag parser.
    std::string keybag;
    appendKeybagRecord(keybag, "VERS", keybagNumber(4));
    appendKeybagRecord(keybag, "TYPE", keybagNumber(1));
    appendKeybagRecord(keybag, "UUID", std::string(16, 'u'));
    appendKeybagRecord(keybag, "WRAP", keybagNumber(1));
    appendKeybagRecord(keybag, "SALT", std::string(20, 's'));
    appendKeybagRecord(keybag, "ITER", keybagNumber(10));
    appendKeybagRecord(keybag, "DPWT", keybagNumber(1));
    appendKeybagRecord(keybag, "DPIC", keybagNumber(10));
    appendKeybagRecord(keybag, "DPSL", std::string(20, 'd'));
    appendKeybagRecord(keybag, "UUID", std::string(16, 'c'));
    appendKeybagRecord(keybag, "CLAS", keybagNumber(3));
    appendKeybagRecord(keybag, "WRAP", keybagNumber(2));
    appendKeybagRecord(keybag, "KTYP", keybagNumber(0));
    appendKeybagRecord(keybag, "WPKY", std::string(40, 'k'));
    seeds.add("keybag", "keybag", std::string(1, '\0') + keybag);

    addDecryptionListSeeds(seeds, scratch);
    addCarvingSeeds(seeds, scratch);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: fuzz-seeds OUT_DIR\n", stderr);
        return 2;
    }
    try {
        Seeds seeds(argv[1]);
        fixtures::TempFolder scratch;
        for (const fuzz::SampleBackup& backup : fuzz::writeSampleBackups(scratch.path())) {
            addBackupSeeds(seeds, backup);
        }
        addHandMadeSeeds(seeds, scratch.path());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fuzz-seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
