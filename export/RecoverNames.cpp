/*
 * Turns record and manifest text into names a recover run can write. It makes a local-time run
 * stamp, turns a name into one path component by replacing control characters and separators, and
 * cuts names by byte length without splitting a UTF-8 character. It also builds the folder names
 * and labels of message and WhatsApp chats. fitFileName and fitNameStart both rest on utf8Prefix,
 * and chatFolderName rests on fitNameStart.
 */
#include "export/RecoverNames.h"

#include "platform/Paths.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdio>

namespace lumidex {

std::string runStamp(std::time_t moment)
{
    std::tm local {};
    ::localtime_r(&moment, &local);
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0. For example, 1 March 2024 at 14:05:09 gives
    // "20240301140509": fourteen characters, well within the 32-byte buffer.
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string safeName(std::string_view name, std::string_view fallback)
{
    std::string safe = platform::replaceControlCharacters(name, "_");
    // The separator is replaced after the control characters, so no part of the name can climb
    // into or out of another folder.
    std::replace(safe.begin(), safe.end(), platform::pathSeparator, '_');
    // An empty name, or one that would name the folder itself or its parent, takes the fallback.
    // Replaced characters become "_", so only an empty input or a bare "." or ".." gets here.
    if (safe.empty() || safe == "." || safe == "..") {
        return std::string(fallback);
    }
    return safe;
}

std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes) {
        return text;
    }
    std::size_t end = maxBytes;
    // Back to the lead byte of the character that the limit would cut.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

std::string fitFileName(std::string_view name)
{
    // 255 - 9 = 246 bytes, so a counter of up to "(1000000)" can still be added within the
    // 255-byte limit.
    constexpr std::size_t budget = maxNameBytes - counterRoom;
    if (name.size() <= budget) {
        return std::string(name);
    }
    const std::size_t dot = name.rfind('.');
    // dot > 0 treats a name such as ".profile" as having no extension. The size test keeps the
    // extension only while it is shorter than the budget, which leaves at least one byte for the
    // stem.
    if (dot != std::string_view::npos && dot > 0 && name.size() - dot < budget) {
        const std::string_view extension = name.substr(dot);
        const std::string_view start = utf8Prefix(name.substr(0, dot), budget - extension.size());
        // The start is empty when the stem's first character does not fit in the room the
        // extension leaves; the name is then cut as a whole.
        if (!start.empty()) {
            return std::string(start) + std::string(extension);
        }
    }
    // For example, a 300-byte name without a usable extension keeps its first 246 bytes, ending on
    // a character boundary.
    return std::string(utf8Prefix(name, budget));
}

std::string fitNameStart(std::string_view name, std::size_t reserved)
{
    // A reservation of 255 bytes or more leaves no room, and the result is empty. A reservation of
    // 15 keeps up to 240 bytes.
    return std::string(utf8Prefix(name, reserved < maxNameBytes ? maxNameBytes - reserved : 0));
}

std::string chatFolderName(std::string_view name, std::string_view stamp)
{
    // One byte is reserved for the dash and the rest for the stamp. With a 14-character stamp, the
    // name keeps at most 240 bytes, so the whole folder name fits in 255.
    return fitNameStart(name, 1 + stamp.size()) + "-" + std::string(stamp);
}

ChatNames messageChatNames(std::string_view contactName, std::string_view handle)
{
    ChatNames names;
    names.folder = contactName.empty() ? "Unknown" : std::string(contactName);
    // The label starts from the folder name, so "Unknown" also becomes the label. For example,
    // contact "Anna" and handle "h1" give folder "Anna" and label "Anna(h1)".
    names.label = names.folder;
    if (!handle.empty()) {
        names.label += "(" + std::string(handle) + ")";
    }
    return names;
}

std::string whatsAppChatLabel(std::string_view memberNames, std::string_view memberJids,
                              std::string_view partnerName)
{
    std::string label = memberNames.empty() ? std::string(memberJids)
                                            : std::string(memberNames) + "(" + std::string(memberJids) + ")";
    // A comma in the member names marks a group, whose label becomes the partner's name in place
    // of either form built above.
    if (memberNames.find(',') != std::string_view::npos) {
        label = partnerName;
    }
    // This also covers a group whose partner name is empty.
    return label.empty() ? "Unknown" : label;
}

} // namespace lumidex
