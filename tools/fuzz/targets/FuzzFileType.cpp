// Fuzz target: media type detection on arbitrary headers, and the extension lists on arbitrary
// extensions.
#include "store/FileType.h"
#include "tools/fuzz/OutputChecks.h"

#include <array>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumidex;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string_view type = fileTypeOfHeader(bytes);
    static constexpr std::array<std::string_view, 36> types = {
        "",    "mpeg", "mp4", "rmvb", "wmv",  "avi",  "3gp",  "mp3",  "mid", "wav", "mov", "gif",
        "bmp", "jpg",  "png", "ico",  "heic", "avif", "heif", "m4a",  "m4b", "m4p", "m4v", "f4v",
        "3g2", "tif",  "dng", "cr2",  "webp", "caf",  "amr",  "opus", "ogg", "ogv", "aac", "flac"};
    bool known = false;
    for (const std::string_view candidate : types) {
        known = known || candidate == type;
    }
    fuzz::expect(known, "a detected type is one of the list");
    const std::string_view classic = fileTypeOfHeader(bytes, MediaRules::Classic);
    fuzz::expect(classic.empty() || classic == type, "the classic rules come first");
    fuzz::expect(size >= fileTypeHeaderSize || type.empty(), "a short header has no type");
    const std::string_view extension = bytes.substr(0, 16);
    extensionListContains(ExtensionList::Images, extension);
    extensionListContains(ExtensionList::Sounds, extension);
    extensionListContains(ExtensionList::Videos, extension);
    return 0;
}
