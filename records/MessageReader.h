// The message reader: the text messages of a backup's messages database, named from its
// address book and grouped into conversations.
#pragma once

#include "records/Progress.h"
#include "records/Records.h"

#include <cstdint>
#include <string>

namespace lumidex {

// Where the reader's progress reports go: the data source's callback (may be empty: no
// reports), the progress it has reached so far and the points of this step.
struct MessageReadProgress
{
    ProgressCallback callback;
    std::int32_t progressDone = 0;
    std::int32_t stepWeight = 0;
};

// Reads the messages of `messagesDbPath`, names each from `addressBookPath` and adds them to
// `conversations` by handle id, each conversation in ascending date order; what the map holds
// already stays. A message comes once for each distinct chat that chat_message_join pairs it
// with, however often the table repeats a pair (records/MessageStatement.h). A message without
// text takes the string of its attributedBody where the database has that column
// (records/TypedStreamText.h: a placeholder when it cannot be read; an empty body leaves it out as an empty
// text does). A message of a group chat (records/GroupChats.h) goes into the group's conversation instead,
// under the group's key, with isGroup set and the group's name in chatName; the user's own messages there are
// kept although they have no handle. Dates are local date text. Reports progressDone + stepWeight / 5 after
// the messages, progressDone + stepWeight / 4 after the address book and progressDone + stepWeight at the
// end. Returns 0; the open code of a database that cannot be opened; 1006 when a statement failed (messages
// delivered before the failure are still grouped; an address book that neither column layout reads also gives
// 1006); 2 or 1007 after a stop or a reached read limit (records/ReadControl.h), the messages delivered
// before it grouped, unnamed when the address book was not read. With a callback, the result is
// its answer to the final report, or when that is 0 the messages database's own failure. A
// non-zero answer to the first report stops the reading before the address book and adds
// nothing.
// The messages database of iOS 5 and earlier (records/OldMessageTable.h) is read by its address
// table: one conversation per address, `handle` the address as stored.
// The messages the phone keeps in "Recently Deleted" (chat_recoverable_message_join) join their
// conversations the same way, with isDeleted 1 and DeletedSource::RecentlyDeleted, each once
// even when a chat still links it.
// Each message carries its attachments (records/SmsAttachments.h; `locateAttachment` finds their
// stored files), and a message with attachments is kept without text; the object replacement
// characters that stand for its attachments are taken out of its text. Attachments that cannot
// be read whole give 1006 (or their stop or limit, before any message is read); the messages are
// still read.
std::int32_t readMessages(const MessageReadProgress& progress, const std::string& messagesDbPath,
                          const std::string& addressBookPath, ConversationMap& conversations,
                          const AttachmentLocator& locateAttachment = {});

} // namespace lumidex
