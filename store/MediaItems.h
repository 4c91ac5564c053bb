// The items that the media categories list: one stored file each (a Live Photo: its still and
// its movie).
#pragma once

#include "records/DeletedSource.h"
#include "records/PhotoLibraryReader.h"

#include <cstdint>
#include <memory>
#include <string>

namespace lumidex {

// Camera Roll, Photo Stream and WhatsApp Attachments.
struct MediaFileItem
{
    std::uint64_t size = 0;
    std::string name; // display name
    std::string path; // full path of the stored file

    // Set for a picture the Photos library keeps in "Recently Deleted".
    std::int32_t isDeleted = 0;
    DeletedSource deletedSource = DeletedSource::None;

    // A Live Photo's movie, stored beside the still under the same name stem; empty otherwise.
    std::string motionName {};
    std::string motionPath {};
    std::uint64_t motionSize = 0;

    // What the Photos library says of a camera-roll item; null where it says nothing. Shared,
    // since the lists copy their items.
    std::shared_ptr<const PhotoAsset> library {};

    bool isLivePhoto() const { return !motionPath.empty(); }
};

// Messages Attachments.
struct AttachmentItem
{
    std::int32_t isDeleted = 0;
    std::uint64_t size = 0;
    std::string name;
    std::string path;
    // The own date of the attachment row that names this file, where no message shows that row
    // (store/AttachmentOwners.h); empty otherwise.
    std::string dateText {};
};

// App Photos and App Videos.
struct AppFileItem
{
    std::uint64_t size = 0;
    std::string appName;
    std::string name;
    std::string path;
};

} // namespace lumidex
