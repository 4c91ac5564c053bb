// Signature tests of the media types that the categories list. Every test reads fixed offsets
// inside the 512-byte header, so no rule can look past the data it was given.
#include "store/FileType.h"

#include "platform/Files.h"
#include "store/CurrentFileTypes.h"
#include "store/FileHeader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace lumidex {

namespace {

using namespace std::string_view_literals;

bool isMpeg(const FileHeader& header)
{
    return (header.has(0, "\x00\x00\x01\xBA"sv) && header.hasWithin(32, "\x00\x00\x01\xBB"sv)) ||
        (header.has(0, "\x00\x00\x01\xB3"sv) && header.hasWithin(32, "\x00\x00\x01\xB8"sv));
}

bool isMp3(const FileHeader& header)
{
    if (!header.has(0, "ID3") || header.at(3) == 0xFF || header.at(4) == 0xFF || (header.at(5) & 0x1F) != 0) {
        return false;
    }
    for (std::size_t offset = 6; offset <= 9; ++offset) {
        if (header.at(offset) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool isGif(const FileHeader& header)
{
    return header.has(0, "GIF") && std::isdigit(header.at(3)) && std::isdigit(header.at(4)) &&
        header.at(5) >= 'a' && header.at(5) <= 'z';
}

bool isBmp(const FileHeader& header)
{
    return (header.has(0, "BM") || header.has(0, "BA")) && header.littleEndian16(6) == 0 &&
        header.littleEndian16(8) == 0 && header.littleEndian32(14) == 40;
}

bool isIcon(const FileHeader& header)
{
    if (!header.has(0, "\x00\x00\x01\x00"sv)) {
        return false;
    }
    const std::uint32_t count = header.littleEndian16(4);
    if (count == 0 || 16 * count + 6 > fileTypeHeaderSize) {
        return false;
    }
    std::uint64_t expectedOffset = 16 * count + 6;
    for (std::uint32_t index = 0; index < count; ++index) {
        const std::size_t entry = 6 + 16 * index;
        if (header.at(entry + 3) != 0 || header.littleEndian32(entry + 12) != expectedOffset) {
            return false;
        }
        expectedOffset += header.littleEndian32(entry + 8);
    }
    return true;
}

} // namespace

MediaRules mediaRulesInUse()
{
    const char* chosen = std::getenv("LUMIDEX_MEDIA_RULES");
    return chosen != nullptr && std::strcmp(chosen, "classic") == 0 ? MediaRules::Classic
                                                                    : MediaRules::Current;
}

std::string_view fileTypeOfHeader(std::string_view bytes, MediaRules rules)
{
    if (bytes.size() < fileTypeHeaderSize) {
        return {};
    }
    const FileHeader header(bytes.substr(0, fileTypeHeaderSize));
    const bool fileTypeBox = header.has(4, "ftyp");
    if (isMpeg(header)) {
        return "mpeg";
    }
    if (fileTypeBox && (header.has(8, "iso") || header.has(8, "mp42"))) {
        return "mp4";
    }
    if (header.has(0, ".RMF")) {
        return "rmvb";
    }
    if (header.has(0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"sv)) {
        return "wmv";
    }
    if (header.has(0, "RIFF") && header.has(8, "AVI ") && header.has(12, "LIST")) {
        return "avi";
    }
    if (fileTypeBox && header.has(8, "3gp")) {
        return "3gp";
    }
    if (isMp3(header)) {
        return "mp3";
    }
    if (header.has(0, "MThd") && header.has(4, "\x00\x00\x00\x06"sv) && header.has(14, "MTrk")) {
        return "mid";
    }
    if (header.has(0, "RIFF") && header.has(8, "WAVE") && header.has(12, "fmt ")) {
        return "wav";
    }
    if (header.has(0, "moov") || (fileTypeBox && header.has(8, "qt  "))) {
        return "mov";
    }
    if (isGif(header)) {
        return "gif";
    }
    if (isBmp(header)) {
        return "bmp";
    }
    if ((header.has(0, "\xFF\xD8\xFF\xE0"sv) && header.has(6, "JFIF")) ||
        (header.has(0, "\xFF\xD8\xFF\xE1"sv) && header.has(6, "Exif"))) {
        return "jpg";
    }
    if (header.has(0, "\x89PNG\r\n\x1A\n"sv)) {
        return "png";
    }
    if (isIcon(header)) {
        return "ico";
    }
    return rules == MediaRules::Current ? currentFileTypeOf(header) : std::string_view();
}

std::string_view detectFileType(const std::string& path, MediaRules rules)
{
    std::uint64_t size = 0;
    return detectFileType(path, size, rules);
}

std::string_view detectFileType(const std::string& path, std::uint64_t& size, MediaRules rules)
{
    FileStart start;
    return detectFileType(path, size, start, rules);
}

std::string_view detectFileType(const std::string& path, std::uint64_t& size, FileStart& start,
                                MediaRules rules)
{
    if (platform::readFileStart(path, platform::LinkPolicy::Refuse, start.bytes.data(), start.bytes.size(),
                                start.count, size) != 0) {
        start.count = 0;
        return {};
    }
    return fileTypeOfHeader(start.view(), rules);
}

bool extensionListContains(ExtensionList list, std::string_view extension)
{
    static constexpr std::string_view images = "*.bmp|*.gif|*.jpg|*.jpeg|*.png|*.psd|*.tif|*.tiff|*.pcx|*."
                                               "scr|*.ico|*.nef|*.nrw|*.crw|*.cr2|*.sr2|*.arw|"
                                               "*.srf|*.divu|*.pgm|*.k25|*.kdc|*.dcr|*.raf|*.iff|*.pbm|*.mef|"
                                               "*.jp2|*.mos|*.x3f|*.orf|*.erf|*.indd|*.pef|"
                                               "*.psp|*.mrw|*.dng|*.raw|*.pct|*.tga";
    static constexpr std::string_view sounds = "*.mp3|*.wav|*.aiff|*.rps|*.mid|*.midi|*.m4a|*.m4p|*.au|*.ogg|"
                                               "*.wma|*.rm|*.ra|*.acd|*.amr|*.at3|*.caf|"
                                               "*.dss|*.m4r|*.nra|*.snd";
    static constexpr std::string_view videos =
        "*.rmvb|*.rm|*.mpeg|*.mov|*.avi|*.wmv|*.asf|*.mp4|*.flv|*.fla|*.swf|*.ape|*.m4v|*.3gp|*.dv|*.3g2|*."
        "m4b|"
        "*.mkv|*.mts|*.divx|*.ogm|*.moi|*.vob|*.ajp|*.f4v|*.mqv|*.svi|*.vid|*.tod|*.hdmov|*.mod|*.m2t|*.lrv";
    // The types the current rules add, kept apart from the lists above.
    static constexpr std::string_view newerImages = "*.heic|*.heif|*.avif|*.webp";
    static constexpr std::string_view newerSounds = "*.opus|*.aac|*.flac";
    static constexpr std::string_view newerVideos = "*.ogv";
    const std::string_view items = list == ExtensionList::Images ? images
        : list == ExtensionList::Sounds                          ? sounds
                                                                 : videos;
    const std::string_view newer = list == ExtensionList::Images ? newerImages
        : list == ExtensionList::Sounds                          ? newerSounds
                                                                 : newerVideos;
    // Whole items only: a substring search would find "g" in "*.jpg" and miss the last item,
    // which has no "|" after it.
    std::string item = "*.";
    for (const char character : extension) {
        item += static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    }
    for (const std::string_view listed : {items, newer}) {
        for (std::size_t start = 0; start <= listed.size();) {
            const std::size_t end = std::min(listed.find('|', start), listed.size());
            if (listed.substr(start, end - start) == item) {
                return true;
            }
            start = end + 1;
        }
    }
    return false;
}

} // namespace lumidex
