// The bounded walk over a TIFF header and its first directory (12-byte entries: tag, type,
// count, value or offset), enough to rewrite one inline SHORT value in place.
#include "media/ExifBlock.h"

#include <cstdint>

namespace lumidex::media {

namespace {

constexpr std::uint16_t orientationTag = 0x0112;
constexpr std::uint16_t shortType = 3;
constexpr std::size_t tiffHeaderLength = 8;
constexpr std::size_t entryLength = 12;

const std::string_view exifPrefix("Exif\0\0", 6);

bool startsTiff(std::string_view bytes)
{
    return bytes.substr(0, 4) == std::string_view("II*\0", 4) ||
        bytes.substr(0, 4) == std::string_view("MM\0*", 4);
}

// Reads and writes numbers in the byte order of one TIFF structure; callers check the offsets.
class TiffBytes
{
public:
    explicit TiffBytes(std::string& bytes)
        : m_bytes(bytes)
        , m_littleEndian(bytes[0] == 'I')
    { }

    std::uint32_t read(std::size_t offset, std::size_t length) const
    {
        std::uint32_t value = 0;
        for (std::size_t index = 0; index < length; ++index) {
            const std::size_t at = m_littleEndian ? offset + length - 1 - index : offset + index;
            value = value << 8 | static_cast<std::uint8_t>(m_bytes[at]);
        }
        return value;
    }

    void write16(std::size_t offset, std::uint16_t value)
    {
        const char high = static_cast<char>(value >> 8);
        const char low = static_cast<char>(value & 0xFF);
        m_bytes[offset] = m_littleEndian ? low : high;
        m_bytes[offset + 1] = m_littleEndian ? high : low;
    }

private:
    std::string& m_bytes;
    bool m_littleEndian;
};

} // namespace

std::optional<std::string_view> tiffOfHeifExif(std::string_view item)
{
    if (item.size() < 4) {
        return std::nullopt;
    }
    const std::uint32_t skip = static_cast<std::uint32_t>(static_cast<std::uint8_t>(item[0])) << 24 |
        static_cast<std::uint32_t>(static_cast<std::uint8_t>(item[1])) << 16 |
        static_cast<std::uint32_t>(static_cast<std::uint8_t>(item[2])) << 8 |
        static_cast<std::uint8_t>(item[3]);
    if (skip > item.size() - 4) {
        return std::nullopt;
    }
    std::string_view tiff = item.substr(4 + skip);
    if (tiff.substr(0, exifPrefix.size()) == exifPrefix) {
        tiff.remove_prefix(exifPrefix.size());
    }
    if (tiff.size() < tiffHeaderLength || !startsTiff(tiff)) {
        return std::nullopt;
    }
    return tiff;
}

bool setOrientationUpright(std::string& tiff)
{
    if (tiff.size() < tiffHeaderLength || !startsTiff(tiff)) {
        return false;
    }
    TiffBytes bytes(tiff);
    const std::size_t directory = bytes.read(4, 4);
    if (directory < tiffHeaderLength || directory > tiff.size() - 2) {
        return false;
    }
    const std::size_t entries = bytes.read(directory, 2);
    const std::size_t firstEntry = directory + 2;
    if (entries > (tiff.size() - firstEntry) / entryLength) {
        return false;
    }
    for (std::size_t index = 0; index < entries; ++index) {
        const std::size_t entry = firstEntry + index * entryLength;
        if (bytes.read(entry, 2) == orientationTag && bytes.read(entry + 2, 2) == shortType &&
            bytes.read(entry + 4, 4) >= 1) {
            // A SHORT value of one fits the entry itself, at the start of its value field.
            bytes.write16(entry + 8, 1);
        }
    }
    return true;
}

std::optional<std::string> uprightExifPayload(std::string_view heifExifItem)
{
    const std::optional<std::string_view> found = tiffOfHeifExif(heifExifItem);
    if (!found || exifPrefix.size() + found->size() > largestApp1Payload) {
        return std::nullopt;
    }
    std::string tiff(*found);
    if (!setOrientationUpright(tiff)) {
        return std::nullopt;
    }
    return std::string(exifPrefix) + tiff;
}

} // namespace lumidex::media
