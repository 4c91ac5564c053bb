// Reading the regular files of a Manifest.mbdb, record by record from a buffered stream.
#include "tools/decrypt/ManifestEntries.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>

namespace lumidex::decrypt {

namespace {

// The type bits of a record's mode.
constexpr std::uint64_t regularFile = 0x8000;
constexpr std::uint64_t folder = 0x4000;
constexpr std::uint64_t link = 0xA000;

class MbdbStream
{
public:
    explicit MbdbStream(std::FILE* file)
        : m_file(file)
    { }

    bool atEnd()
    {
        const int next = std::fgetc(m_file);
        if (next == EOF) {
            return true;
        }
        std::ungetc(next, m_file);
        return false;
    }

    // A big-endian number of `width` bytes; false when the file ends first.
    bool number(int width, std::uint64_t& value)
    {
        unsigned char bytes[8];
        if (std::fread(bytes, 1, static_cast<std::size_t>(width), m_file) !=
            static_cast<std::size_t>(width)) {
            return false;
        }
        value = 0;
        for (int index = 0; index < width; ++index) {
            value = (value << 8) | bytes[index];
        }
        return true;
    }

    // A string: 2-byte length, 0xFFFF for none; at most 65534 bytes, so memory stays bounded.
    bool string(std::string& text)
    {
        std::uint64_t length = 0;
        if (!number(2, length)) {
            return false;
        }
        if (length == 0xFFFF) {
            text.clear();
            return true;
        }
        text.resize(length);
        return std::fread(text.data(), 1, length, m_file) == length;
    }

private:
    std::FILE* m_file;
};

std::string hashedName(const std::string& domain, const std::string& path)
{
    const std::string domainPath = domain + "-" + path;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(domainPath.data(), domainPath.size(), digest, &length, EVP_sha1(), nullptr);
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int index = 0; index < length; ++index) {
        hex += digits[digest[index] >> 4];
        hex += digits[digest[index] & 0x0F];
    }
    return hex;
}

} // namespace

std::string readMbdbEntries(const std::string& mbdbPath, const EntryVisitor& visit)
{
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(mbdbPath.c_str(), "rbe"), std::fclose);
    if (!file) {
        return "Manifest.mbdb cannot be opened";
    }
    MbdbStream stream(file.get());
    char header[6];
    if (std::fread(header, 1, 6, file.get()) != 6 || std::string_view(header, 4) != "mbdb") {
        return "Manifest.mbdb has no mbdb header";
    }
    while (!stream.atEnd()) {
        std::string domain;
        std::string path;
        std::string ignored;
        ManifestEntry entry;
        std::uint64_t mode = 0;
        std::uint64_t size = 0;
        std::uint64_t skipped = 0;
        std::uint64_t propertyCount = 0;
        bool whole = stream.string(domain) && stream.string(path) && stream.string(ignored) &&
            stream.string(ignored) && stream.string(entry.encryptionKey) && stream.number(2, mode) &&
            stream.number(8, skipped) && stream.number(4, skipped) && stream.number(4, skipped) &&
            stream.number(4, skipped) && stream.number(4, skipped) && stream.number(4, skipped) &&
            stream.number(8, size) && stream.number(1, skipped) && stream.number(1, propertyCount);
        for (std::uint64_t index = 0; whole && index < propertyCount; ++index) {
            whole = stream.string(ignored) && stream.string(ignored);
        }
        if (!whole) {
            return "Manifest.mbdb is cut short in a record";
        }
        const std::uint64_t type = mode & 0xF000;
        if (type != regularFile) {
            if ((type == folder || type == link) && entry.encryptionKey.empty()) {
                continue;
            }
            char kind[16];
            std::snprintf(kind, sizeof kind, "mode 0x%04x", static_cast<unsigned>(mode));
            entry.otherKind = kind;
        }
        entry.fileId = hashedName(domain, path);
        entry.size = size;
        if (!visit(std::move(entry))) {
            break;
        }
    }
    return {};
}

} // namespace lumidex::decrypt
