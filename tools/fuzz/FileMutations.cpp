// The mbdb changes find their fields with a walk of their own over the record layout (a string
// is a 2-byte big-endian length and its bytes, 0xFFFF for none), independent of the reader they
// test, and stop where the file's own records stop.
#include "tools/fuzz/FileMutations.h"

#include "tools/fuzz/RandomChoice.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace lumidex::fuzz {

namespace {

// ---- Manifest.mbdb --------------------------------------------------------------------------

struct MbdbFields
{
    std::vector<std::size_t> records;    // offset of each record
    std::vector<std::size_t> recordEnds; // offset just past each record
    std::vector<std::size_t> lengths;    // offsets of 2-byte string lengths
    std::vector<std::size_t> names;      // offsets of domain and path lengths
    std::vector<std::size_t> modes;      // offsets of 2-byte modes
    std::vector<std::size_t> propertyCounts;
};

MbdbFields mbdbFields(const std::string& bytes)
{
    MbdbFields fields;
    std::size_t position = 6;
    const auto length16 = [&bytes](std::size_t offset) {
        return static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[offset])) << 8 |
            static_cast<std::uint8_t>(bytes[offset + 1]);
    };
    // Skips a string at `position`; false when the file ends inside it.
    const auto skipString = [&](bool isName) {
        if (position + 2 > bytes.size()) {
            return false;
        }
        fields.lengths.push_back(position);
        if (isName) {
            fields.names.push_back(position);
        }
        const std::size_t length = length16(position);
        position += 2;
        if (length == 0xFFFF) {
            return true;
        }
        if (length > bytes.size() - position) {
            return false;
        }
        position += length;
        return true;
    };
    while (position < bytes.size()) {
        const std::size_t start = position;
        if (!skipString(true) || !skipString(true) || !skipString(false) || !skipString(false) ||
            !skipString(false)) {
            break;
        }
        constexpr std::size_t fixedFields = 8 + 4 + 4 + 4 + 4 + 4 + 8 + 1;
        if (position + 2 + fixedFields + 1 > bytes.size()) {
            break;
        }
        fields.modes.push_back(position);
        position += 2 + fixedFields;
        fields.propertyCounts.push_back(position);
        const std::size_t properties = static_cast<std::uint8_t>(bytes[position]);
        ++position;
        bool complete = true;
        for (std::size_t property = 0; complete && property < properties; ++property) {
            complete = skipString(false) && skipString(false);
        }
        if (!complete) {
            break;
        }
        fields.records.push_back(start);
        fields.recordEnds.push_back(position);
    }
    return fields;
}

void put16(std::string& bytes, std::size_t offset, std::size_t value)
{
    bytes[offset] = static_cast<char>(value >> 8 & 0xFF);
    bytes[offset + 1] = static_cast<char>(value & 0xFF);
}

} // namespace

const char* mutateMbdb(std::string& bytes, Random& random)
{
    if (bytes.size() < 6 || std::string_view(bytes).substr(0, 4) != "mbdb") {
        return mutateBytes(bytes, random);
    }
    const MbdbFields fields = mbdbFields(bytes);
    if (fields.records.empty()) {
        return mutateBytes(bytes, random);
    }
    switch (below(random, 8)) {
    case 0: {
        // A length that runs past the end, or to exactly the end, or a huge one.
        const std::size_t offset = fields.lengths[below(random, fields.lengths.size())];
        const std::size_t left = bytes.size() - offset - 2;
        const std::array<std::size_t, 6> lengths = {
            0xFFFE, 0x8000, 0x7FFF, left < 0xFFFF ? left : 0xFFFE, left + 1 < 0xFFFF ? left + 1 : 0xFFFE, 0};
        put16(bytes, offset, pick(random, lengths));
        return "mbdb-string-length";
    }
    case 1: {
        // No domain or no path (0xFFFF), or an empty one.
        const std::size_t offset = fields.names[below(random, fields.names.size())];
        const std::size_t length = static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[offset])) << 8 |
            static_cast<std::uint8_t>(bytes[offset + 1]);
        if (length == 0xFFFF) {
            return nullptr;
        }
        bytes.erase(offset + 2, length);
        put16(bytes, offset, chance(random, 50) ? 0xFFFF : 0);
        return "mbdb-missing-name";
    }
    case 2: {
        // A name with bytes that are not UTF-8, a NUL, or separators.
        const std::size_t offset = fields.names[below(random, fields.names.size())];
        const std::size_t length = static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[offset])) << 8 |
            static_cast<std::uint8_t>(bytes[offset + 1]);
        if (length == 0xFFFF || length == 0) {
            return nullptr;
        }
        static constexpr std::array<std::string_view, 6> pieces = {
            "\xFF", "\xC3", std::string_view("\0", 1), "\xED\xA0\x80", "-/./-", "\xEF\xBB\xBF"};
        const std::string_view piece = pick(random, pieces);
        bytes.insert(offset + 2 + below(random, length + 1), piece);
        put16(bytes, offset, length + piece.size());
        return "mbdb-odd-name";
    }
    case 3: {
        static constexpr std::array<std::size_t, 5> modes = {0x4000, 0xA1ED, 0x0000, 0xFFFF, 0x61A4};
        put16(bytes, fields.modes[below(random, fields.modes.size())], pick(random, modes));
        return "mbdb-mode";
    }
    case 4: {
        static constexpr std::array<std::uint8_t, 3> counts = {0xFF, 0x01, 0x80};
        bytes[fields.propertyCounts[below(random, fields.propertyCounts.size())]] =
            static_cast<char>(pick(random, counts));
        return "mbdb-property-count";
    }
    case 5: {
        const std::size_t record = below(random, fields.records.size());
        const std::size_t start = fields.records[record];
        const std::string copy = bytes.substr(start, fields.recordEnds[record] - start);
        const std::size_t copies = 1 + below(random, 3);
        for (std::size_t index = 0; index < copies; ++index) {
            bytes.insert(fields.recordEnds[record], copy);
        }
        return "mbdb-duplicate-record";
    }
    case 6: {
        // Cut inside a record, where a reader must keep the complete ones before it.
        const std::size_t record = below(random, fields.records.size());
        const std::size_t start = fields.records[record];
        bytes.resize(start + 1 + below(random, fields.recordEnds[record] - start - 1));
        return "mbdb-truncated-record";
    }
    default:
        return mutateBytes(bytes, random);
    }
}

// ---- Info.plist -----------------------------------------------------------------------------

namespace {

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, next - start));
        start = next;
    }
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
    }
    return text;
}

// Values that the reader must survive in a value line.
std::string oddValue(Random& random)
{
    switch (below(random, 9)) {
    case 0:
        return std::string(2040 + below(random, 3000), 'N');
    case 1:
        return "Anna\xFF\xFE\xC3";
    case 2:
        return std::string("Ann\0a", 5);
    case 3:
        return "&amp;amp;&lt;&#0;&;&amp";
    case 4:
        return "9999-99-99T99:99:99Z";
    case 5:
        return "TZ";
    case 6:
        return "-1";
    case 7:
        return "";
    default:
        return std::string(1 + below(random, 8), '\xE2');
    }
}

} // namespace

const char* mutateInfoPlist(std::string& text, Random& random)
{
    std::vector<std::string> lines = splitLines(text);
    if (lines.empty()) {
        return mutateBytes(text, random);
    }
    const std::size_t line = below(random, lines.size());
    switch (below(random, 8)) {
    case 0:
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(line));
        text = joinLines(lines);
        return "plist-line-removed";
    case 1:
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(line), lines[line]);
        text = joinLines(lines);
        return "plist-line-repeated";
    case 2:
        if (line + 1 >= lines.size()) {
            return nullptr;
        }
        std::swap(lines[line], lines[line + 1]);
        text = joinLines(lines);
        return "plist-lines-swapped";
    case 3: {
        // A new value between the tags of a line, or in place of the whole line.
        std::string& target = lines[line];
        const std::size_t open = target.find('>');
        const std::size_t close = target.rfind("</");
        if (open != std::string::npos && close != std::string::npos && close > open) {
            target.replace(open + 1, close - open - 1, oddValue(random));
        } else {
            target = oddValue(random) + "\n";
        }
        text = joinLines(lines);
        return "plist-odd-value";
    }
    case 4: {
        // The value moved onto its key's line, or the closing tag dropped.
        std::string& target = lines[line];
        if (chance(random, 50) && line + 1 < lines.size()) {
            target.erase(target.find_last_not_of("\r\n") + 1);
            target += lines[line + 1];
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(line + 1));
        } else if (const std::size_t close = target.rfind("</"); close != std::string::npos) {
            target.erase(close, target.find('>', close) - close + 1);
        }
        text = joinLines(lines);
        return "plist-line-shape";
    }
    case 5: {
        // Line ends of another system: CR LF, or CR alone.
        std::string changed;
        const bool crOnly = chance(random, 50);
        for (const char character : text) {
            if (character == '\n') {
                changed += crOnly ? "\r" : "\r\n";
            } else {
                changed += character;
            }
        }
        text = std::move(changed);
        return "plist-line-ends";
    }
    case 6:
        text.resize(below(random, text.size()));
        return "plist-truncated";
    default:
        return mutateBytes(text, random);
    }
}

// ---- media files and any bytes ---------------------------------------------------------------

const char* mutateMediaFile(std::string& bytes, Random& random)
{
    // The leading bytes of other types, some of them short of what their test needs.
    static constexpr std::array<std::string_view, 10> headers = {
        std::string_view("\xFF\xD8\xFF\xE1\x00\x10"
                         "Exif",
                         10),
        std::string_view("\x00\x00\x01\x00\x1F\x00", 6),
        std::string_view(
            "\x00\x00\x01\x00\x01\x00\x10\x10\x00\x00\x01\x00\x20\x00\xFF\xFF\xFF\xFF\x16\x00\x00\x00", 22),
        "GIF89a",
        "BM",
        std::string_view("\x00\x00\x00\x18"
                         "ftypqt  ",
                         12),
        "ID3\x03",
        std::string_view("\x00\x00\x01\xBA", 4),
        "RIFF\x10\x00\x00\x00WAVEfmt ",
        std::string_view("\x89PNG\r\n\x1A\n", 8),
    };
    switch (below(random, 4)) {
    case 0: {
        const std::string_view header = pick(random, headers);
        if (bytes.size() < header.size()) {
            bytes.resize(header.size());
        }
        bytes.replace(0, header.size(), header);
        return "media-other-header";
    }
    case 1:
        bytes.resize(below(random, 512));
        return "media-shorter-than-header";
    case 2: {
        const std::size_t flips = 1 + below(random, 8);
        for (std::size_t flip = 0; flip < flips && !bytes.empty(); ++flip) {
            const std::size_t offset = below(random, bytes.size() < 512 ? bytes.size() : 512);
            bytes[offset] = static_cast<char>(bytes[offset] ^ (1 + below(random, 255)));
        }
        return "media-header-bytes";
    }
    default:
        return mutateBytes(bytes, random);
    }
}

const char* mutateBytes(std::string& bytes, Random& random)
{
    switch (below(random, 4)) {
    case 0: {
        if (bytes.empty()) {
            return nullptr;
        }
        const std::size_t flips = 1 + below(random, 16);
        for (std::size_t flip = 0; flip < flips; ++flip) {
            const std::size_t offset = below(random, bytes.size());
            bytes[offset] = static_cast<char>(chance(random, 50) ? bytes[offset] ^ (1 + below(random, 255))
                                                                 : (chance(random, 50) ? 0x00 : 0xFF));
        }
        return "bytes-flipped";
    }
    case 1: {
        const std::size_t offset = below(random, bytes.size() + 1);
        bytes.insert(offset, 1 + below(random, 64), static_cast<char>(random()));
        return "bytes-inserted";
    }
    case 2: {
        if (bytes.empty()) {
            return nullptr;
        }
        const std::size_t offset = below(random, bytes.size());
        bytes.erase(offset, 1 + below(random, 64));
        return "bytes-removed";
    }
    default:
        if (bytes.empty()) {
            return nullptr;
        }
        bytes.resize(below(random, bytes.size()));
        return "bytes-truncated";
    }
}

} // namespace lumidex::fuzz
