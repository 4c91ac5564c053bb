// Recognising media files by their first bytes, and the extension lists that sort app files
// into photos and videos and pick the kind of preview copy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumidex {

// Bytes of a stored file that type detection looks at; shorter files have no type.
constexpr std::size_t fileTypeHeaderSize = 512;

// Which media the scan recognises. Classic: the fifteen signatures the categories have always
// known. Current: those first, then what a current iPhone, Messages and WhatsApp write (HEIC,
// AVIF, CAF, Opus, ...), the shared WhatsApp container, Live Photos and the Photos library.
enum class MediaRules
{
    Classic,
    Current
};

// Current, unless LUMIDEX_MEDIA_RULES=classic is in the environment (for comparing scan times).
MediaRules mediaRulesInUse();

// The extension of the recognised type, or empty text when the header matches no rule. The
// classic rules are tried first, in this order: "mpeg", "mp4", "rmvb", "wmv", "avi", "3gp",
// "mp3", "mid", "wav", "mov", "gif", "bmp", "jpg", "png", "ico". The current rules then add, in
// this order: "heic", "avif" or "heif" (ISO base-media brands of HEIF pictures), "m4a", "m4b",
// "m4p", "m4v", "mp4", "f4v", "3g2" (MPEG-4 brands), "jpg" (any other JPEG marker after FF D8
// FF), "tif", "dng", "cr2" (TIFF structures), "webp", "caf", "amr", "opus", "ogg", "ogv" (Ogg
// streams by their first packet), "aac" (ADTS frames) and "flac". `header` must hold at least
// fileTypeHeaderSize bytes; fewer give no type.
std::string_view fileTypeOfHeader(std::string_view header, MediaRules rules = MediaRules::Current);

// Reads the first 512 bytes of the file at `path` and recognises them. A file that cannot be
// opened, is not a regular file, or is shorter than 512 bytes has no type (empty text).
std::string_view detectFileType(const std::string& path, MediaRules rules = mediaRulesInUse());

// The same, also giving the size of the file it read (0 when it could not be opened).
std::string_view detectFileType(const std::string& path, std::uint64_t& size,
                                MediaRules rules = mediaRulesInUse());

// The first bytes of a stored file as type detection read them.
struct FileStart
{
    std::array<char, fileTypeHeaderSize> bytes; // only the first `count` are set
    std::size_t count = 0;                      // 0 when the file could not be opened or read
    std::string_view view() const { return {bytes.data(), count}; }
};

// The same, also keeping the bytes it read in `start`, so that another check of them needs no
// second read of the file.
std::string_view detectFileType(const std::string& path, std::uint64_t& size, FileStart& start,
                                MediaRules rules = mediaRulesInUse());

enum class ExtensionList
{
    Images,
    Sounds,
    Videos
};

// Whether `extension` (without dot, any letter case) is an item of the list: the classic
// lists, and the types the current rules add (images: heic, heif, avif, webp; sounds: opus,
// aac, flac; videos: ogv).
bool extensionListContains(ExtensionList list, std::string_view extension);

} // namespace lumidex
