// Where a recover run puts things: the run stamp, the folders per category, names made safe
// for the file system and cut to fit it, and the chat folders and labels.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace lumidex {

// The local time as "YYYYMMDDhhmmss", one value for every stamped name of a run.
std::string runStamp(std::time_t moment);

// Folder names below the recover root.
namespace recoverFolder {
constexpr std::string_view cameraRoll = "Camera Roll";
constexpr std::string_view photoStream = "Photo Stream";
constexpr std::string_view appPhotos = "App Photos";
constexpr std::string_view appVideos = "App Video";
constexpr std::string_view messageAttachments = "Message Attachments";
constexpr std::string_view whatsAppAttachments = "WhatsApp Attachments";
constexpr std::string_view messages = "Message";
constexpr std::string_view whatsAppMessages = "WhatsApp Message";
constexpr std::string_view contacts = "Contacts";
constexpr std::string_view callHistory = "CallHistory";
constexpr std::string_view notes = "Notes";
constexpr std::string_view voicemail = "Voicemail";
constexpr std::string_view voiceMemos = "Voice Memos";
constexpr std::string_view calendar = "Calendar";
constexpr std::string_view reminders = "Reminders";
constexpr std::string_view safari = "Safari";
constexpr std::string_view appDocuments = "App Documents";
} // namespace recoverFolder

// A name taken from a record or the manifest, made into one path component that stays in its
// folder and shows as it is: "/", NUL and every control or bidirectional formatting character
// become "_" (bytes that are not UTF-8 become U+FFFD), and a name that is then empty, "." or
// ".." becomes `fallback`.
std::string safeName(std::string_view name, std::string_view fallback = "_");

// The longest name component the file system takes, in bytes, and the room kept for the
// largest counter a free name can carry.
constexpr std::size_t maxNameBytes = 255;
constexpr std::size_t counterRoom = 9; // "(1000000)"

// The longest start of UTF-8 text that takes at most `maxBytes` bytes without cutting a
// character in two.
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);

// A file name cut so that it still fits in one component when a counter is put before its
// extension: the part before the extension (from the last dot) is shortened; the extension is
// kept unless it leaves no room for a character before it, and the name is then cut as a whole.
// Names that fit come back unchanged.
std::string fitFileName(std::string_view name);

// The start of a name that leaves `reserved` bytes of the component for what follows it (a
// label's extension and counter, a chat folder's stamp). Names that fit come back unchanged.
std::string fitNameStart(std::string_view name, std::size_t reserved);

// A chat folder: the name cut to fit, "-" and the run stamp.
std::string chatFolderName(std::string_view name, std::string_view stamp);

// The chat folder and label of a message conversation: folder = contact name or "Unknown";
// label = folder + "(" + handle + ")", or the folder alone without a handle.
struct ChatNames
{
    std::string folder;
    std::string label;
};
ChatNames messageChatNames(std::string_view contactName, std::string_view handle);

// The label of a WhatsApp conversation: member names + "(" + member JIDs + ")", the JIDs alone
// without names, the partner's name for a group (names with a comma), "Unknown" when empty.
std::string whatsAppChatLabel(std::string_view memberNames, std::string_view memberJids,
                              std::string_view partnerName);

} // namespace lumidex
