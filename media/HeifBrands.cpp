// Recognising a HEIF picture by the brands of its ftyp box, without libheif: a cheap test that a
// file list can run on the first bytes of every file.
#include "media/HeifPicture.h"
#include "platform/Files.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace lumidex::media {

namespace {

// HEIC and HEIF stills and sequences, their multi-image forms, and AVIF.
constexpr std::array<std::string_view, 13> heifBrands = {
    "heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs", "mif1", "mif2", "msf1", "avif", "avis"};

constexpr std::size_t ftypHeaderLength = 8;
constexpr std::size_t brandLength = 4;
constexpr std::size_t firstCompatibleBrand = 16; // after the major brand and the minor version

bool isHeifBrand(std::string_view brand)
{
    return std::find(heifBrands.begin(), heifBrands.end(), brand) != heifBrands.end();
}

} // namespace

bool isHeifHeader(std::string_view header)
{
    if (header.size() < ftypHeaderLength + brandLength || header.substr(4, 4) != "ftyp") {
        return false;
    }
    std::uint32_t boxLength = 0;
    for (std::size_t index = 0; index < 4; ++index) {
        boxLength = boxLength << 8 | static_cast<std::uint8_t>(header[index]);
    }
    if (boxLength < firstCompatibleBrand) {
        return false;
    }
    if (isHeifBrand(header.substr(ftypHeaderLength, brandLength))) {
        return true;
    }
    const std::size_t end = std::min<std::size_t>(boxLength, header.size());
    for (std::size_t offset = firstCompatibleBrand; offset + brandLength <= end; offset += brandLength) {
        if (isHeifBrand(header.substr(offset, brandLength))) {
            return true;
        }
    }
    return false;
}

bool isHeifFile(const std::string& path)
{
    // The ftyp box of a HEIF file lists its brands within its first few dozen bytes.
    char header[64] = {};
    std::size_t count = 0;
    platform::InputFile file;
    return file.open(path, platform::LinkPolicy::Refuse) == 0 &&
        file.readFully(header, sizeof header, count) == 0 && isHeifHeader(std::string_view(header, count));
}

} // namespace lumidex::media
