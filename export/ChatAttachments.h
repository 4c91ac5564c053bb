// How the attachments of a recovered conversation show once the recover run has put their copies
// into the conversation's "attachments/" folder: in the page (pictures, players, file links,
// map links, contact cards) and on the transcript's content line. Every link a page gets is a
// relative link to a copy or an https map link made of two numbers, so the folder can be moved
// and nothing from the backup ever becomes a link of its own.
#pragma once

#include "records/MessageAttachments.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lumidex {

// The folder beside the pages that holds a conversation's attachment copies.
constexpr std::string_view attachmentFolderName = "attachments";

struct AttachmentCopy
{
    enum class State
    {
        Copied,      // `file` is there
        NotInBackup, // the backup lacks the file
        Failed,      // the copy failed; its row says why
        NotCopied,   // the run was cancelled before it
    };
    State state = State::NotCopied;
    std::string file {};  // the copy, relative to the page ("attachments/IMG_0001.HEIC")
    std::string shown {}; // a HEIF picture's JPEG made for the page, relative the same way
};

// The copies of one conversation by attachment: the records' attachment lists stay where they
// are while the conversation is written. An attachment with a file but no entry was not copied.
using AttachmentCopies = std::unordered_map<const MessageAttachment*, AttachmentCopy>;

// The markup of a message's attachments, one <div class="attachment ..."> each, without line
// breaks (the bubble keeps them). Empty for none.
std::string attachmentsHtml(const AttachmentList& attachments, const AttachmentCopies& copies);
// The same, appended to `out`.
void appendAttachmentsHtml(std::string& out, const AttachmentList& attachments,
                           const AttachmentCopies& copies);

// The attachments on a transcript's content line: " [Picture: attachments/IMG_0001.HEIC]" per
// attachment, each name made safe as file names are, so none can break the line.
std::string attachmentsTranscriptText(const AttachmentList& attachments, const AttachmentCopies& copies);
void appendAttachmentsTranscriptText(std::string& out, const AttachmentList& attachments,
                                     const AttachmentCopies& copies);

// A relative path as an href: every byte but letters, digits, "-._~" and "/" percent-encoded,
// so a name can never read as a scheme, a query or a fragment.
std::string relativeHref(std::string_view relativePath);

// The OpenStreetMap page of a place, built from the two numbers alone; empty when they are no
// place (not finite, or out of range).
std::string openStreetMapLink(double latitude, double longitude);

// A place's coordinates as "52.520000, 13.405000" (six decimals, the same in every locale);
// empty when it has none that are a place.
std::string coordinatesText(const MessageAttachment& attachment);

// "512 bytes", "34.5 KB", "1.2 MB", "4.0 GB" (units of 1024).
std::string byteSizeText(std::uint64_t bytes);

// Whether an attachment of this kind and content gets a file in the conversation's folder: a
// copy of its stored file, or for a contact the .vcf made from its card. A place gets none.
bool hasAttachmentFile(const MessageAttachment& attachment);

} // namespace lumidex
