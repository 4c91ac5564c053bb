// The attachments of the messages of an sms.db: attachment rows paired with their messages by
// message_attachment_join, read in one statement for the whole database.
#pragma once

#include "records/BackupDatabase.h"
#include "records/MessageAttachments.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace lumidex {

// Attachment lists by message ROWID (as columnInteger reads it). The messages are read in ROWID
// order as a rule and most carry nothing: a lookup walks on from the one before, and searches
// only when the order breaks.
class AttachmentsByMessage
{
public:
    // Takes the lists, each under its message ROWID, in any order; one list per ROWID.
    void assign(std::vector<std::pair<std::int32_t, AttachmentList>> lists);
    // The list of the message `messageRowId`, null when it has none.
    const AttachmentList* find(std::int32_t messageRowId) const;
    bool empty() const { return m_ids.empty(); }

private:
    std::vector<std::int32_t> m_ids; // ascending
    std::vector<AttachmentList> m_lists;
    mutable std::size_t m_next = 0; // the first ROWID above the one looked up last
};

// The statement that reads them from the columns the database has (iOS 6 lacks transfer_name,
// total_bytes, is_sticker and message.associated_message_type): message ROWID, attachment ROWID,
// filename, transfer_name, mime_type, uti, total_bytes, created_date as seconds since 2001 (NULL
// for 0), is_outgoing, in the join table's row order. Pairs whose message or attachment row is
// missing, stickers and the rows of tapbacks and stickers placed on a message are left out.
// Empty when either table lacks the columns that pair them. Returns 0, or the result of looking
// at the columns (1006 when the schema cannot be read, a stop, a reached limit); `statement` is
// then empty.
std::int32_t smsAttachmentStatement(BackupDatabase& database, std::string& statement);

// Reads every message's attachments into `attachments` (replacing what it held), each pair of
// message and attachment once however often the join repeats it, in the order of the join's
// rows. Link-preview payloads ("….pluginPayloadAttachment") are left out. The name is the sent
// file name (transfer_name), else the last part of filename; the kind comes from the MIME type,
// else the uniform type identifier, else the name's extension. The attachment's own date and
// direction come from created_date (seconds since 2001, or nanoseconds where the raw value is
// longer than 14 characters, as message.date; 0 or NULL is none) and is_outgoing, where the
// columns are there. `locate`, when given, finds each attachment's stored file. Returns 0 (also
// for a database without attachment tables), or the result of the look at the columns or of the
// statement (1006, a stop, a reached limit); the rows read before a failure are kept.
std::int32_t readSmsAttachments(BackupDatabase& database, const AttachmentLocator& locate,
                                AttachmentsByMessage& attachments);

// The attachment rows whose message is gone: no join row pairs them with a message row that is
// still there (the message was deleted and its attachment row stayed, or the join row was never
// written). Read as readSmsAttachments reads a row, in the table's row order, stickers and
// link-preview payloads included: these are files of the Attachments folder, not the content of a
// message. Empty where readSmsAttachments reads nothing. Returns 0, or the result of the look at
// the columns or of the statement; the rows read before a failure are kept.
std::int32_t readSmsAttachmentsWithoutMessage(BackupDatabase& database, const AttachmentLocator& locate,
                                              std::vector<MessageAttachment>& attachments);

// The text without the object replacement characters (U+FFFC) that mark where each attachment
// stands in a message's text.
std::string withoutAttachmentMarks(std::string_view text);

} // namespace lumidex
