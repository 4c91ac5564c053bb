// Transcripts and CSV files are UTF-8 with a byte-order mark and CR LF line ends; pages are
// the template's bytes around the generated bubbles. Every inserted text is escaped for the
// page and quoted for the CSV, so no message can break the file it is written into.
#include "export/ChatWriters.h"

#include "export/PageText.h"
#include "export/RecoverNames.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

namespace lumidex {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Who the other party of a message is, in the two kinds of conversation.
std::string_view partyName(const MessageRecord& message)
{
    return message.contactName;
}
std::string_view partyAddress(const MessageRecord& message)
{
    return message.handle;
}
std::string_view partyName(const WhatsAppMessage& message)
{
    return message.senderName;
}
std::string_view partyAddress(const WhatsAppMessage& message)
{
    return message.pushName;
}

bool isNamed(std::string_view name)
{
    return !name.empty() && name != "Unknown";
}

// The word right-aligned in ten columns, a colon, a blank and the value.
std::string transcriptLine(std::string_view word, std::string_view value)
{
    std::string line(word.size() < 10 ? 10 - word.size() : 0, ' ');
    line.append(word).append(": ").append(value).append("\n");
    return line;
}

template <typename Message>
std::string transcriptBlock(const Message& message)
{
    std::string sender = std::string(partyAddress(message));
    if (isNamed(partyName(message))) {
        sender = std::string(partyName(message)) + "(" + sender + ")";
    }
    return withCrLf(transcriptLine(message.isFromMe ? "To" : "From", sender) +
                    transcriptLine("Data", message.dateText) + transcriptLine("Content", message.text) +
                    "\n");
}

template <typename Message>
void writeTranscript(const std::string& path, const std::vector<Message>& messages)
{
    platform::OutputFile file;
    if (file.create(path) != 0 || file.write(byteOrderMark.data(), byteOrderMark.size()) != 0) {
        return;
    }
    for (const Message& message : messages) {
        const std::string block = transcriptBlock(message);
        if (file.write(block.data(), block.size()) != 0) {
            return;
        }
    }
    file.close();
}

void writeCsv(const std::string& path, const std::vector<WhatsAppMessage>& messages)
{
    platform::OutputFile file;
    const std::string header = std::string(byteOrderMark) + "Chats,Name/Phone,Date,Type,Content\r\n";
    if (file.create(path) != 0 || file.write(header.data(), header.size()) != 0) {
        return;
    }
    for (const WhatsAppMessage& message : messages) {
        const std::string row =
            withCrLf(csvField(message.senderName) + "," + csvField(message.pushName) + "," +
                     csvField(message.dateText) + "," + (message.isFromMe ? "Send" : "Received") + "," +
                     csvField(message.text) + "\n");
        if (file.write(row.data(), row.size()) != 0) {
            return;
        }
    }
    file.close();
}

template <typename Message>
std::string bubble(const Message& message)
{
    std::string sender =
        std::string(isNamed(partyName(message)) ? partyName(message) : partyAddress(message));
    std::string fragment = "<div class=\"date\">Date: " + htmlEscape(message.dateText) + " ";
    const char* bubbleClass = nullptr;
    if (message.isFromMe) {
        fragment += "Me";
        bubbleClass = message.isDeleted ? "del_send_msg" : "send_msg";
    } else {
        fragment += htmlEscape(sender);
        bubbleClass = message.isDeleted ? "del_recv_msg" : "recv_msg";
    }
    fragment += ":</div>\r\n<div class=\"" + std::string(bubbleClass) + "\">" + htmlEscape(message.text) +
        "</div>\r\n";
    return fragment;
}

// Writes the page; returns 0 or the error of creating or writing it. Reports each message but
// the last as it is added; `answer` receives a non-zero answer that ended the loop.
template <typename Message>
std::int32_t writePage(const std::string& path, const std::vector<Message>& messages, const std::string& head,
                       const std::string& tail, const CopyProgressCallback& report, std::int32_t& answer)
{
    platform::OutputFile page;
    if (const std::int32_t error = page.create(path); error != 0) {
        return error;
    }
    std::string content;
    const std::uint64_t count = messages.size();
    std::uint64_t done = 0;
    for (const Message& message : messages) {
        content += bubble(message);
        ++done;
        if (done < count && report) {
            answer = report(static_cast<std::int32_t>(done * 100 / count), 0, path);
            if (answer != 0) {
                break;
            }
        }
    }
    std::int32_t error = page.write(head.data(), head.size());
    if (error == 0) {
        error = page.write(content.data(), content.size());
    }
    if (error == 0) {
        error = page.write(tail.data(), tail.size());
    }
    const std::int32_t closed = page.close();
    return error != 0 ? error : closed;
}

// The page's closing report: 100 with the error (or the answer that ended it); nothing for a
// conversation without messages that was written fine.
template <typename Message>
void writeChatPage(const std::string& path, const std::vector<Message>& messages, const std::string& head,
                   const std::string& tail, const CopyProgressCallback& report)
{
    std::int32_t answer = 0;
    const std::int32_t error = writePage(path, messages, head, tail, report, answer);
    const std::int32_t outcome = answer != 0 ? answer : error;
    if (report && (outcome != 0 || !messages.empty())) {
        report(100, outcome, path);
    }
}

// The next free name for `file` in `folder`; empty (so that creating it fails and nothing is
// replaced) when no free name is left.
std::string chatFilePath(const std::string& folder, const std::string& file)
{
    return makeUniquePath(platform::joinPath(folder, file));
}

} // namespace

std::string messageChatLabel(const MessageRecord& conversation)
{
    return safeName(messageChatNames(conversation.contactName, conversation.handle).label, "Unknown");
}

std::string whatsAppChatFileLabel(const WhatsAppMessage& conversation)
{
    return safeName(
        whatsAppChatLabel(conversation.memberNames(), conversation.memberJids(), conversation.partnerName()),
        "Unknown");
}

void writeMessageConversation(const MessageRecord& conversation, const std::vector<MessageRecord>& messages,
                              const std::string& folder, const HtmlTemplate& pageTemplate,
                              const CopyProgressCallback& report)
{
    platform::createFolderWithParents(folder);
    const std::string label = messageChatLabel(conversation);
    writeTranscript(chatFilePath(folder, label + ".txt"), messages);
    const std::string person =
        "Name: " + htmlEscape(conversation.contactName.empty() ? "Unknown" : conversation.contactName) +
        ", Phone: " + htmlEscape(conversation.handle);
    writeChatPage(chatFilePath(folder, label + ".html"), messages, pageTemplate.chatHead(person),
                  pageTemplate.tail(), report);
}

void writeWhatsAppConversation(const WhatsAppMessage& conversation,
                               const std::vector<WhatsAppMessage>& messages, const std::string& folder,
                               const HtmlTemplate& pageTemplate, const CopyProgressCallback& report)
{
    platform::createFolderWithParents(folder);
    const std::string label = whatsAppChatFileLabel(conversation);
    writeTranscript(chatFilePath(folder, label + ".txt"), messages);
    writeCsv(chatFilePath(folder, label + ".csv"), messages);
    const std::string person = "Name: " + htmlEscape(conversation.memberNames()) +
        ", Phone: " + htmlEscape(conversation.memberJids());
    writeChatPage(chatFilePath(folder, label + ".html"), messages, pageTemplate.chatHead(person),
                  pageTemplate.tail(), report);
}

} // namespace lumidex
