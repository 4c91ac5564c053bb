// Recognising media files by their first bytes, and the extension lists that sort app files
// into photos and videos and pick the kind of preview copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumidex {

// Bytes of a stored file that type detection looks at; shorter files have no type.
constexpr std::size_t fileTypeHeaderSize = 512;

// The extension of the recognised type ("mpeg", "mp4", "rmvb", "wmv", "avi", "3gp", "mp3", "mid",
// "wav", "mov", "gif", "bmp", "jpg", "png" or "ico", tried in that order), or empty text when
// the header matches none of them (HEIC pictures among them). `header` must hold at least
// fileTypeHeaderSize bytes; fewer give no type.
std::string_view fileTypeOfHeader(std::string_view header);

// Reads the first 512 bytes of the file at `path` and recognises them. A file that cannot be
// opened, is not a regular file, or is shorter than 512 bytes has no type (empty text).
std::string_view detectFileType(const std::string& path);

// The same, also giving the size of the file it read (0 when it could not be opened).
std::string_view detectFileType(const std::string& path, std::uint64_t& size);

enum class ExtensionList
{
    Images,
    Sounds,
    Videos
};

// Whether `extension` (without dot, any letter case) is an item of the list.
bool extensionListContains(ExtensionList list, std::string_view extension);

} // namespace lumidex
