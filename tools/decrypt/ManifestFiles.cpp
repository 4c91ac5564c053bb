#include "tools/decrypt/ManifestFiles.h"

#include "tools/decrypt/CheckedPropertyList.h"
#include "tools/decrypt/StoredFileDecryption.h"

#include <plist/plist.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace lumidex::decrypt {

namespace {

constexpr std::size_t maximumPlistSize = 64 << 20;
constexpr char sqliteMagic[] = "SQLite format 3";

// The whole of a small regular file, not following links; nullopt when it cannot be read or is
// bigger than `limit`.
std::optional<std::string> readSmallFile(const std::string& path, std::size_t limit)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return std::nullopt;
    }
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(::fdopen(descriptor, "rb"), std::fclose);
    struct stat status
    { };
    if (!file || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_size) > limit) {
        if (!file) {
            ::close(descriptor);
        }
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> dataItem(plist_t dictionary, const char* key)
{
    plist_t node = plist_dict_get_item(dictionary, key);
    if (!node || plist_get_node_type(node) != PLIST_DATA) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    const char* bytes = plist_get_data_ptr(node, &length);
    return std::string(bytes ? bytes : "", bytes ? length : 0);
}

std::uint32_t littleEndian(std::string_view bytes)
{
    std::uint32_t value = 0;
    for (int index = 3; index >= 0; --index) {
        value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(index)]);
    }
    return value;
}

// The key of Manifest.db: the ManifestKey's class, then its wrapped key. Sets `error` on failure.
std::optional<Key> manifestDatabaseKey(const std::optional<std::string>& manifestKey,
                                       const ClassKeys& classKeys, std::string& error)
{
    if (!manifestKey) {
        error = "Manifest.db is encrypted but Manifest.plist has no ManifestKey";
        return std::nullopt;
    }
    if (manifestKey->size() != 44) {
        error = "ManifestKey has " + std::to_string(manifestKey->size()) + " bytes; 44 are expected";
        return std::nullopt;
    }
    const std::uint32_t protectionClass = littleEndian(*manifestKey);
    const auto classKey = classKeys.keys.find(protectionClass);
    if (classKey == classKeys.keys.end()) {
        error = "no usable key for the ManifestKey's protection class " + std::to_string(protectionClass);
        return std::nullopt;
    }
    auto key = unwrapKey(classKey->second, std::string_view(*manifestKey).substr(4));
    if (!key) {
        error = "ManifestKey does not unwrap with its class key";
    }
    return key;
}

// Removes a PKCS#7 padding when what stays is a whole number of database pages; a database that
// was stored without padding keeps every byte.
std::string trimDatabasePadding(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return std::string("cannot open ") + path + ": " + std::strerror(errno);
    }
    unsigned char header[18] = {};
    unsigned char last[16] = {};
    struct stat status
    { };
    std::string error;
    if (::fstat(descriptor, &status) != 0 || status.st_size < 32 ||
        ::pread(descriptor, header, 18, 0) != 18 ||
        ::pread(descriptor, last, 16, status.st_size - 16) != 16) {
        error = "cannot read " + path;
    } else {
        const unsigned pageSize =
            (header[16] << 8 | header[17]) == 1 ? 65536u : (header[16] << 8 | header[17]);
        const unsigned char padding = last[15];
        bool valid = padding >= 1 && padding <= 16;
        for (int index = 16 - padding; valid && index < 16; ++index) {
            valid = last[index] == padding;
        }
        const auto trimmed = static_cast<std::uint64_t>(status.st_size) - (valid ? padding : 0);
        if (valid && pageSize >= 512 && trimmed % pageSize == 0 &&
            ::ftruncate(descriptor, static_cast<off_t>(trimmed)) != 0) {
            error = std::string("cannot write ") + path + ": " + std::strerror(errno);
        }
    }
    ::close(descriptor);
    return error;
}

} // namespace

ManifestPlist parseManifestPlist(std::string_view bytes)
{
    ManifestPlist result;
    const CheckedPropertyList parsed = parseCheckedPropertyList(bytes, PropertyListSyntax::BinaryOrXml);
    if (parsed.shapeRefused) {
        result.error = "Manifest.plist is malformed, nested too deep or too large once expanded";
        return result;
    }
    plist_t root = parsed.root.get();
    if (!root || plist_get_node_type(root) != PLIST_DICT) {
        result.error = "Manifest.plist is no property list";
        return result;
    }
    const auto keybag = dataItem(root, "BackupKeyBag");
    if (!keybag) {
        result.error = "Manifest.plist has no BackupKeyBag";
        return result;
    }
    result.keybag = *keybag;
    result.manifestKey = dataItem(root, "ManifestKey");
    return result;
}

ManifestPlist readManifestPlist(const std::string& backupFolder)
{
    const auto bytes = readSmallFile(backupFolder + "/Manifest.plist", maximumPlistSize);
    if (!bytes) {
        ManifestPlist result;
        result.error = "Manifest.plist cannot be read";
        return result;
    }
    return parseManifestPlist(*bytes);
}

bool startsAsDatabase(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    char header[sizeof sqliteMagic] = {};
    const bool read = ::read(descriptor, header, sizeof header) == static_cast<ssize_t>(sizeof header);
    ::close(descriptor);
    return read && std::memcmp(header, sqliteMagic, sizeof header) == 0;
}

std::string prepareManifestDatabase(const std::string& backupFolder, const std::string& outputFolder,
                                    const std::optional<std::string>& manifestKey, const ClassKeys& classKeys)
{
    const std::string source = backupFolder + "/Manifest.db";
    const std::string partial = outputFolder + "/.Manifest.db.part";
    const std::string target = outputFolder + "/Manifest.db";
    ::unlink(partial.c_str());
    std::string error;
    if (startsAsDatabase(source)) {
        error = copyPlainFile(source, partial).reason;
    } else {
        const auto key = manifestDatabaseKey(manifestKey, classKeys, error);
        if (!key) {
            return error;
        }
        // Every byte is decrypted first; whether the end is padding is judged by the pages.
        struct stat status
        { };
        if (::stat(source.c_str(), &status) != 0) {
            return "Manifest.db cannot be read";
        }
        const DecryptionResult decrypted =
            decryptStoredFile(source, *key, static_cast<std::uint64_t>(status.st_size), partial);
        if (decrypted.status != DecryptionStatus::Done) {
            return "Manifest.db cannot be decrypted: " + decrypted.reason;
        }
        if (!startsAsDatabase(partial)) {
            ::unlink(partial.c_str());
            return "Manifest.db does not decrypt to a database";
        }
        error = trimDatabasePadding(partial);
    }
    if (error.empty() && ::rename(partial.c_str(), target.c_str()) != 0) {
        error = "cannot write " + target + ": " + std::strerror(errno);
    }
    if (!error.empty()) {
        ::unlink(partial.c_str());
    }
    return error;
}

} // namespace lumidex::decrypt
