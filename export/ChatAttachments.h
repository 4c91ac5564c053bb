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
#include <utility>
#include <vector>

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
    // The copy, relative to the page ("attachments/IMG_0001.HEIC"); made of names made safe as
    // file names are, so it holds no control character and no line break.
    std::string file {};
    std::string shown {}; // a HEIF picture's JPEG made for the page, relative the same way
};

// The copies of one conversation by attachment (the records' attachment lists stay where they
// are while the conversation is written); an attachment with a file but none was not copied.
// The writers ask for them in the order they were added, once per file they write, so a look-up
// first tries the entry after the last one found and a hash index only when that is not it:
// a page of thousands of attachments pays no hash look-up per attachment. One thread.
class AttachmentCopies
{
public:
    void add(const MessageAttachment& attachment, AttachmentCopy copy);
    // The copy of `attachment`, null when it has none.
    const AttachmentCopy* find(const MessageAttachment& attachment) const
    {
        if (m_next < m_copies.size() && m_copies[m_next].first == &attachment) {
            return &m_copies[m_next++].second;
        }
        return findIndexed(attachment);
    }
    std::size_t size() const { return m_copies.size(); }

private:
    const AttachmentCopy* findIndexed(const MessageAttachment& attachment) const;

    std::vector<std::pair<const MessageAttachment*, AttachmentCopy>> m_copies;
    std::unordered_map<const MessageAttachment*, std::size_t> m_index;
    mutable std::size_t m_next = 0; // the entry after the last one found
};

// The markup of a message's attachments, one <div class="attachment ..."> each, without line
// breaks (the bubble keeps them). Empty for none.
std::string attachmentsHtml(const AttachmentList& attachments, const AttachmentCopies& copies);
// The same, appended to `out`.
void appendAttachmentsHtml(std::string& out, const AttachmentList& attachments,
                           const AttachmentCopies& copies);

// The attachments on a transcript's content line: " [Picture: attachments/IMG_0001.HEIC]" per
// attachment, each name made safe as file names are, so none can break the line.
std::string attachmentsTranscriptText(const AttachmentList& attachments, const AttachmentCopies& copies);
// The same appended to `out`; without `afterText` (a line without a text of its own), without
// the blank before the first attachment.
void appendAttachmentsTranscriptText(std::string& out, const AttachmentList& attachments,
                                     const AttachmentCopies& copies, bool afterText = true);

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
