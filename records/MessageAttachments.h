// What a message or WhatsApp message carries beside its text: pictures, videos, sounds, other
// files, and in WhatsApp shared places and contact cards. The readers take them from the
// message database; the data source maps each one through the manifest to its stored file, so a
// record never names a file on disk that the database text alone points at.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumidex {

enum class AttachmentKind
{
    Picture,
    Video,
    Sound,
    Location, // a shared place (WhatsApp): latitude and longitude, no file
    Contact,  // a shared contact card (WhatsApp): contactCard, no file
    Other,
};

// One attachment of a message. Texts are as the database holds them (valid UTF-8), markup and
// control characters included: the writers escape them.
struct MessageAttachment
{
    std::string name {}; // the name to show: the sent file name, else the stored name
    AttachmentKind kind = AttachmentKind::Other;
    std::uint64_t size = 0;            // bytes the database gives, else the stored file's; 0 unknown
    std::string devicePath {};         // where the phone kept the file, as the database says
    std::string fileId {};             // the stored file's id in the backup; empty: not in the backup
    std::string path {};               // full path of that stored file; empty: not in the backup
    std::optional<double> latitude {}; // a shared place's coordinates (Location only)
    std::optional<double> longitude {};
    std::string contactCard {}; // the vCard text of a shared contact (Contact only)
    // The attachment's own moment and direction where its row gives them (Messages): its
    // created_date as local date text, empty for none; whether the phone's owner sent it.
    std::string dateText {};
    std::optional<bool> isFromMe {};

    bool inBackup() const { return !fileId.empty(); }
};

// A message's attachments in the order the message shows them; never changed once made, so the
// copies of one message (a message in several chats) share them. Null for none.
using AttachmentList = std::shared_ptr<const std::vector<MessageAttachment>>;

// The attachments of a list, empty for none.
const std::vector<MessageAttachment>& attachmentsOf(const AttachmentList& list);

// "picture", "video", "sound", "location", "contact" or "other".
std::string_view attachmentKindName(AttachmentKind kind);

// The kind a MIME type ("image/jpeg"), a uniform type identifier ("public.jpeg") or a file
// name's extension names; Other for anything else, an empty text included. Compared without
// regard to ASCII case.
AttachmentKind attachmentKindOfMimeType(std::string_view mimeType);
AttachmentKind attachmentKindOfUti(std::string_view uti);
AttachmentKind attachmentKindOfFileName(std::string_view name);

// Finds the stored file of an attachment from its devicePath: sets fileId and path (and size
// when the database gave none), or leaves them empty when the backup lacks the file. The data
// source gives one per database; without one, no attachment is in the backup.
using AttachmentLocator = std::function<void(MessageAttachment&)>;

} // namespace lumidex
