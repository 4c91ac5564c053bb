// The stored files that a backup's manifest lists, with what decrypting each one needs: its
// hashed name, its wrapped key (4-byte little-endian class, then 40 bytes) and its recorded size.
// Read from the Files table of Manifest.db (archived MBFile records) or from Manifest.mbdb.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumidex::decrypt {

struct ManifestEntry
{
    std::string fileId;
    std::string encryptionKey;         // empty when the record has none
    std::optional<std::uint64_t> size; // nullopt when the record does not say
    std::string error;                 // a record that cannot be used, and why
    // Empty for a record marked as a regular file; otherwise how the manifest marks it ("flags 0",
    // "mode 0x0000"). Such a record is decrypted when it has a key and a stored file.
    std::string otherKind;
};

// Called for every record that may have stored contents, in manifest order; returning false stops
// the reading.
using EntryVisitor = std::function<bool(ManifestEntry)>;

// The MBFile of one archived "file" blob (a binary property list): EncryptionKey as data, or as a
// UID of an object whose NS.data is data or a UID of data; Size. Every UID is bounds-checked.
ManifestEntry parseArchivedFile(std::string_view blob);

// Reads the records of a Manifest.db: every regular file (flags 1), and every other record except
// a folder (flags 2) or a link (flags 4) without a key, which never has stored contents. Returns an
// error text when the file is not a database with a Files table, empty on success.
std::string readDatabaseEntries(const std::string& databasePath, const EntryVisitor& visit);

// Reads the records of a Manifest.mbdb as readDatabaseEntries does, by the type bits of their
// mode (regular file, folder, link), streaming it. Returns an error text when its header
// is wrong or a record is cut short, empty on success (the records before a cut are visited).
std::string readMbdbEntries(const std::string& mbdbPath, const EntryVisitor& visit);

// Whether a hashed name is 40 lowercase hex digits, the only names written to the output.
bool isFileId(std::string_view text);

} // namespace lumidex::decrypt
