#include "platform/ErrorText.h"

#include "platform/ResultCodes.h"

#include <cstring>

namespace lumidex::platform {

std::string errorText(std::int32_t code)
{
    switch (code) {
    case result::Missing:
        return "The file or folder could not be opened.";
    case result::SqlFailed:
        return "A database query failed.";
    case result::ReadLimitReached:
        return "A database holds more than can be read; only its first part was read.";
    case result::MbdbOpenFailed:
        return "The backup manifest could not be opened.";
    case result::WrongPassword:
        return "The backup password is wrong.";
    case result::PictureUnreadable:
        return "The picture is damaged or cannot be decoded.";
    case result::PictureTooLarge:
        return "The picture is larger than can be decoded.";
    case result::NotInBackup:
        return "Not in the backup.";
    default:
        break;
    }
    char buffer[256] = {};
    // The GNU strerror_r returns the text, which may or may not be in the buffer.
    const char* text = ::strerror_r(code, buffer, sizeof buffer);
    if (!text || std::strncmp(text, "Unknown error", 13) == 0) {
        return "Error " + std::to_string(code);
    }
    return text;
}

} // namespace lumidex::platform
