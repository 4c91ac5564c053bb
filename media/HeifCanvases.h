// The canvases that the derived pictures of a HEIF file declare: a grid of tiles (how every
// iPhone stores its photos) and an overlay give the width and height of the picture they build
// in their own item data, and libheif allocates that canvas whole before it decodes a tile,
// checking each side against its limit but never the area. The area is checked here, from the
// file's bytes, before libheif is given the file.
#pragma once

#include <cstdint>
#include <string_view>

namespace lumidex::media {

// Reads the item boxes of the HEIF file `file` (meta: iinf, iloc, idat) and the data of every
// grid and overlay item, every length and offset checked against the bytes. Returns 0 when no
// canvas exceeds largestPicturePixels (a file without such items, or one whose item data
// cannot be found, passes: libheif refuses those itself); result::PictureTooLarge for a canvas
// above it or for far more items than any picture has; result::PictureUnreadable when a box or
// an entry on the way does not fit in its parent.
std::int32_t checkDerivedCanvases(std::string_view file);

} // namespace lumidex::media
