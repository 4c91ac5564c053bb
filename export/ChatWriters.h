// The files of one recovered conversation: a text transcript, for WhatsApp a CSV table, and an
// HTML page made from the chat template, each under a name that replaces nothing.
#pragma once

#include "export/HtmlTemplate.h"
#include "records/Progress.h"
#include "records/Records.h"
#include "records/WhatsAppRecords.h"

#include <string>
#include <vector>

namespace lumidex {

// Writes "<label>.txt" and "<label>.html" of a message conversation into `folder` (created
// with its parents). The page reports after each message (percent of messages done) and 100
// once it is written, with the error when it could not be; a non-zero answer ends the page with
// the messages so far. A transcript that cannot be written is skipped silently.
void writeMessageConversation(const MessageRecord& conversation, const std::vector<MessageRecord>& messages,
                              const std::string& folder, const HtmlTemplate& pageTemplate,
                              const CopyProgressCallback& report);

// The same for a WhatsApp conversation, with "<label>.csv" between transcript and page.
void writeWhatsAppConversation(const WhatsAppMessage& conversation,
                               const std::vector<WhatsAppMessage>& messages, const std::string& folder,
                               const HtmlTemplate& pageTemplate, const CopyProgressCallback& report);

// The chat files' base name (label) of a conversation, safe as a file name.
std::string messageChatLabel(const MessageRecord& conversation);
std::string whatsAppChatFileLabel(const WhatsAppMessage& conversation);

} // namespace lumidex
