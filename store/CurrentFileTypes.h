// The media types a current iPhone, Messages and WhatsApp write beyond the classic signatures:
// HEIF pictures, MPEG-4 audio and video brands, JPEG with any marker, TIFF raw files, WebP,
// CAF, AMR, Ogg, AAC and FLAC.
#pragma once

#include "store/FileHeader.h"

#include <string_view>

namespace lumidex {

// The extension of the type the header shows, tried in the order that FileType.h lists; empty
// text for none. Only bytes inside the header are looked at.
std::string_view currentFileTypeOf(const FileHeader& header);

} // namespace lumidex
