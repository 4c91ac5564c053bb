// The camera roll's Live Photos and what the Photos library knows of its items. A Live Photo is
// stored as two files in one DCIM folder with one name stem: the still (HEIC or JPEG) and its
// movie (MOV). The list shows them as one item, and recover writes both.
#pragma once

#include "records/PhotoLibraryReader.h"
#include "store/MediaItems.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumidex {

// A camera-roll item as the walk found it: its manifest text and recognised type, beside the
// item at the same index.
struct CameraRollFile
{
    std::string domainPath;
    std::string_view type;
};

// Joins each movie to the still of the same folder and name stem (the stem compared without
// regard to letter case; a HEIC still before a JPEG one) and removes the joined movies from
// both lists, which stay parallel. A movie without a still, or a still without a movie, stays
// as it is.
void pairLivePhotos(std::vector<MediaFileItem>& items, std::vector<CameraRollFile>& files);

// Hands each item the library's row for its file ("CameraRollDomain-Media/" + ZDIRECTORY + "/" +
// ZFILENAME), moved out of `library`, and marks those in "Recently Deleted" deleted. Rows for
// files the walk did not find are passed over; items without a row keep nothing.
void applyPhotoLibrary(std::vector<MediaFileItem>& items, const std::vector<CameraRollFile>& files,
                       std::vector<PhotoAsset>&& library);

} // namespace lumidex
