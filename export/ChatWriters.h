// The files of one recovered conversation: a text transcript, for WhatsApp a CSV table, and an
// HTML page made from the chat template, each under a name that replaces nothing.
#pragma once

#include "export/ChatAttachments.h"
#include "export/HtmlTemplate.h"
#include "export/OutputNames.h"
#include "records/Progress.h"
#include "records/Records.h"
#include "records/WhatsAppRecords.h"

#include <string>
#include <vector>

namespace lumidex {

// Writes "<label>.txt" and "<label>.html" of a message conversation into `folder` (created
// with its parents), each under its next free name from `names`. The page reports after each
// message (percent of messages done) and 100 once it is written, with the error when it could
// not be; a non-zero answer ends the page with the messages so far. The transcript reports only
// a failure (100 with the error and its path): one that cannot be created or is cut short by a
// failed write. A folder that cannot be created gives each file a failure with its error.
// Attachments show in the page and on the transcript's content line as `copies` says: linked to
// their copies in the folder's "attachments/", or named as missing or not copied.
void writeMessageConversation(const MessageRecord& conversation, const std::vector<MessageRecord>& messages,
                              const std::string& folder, const HtmlTemplate& pageTemplate, OutputNames& names,
                              const CopyProgressCallback& report, const AttachmentCopies& copies = {});

// The same for a WhatsApp conversation, with "<label>.csv" between transcript and page; the CSV
// reports as the transcript does, and its content field carries the attachments as the
// transcript's line does.
void writeWhatsAppConversation(const WhatsAppMessage& conversation,
                               const std::vector<WhatsAppMessage>& messages, const std::string& folder,
                               const HtmlTemplate& pageTemplate, OutputNames& names,
                               const CopyProgressCallback& report, const AttachmentCopies& copies = {});

// The chat files' base name (label) of a conversation, safe as a file name and short enough to
// take an extension and a counter.
std::string messageChatLabel(const MessageRecord& conversation);
std::string whatsAppChatFileLabel(const WhatsAppMessage& conversation);

} // namespace lumidex
