// The items that the media categories list: one stored file each.
#pragma once

#include <cstdint>
#include <string>

namespace lumidex {

// Camera Roll, Photo Stream and WhatsApp Attachments.
struct MediaFileItem
{
    std::uint64_t size = 0;
    std::string name; // display name
    std::string path; // full path of the stored file
};

// Messages Attachments.
struct AttachmentItem
{
    std::int32_t isDeleted = 0;
    std::uint64_t size = 0;
    std::string name;
    std::string path;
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
