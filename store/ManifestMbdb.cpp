// Reader of the binary Manifest.mbdb. All numbers are big-endian; a string is a 2-byte length
// and that many bytes, 0xFFFF meaning no string. Every length is checked against what is left
// of the file before it is used.
#include "platform/Files.h"
#include "platform/ResultCodes.h"
#include "store/Manifest.h"

#include <cstring>
#include <memory>
#include <new>

namespace lumidex {

namespace {

// Larger files cannot be a manifest (a full device's is tens of megabytes); they are refused
// like an allocation that fails.
constexpr std::uint64_t maximumMbdbSize = std::uint64_t {1} << 30;

constexpr std::size_t headerSize = 6; // "mbdb" and a 2-byte version

class RecordCursor
{
public:
    RecordCursor(const unsigned char* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    { }

    bool atEnd() const { return m_position >= m_size; }
    void seek(std::size_t position) { m_position = position; }

    bool skip(std::size_t count)
    {
        if (count > m_size - m_position) {
            return false;
        }
        m_position += count;
        return true;
    }

    bool readNumber(std::size_t width, std::uint64_t& value)
    {
        if (width > m_size - m_position) {
            return false;
        }
        value = 0;
        for (std::size_t index = 0; index < width; ++index) {
            value = value << 8 | m_data[m_position + index];
        }
        m_position += width;
        return true;
    }

    // A length-prefixed string; `text` views the file's bytes.
    bool readString(std::string_view& text)
    {
        std::uint64_t length = 0;
        if (!readNumber(2, length)) {
            return false;
        }
        if (length == 0xFFFF) {
            text = {};
            return true;
        }
        if (length > m_size - m_position) {
            return false;
        }
        text = std::string_view(reinterpret_cast<const char*>(m_data + m_position), length);
        m_position += length;
        return true;
    }

    bool skipString()
    {
        std::string_view ignored;
        return readString(ignored);
    }

private:
    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

// Reads one record. Returns false when the record runs past the end of the data.
bool readRecord(RecordCursor& cursor, std::string_view& domain, std::string_view& path, std::uint64_t& mode)
{
    if (!cursor.readString(domain) || !cursor.readString(path)) {
        return false;
    }
    // link target, data hash, encryption key
    if (!cursor.skipString() || !cursor.skipString() || !cursor.skipString()) {
        return false;
    }
    // inode 8, user 4, group 4, modified 4, accessed 4, created 4, size 8, protection class 1
    constexpr std::size_t fixedFieldsAfterMode = 8 + 4 + 4 + 4 + 4 + 4 + 8 + 1;
    std::uint64_t propertyCount = 0;
    if (!cursor.readNumber(2, mode) || !cursor.skip(fixedFieldsAfterMode) ||
        !cursor.readNumber(1, propertyCount)) {
        return false;
    }
    for (std::uint64_t property = 0; property < propertyCount; ++property) {
        if (!cursor.skipString() || !cursor.skipString()) {
            return false;
        }
    }
    return true;
}

} // namespace

std::int32_t readManifestMbdb(const std::string& path, std::vector<ManifestEntry>& entries, bool* damaged)
{
    if (path.empty()) {
        return result::Missing;
    }
    platform::InputFile file;
    if (file.open(path, platform::LinkPolicy::Refuse) != 0) {
        return result::MbdbOpenFailed;
    }
    if (file.size() > maximumMbdbSize) {
        return result::Missing;
    }
    const auto size = static_cast<std::size_t>(file.size());
    std::unique_ptr<unsigned char[]> data(new (std::nothrow) unsigned char[size == 0 ? 1 : size]);
    if (!data) {
        return result::Missing;
    }
    std::size_t bytesRead = 0;
    if (file.readFully(data.get(), size, bytesRead) != 0) {
        return result::MbdbOpenFailed;
    }
    if (bytesRead < 4 || std::memcmp(data.get(), "mbdb", 4) != 0) {
        return result::Missing;
    }

    RecordCursor cursor(data.get(), bytesRead);
    if (!cursor.skip(headerSize)) {
        if (damaged) {
            *damaged = true; // cut inside the version
        }
        return result::Success;
    }
    constexpr std::uint64_t fileTypeMask = 0xE000;
    constexpr std::uint64_t directoryType = 0x4000;
    while (!cursor.atEnd()) {
        std::string_view domain;
        std::string_view relativePath;
        std::uint64_t mode = 0;
        if (!readRecord(cursor, domain, relativePath, mode)) {
            if (damaged) {
                *damaged = true;
            }
            break;
        }
        if (domain.empty() || relativePath.empty() || (mode & fileTypeMask) == directoryType) {
            continue;
        }
        ManifestEntry entry;
        entry.domainPath.reserve(domain.size() + 1 + relativePath.size());
        entry.domainPath.append(domain).append(1, '-').append(relativePath);
        entry.fileId = sha1Hex(entry.domainPath);
        entries.push_back(std::move(entry));
    }
    return result::Success;
}

} // namespace lumidex
