// Each rule asks for more than a magic number where the format allows it (a valid JPEG marker
// and segment length, a TIFF directory offset, a second ADTS frame where the header holds one),
// since a file wrongly typed would be listed, previewed and recovered as a photo or sound.
#include "store/CurrentFileTypes.h"

#include <array>
#include <optional>

namespace lumidex {

namespace {

using namespace std::string_view_literals;

struct BrandType
{
    std::string_view brand;
    std::string_view type;
};

// HEIF pictures by brand: the specific brands first, the generic image brands last.
constexpr std::array heifBrands = {
    BrandType {"heic", "heic"}, BrandType {"heix", "heic"}, BrandType {"heim", "heic"},
    BrandType {"heis", "heic"}, BrandType {"hevc", "heic"}, BrandType {"hevx", "heic"},
    BrandType {"avif", "avif"}, BrandType {"avis", "avif"}, BrandType {"mif1", "heif"},
    BrandType {"msf1", "heif"},
};

// MPEG-4 files by their major brand.
constexpr std::array mpeg4Brands = {
    BrandType {"M4A ", "m4a"}, BrandType {"M4B ", "m4b"}, BrandType {"M4P ", "m4p"},
    BrandType {"M4V ", "m4v"}, BrandType {"M4VH", "m4v"}, BrandType {"M4VP", "m4v"},
    BrandType {"mp41", "mp4"}, BrandType {"mp71", "mp4"}, BrandType {"avc1", "mp4"},
    BrandType {"MSNV", "mp4"}, BrandType {"dash", "mp4"}, BrandType {"mmp4", "mp4"},
    BrandType {"XAVC", "mp4"}, BrandType {"f4v ", "f4v"}, BrandType {"f4p ", "f4v"},
    BrandType {"3g2a", "3g2"}, BrandType {"3g2b", "3g2"}, BrandType {"3g2c", "3g2"},
};

// The brands of the leading ftyp box: the major one at 8, the compatible ones from 16 up to the
// end of the box or of the header, whichever comes first.
class FileTypeBox
{
public:
    explicit FileTypeBox(const FileHeader& header)
        : m_header(header)
    {
        const std::uint32_t size = header.bigEndian32(0);
        m_valid = header.has(4, "ftyp") && size >= 16;
        m_end = size < header.size() ? size : header.size();
    }

    bool valid() const { return m_valid; }
    std::string_view major() const { return m_header.text(8, 4); }

    bool hasBrand(std::string_view brand) const
    {
        if (major() == brand) {
            return true;
        }
        for (std::size_t offset = 16; offset + 4 <= m_end; offset += 4) {
            if (m_header.text(offset, 4) == brand) {
                return true;
            }
        }
        return false;
    }

private:
    const FileHeader& m_header;
    bool m_valid = false;
    std::size_t m_end = 0;
};

std::optional<std::string_view> heifType(const FileTypeBox& box)
{
    for (const BrandType& each : heifBrands) {
        if (box.major() == each.brand) {
            if (each.type != "heif") {
                return each.type;
            }
            break; // a generic major brand: the compatible ones say which coding it holds
        }
    }
    for (const BrandType& each : heifBrands) {
        if (box.hasBrand(each.brand)) {
            return each.type;
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> mpeg4Type(const FileTypeBox& box)
{
    for (const BrandType& each : mpeg4Brands) {
        if (box.major() == each.brand) {
            return each.type;
        }
    }
    return std::nullopt;
}

// FF D8 FF, then a marker that may follow the start of an image (a frame, a table, an
// application segment, a comment) with a segment length of at least 2.
bool isJpeg(const FileHeader& header)
{
    if (!header.has(0, "\xFF\xD8\xFF"sv)) {
        return false;
    }
    const std::uint8_t marker = header.at(3);
    const bool frameOrTable = marker >= 0xC0 && marker <= 0xCF;
    const bool tableOrRestart = marker >= 0xDB && marker <= 0xDF;
    const bool application = marker >= 0xE0 && marker <= 0xEF;
    return (frameOrTable || tableOrRestart || application || marker == 0xFE) && header.bigEndian16(4) >= 2;
}

// A TIFF structure in either byte order with a first directory behind its 8-byte header; a
// Canon raw file says "CR" at 8, a DNG carries the DNGVersion tag in its first directory.
std::optional<std::string_view> tiffType(const FileHeader& header)
{
    const bool little = header.has(0, "II*\0"sv);
    if (!little && !header.has(0, "MM\0*"sv)) {
        return std::nullopt;
    }
    const auto read16 = [&](std::size_t offset) {
        return little ? header.littleEndian16(offset) : header.bigEndian16(offset);
    };
    const std::uint32_t directory = little ? header.littleEndian32(4) : header.bigEndian32(4);
    if (directory < 8) {
        return std::nullopt;
    }
    if (little && header.has(8, "CR\x02"sv)) {
        return "cr2";
    }
    constexpr std::uint32_t dngVersionTag = 0xC612;
    const std::uint32_t count = directory + 2 <= header.size() ? read16(directory) : 0;
    for (std::uint32_t index = 0; index < count; ++index) {
        const std::size_t entry = directory + 2 + 12 * static_cast<std::size_t>(index);
        if (entry + 12 > header.size()) {
            break;
        }
        if (read16(entry) == dngVersionTag) {
            return "dng";
        }
    }
    return "tif";
}

// An Ogg stream by the codec of its first packet, which begins after the first page's segment
// table.
std::optional<std::string_view> oggType(const FileHeader& header)
{
    if (!header.has(0, "OggS\0"sv)) {
        return std::nullopt;
    }
    const std::size_t packet = 27 + static_cast<std::size_t>(header.at(26));
    if (header.has(packet, "OpusHead")) {
        return "opus";
    }
    if (header.has(packet, "\x80theora"sv)) {
        return "ogv";
    }
    return "ogg";
}

// One ADTS frame header at `offset`: the 12-bit sync word, layer 0, a sampling rate index that
// names a rate, and a frame length that holds at least the header. Gives the frame length.
std::optional<std::size_t> adtsFrameAt(const FileHeader& header, std::size_t offset)
{
    if (header.at(offset) != 0xFF || (header.at(offset + 1) & 0xF6) != 0xF0) {
        return std::nullopt;
    }
    if (((header.at(offset + 2) >> 2) & 0x0F) > 12) {
        return std::nullopt;
    }
    const std::size_t length = (static_cast<std::size_t>(header.at(offset + 3) & 0x03) << 11) |
        (static_cast<std::size_t>(header.at(offset + 4)) << 3) | (header.at(offset + 5) >> 5);
    if (length < 7) {
        return std::nullopt;
    }
    return length;
}

// AAC in ADTS frames: the first frame, and the second one too where the header reaches it.
bool isAdts(const FileHeader& header)
{
    const std::optional<std::size_t> first = adtsFrameAt(header, 0);
    if (!first) {
        return false;
    }
    return *first + 7 > header.size() || adtsFrameAt(header, *first).has_value();
}

} // namespace

std::string_view currentFileTypeOf(const FileHeader& header)
{
    if (const FileTypeBox box(header); box.valid()) {
        if (const auto type = heifType(box)) {
            return *type;
        }
        if (const auto type = mpeg4Type(box)) {
            return *type;
        }
    }
    if (isJpeg(header)) {
        return "jpg";
    }
    if (const auto type = tiffType(header)) {
        return *type;
    }
    if (header.has(0, "RIFF") && header.has(8, "WEBPVP8")) {
        return "webp";
    }
    if (header.has(0, "caff\x00\x01"sv)) {
        return "caf";
    }
    if (header.has(0, "#!AMR\n") || header.has(0, "#!AMR-WB\n")) {
        return "amr";
    }
    if (const auto type = oggType(header)) {
        return *type;
    }
    if (isAdts(header)) {
        return "aac";
    }
    if (header.has(0, "fLaC")) {
        return "flac";
    }
    return {};
}

} // namespace lumidex
