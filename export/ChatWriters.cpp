// Transcripts and CSV files are UTF-8 with a byte-order mark and CR LF line ends; pages are
// the template's bytes around the generated bubbles. Every inserted text is escaped for the
// page and quoted for the CSV, so no message can break the file it is written into.
#include "export/ChatWriters.h"

#include "export/BufferedWriter.h"
#include "export/ChatAttachments.h"
#include "export/PageText.h"
#include "export/RecoverNames.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

#include <initializer_list>

namespace lumidex {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
// The longest of the chat files' extensions; labels leave room for it and a counter.
constexpr std::string_view longestChatExtension = ".html";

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

// The transcript's words right-aligned in ten columns, each with a colon and a blank.
constexpr std::string_view toWord = "        To: ";
constexpr std::string_view fromWord = "      From: ";
constexpr std::string_view dateWord = "      Data: ";
constexpr std::string_view contentWord = "   Content: ";
constexpr std::string_view crLf = "\r\n";

// A named party shows its address in parentheses; without an address (the owner's own WhatsApp
// messages, stores without push names) the name stands alone rather than beside "()".
template <typename Message>
void appendTranscriptParty(std::string& out, const Message& message)
{
    if (!isNamed(partyName(message))) {
        appendWithCrLf(out, partyAddress(message));
        return;
    }
    appendWithCrLf(out, partyName(message));
    if (!partyAddress(message).empty()) {
        out += '(';
        appendWithCrLf(out, partyAddress(message));
        out += ')';
    }
}

// The user's own message in a group chat went to the group, which has no handle of its own.
void appendTranscriptParty(std::string& out, const MessageRecord& message)
{
    if (message.isGroup && message.isFromMe) {
        appendWithCrLf(out, message.chatName);
        return;
    }
    appendTranscriptParty<MessageRecord>(out, message);
}

bool hasAttachments(const AttachmentList& attachments)
{
    return attachments && !attachments->empty();
}

// Every value of a transcript block may hold line breaks: they end as "\r\n" like the lines.
// The attachments' part holds none (names and copies are made safe), and goes in as it is.
template <typename Message>
void appendTranscriptBlock(std::string& out, const Message& message, const AttachmentCopies& copies)
{
    out += message.isFromMe ? toWord : fromWord;
    appendTranscriptParty(out, message);
    out.append(crLf).append(dateWord);
    appendWithCrLf(out, message.dateText);
    out.append(crLf).append(contentWord);
    appendWithCrLf(out, message.text);
    if (hasAttachments(message.attachments)) {
        appendAttachmentsTranscriptText(out, message.attachments, copies, !message.text.empty());
    }
    out.append(crLf).append(crLf);
}

// The CSV's content field: the text and the attachments' files as the transcript has them,
// built in `content`, which the writer keeps for all its messages.
std::string_view contentText(const WhatsAppMessage& message, const AttachmentCopies& copies,
                             std::string& content)
{
    if (!hasAttachments(message.attachments)) {
        return message.text;
    }
    content.assign(message.text);
    appendAttachmentsTranscriptText(content, message.attachments, copies, !message.text.empty());
    return content;
}

// The row is quoted first and its line breaks turned into "\r\n" after, quoted ones too.
void appendCsvRow(std::string& out, const WhatsAppMessage& message, const AttachmentCopies& copies,
                  std::string& row, std::string& content)
{
    row.clear();
    appendCsvField(row, message.senderName);
    row += ',';
    appendCsvField(row, message.pushName);
    row += ',';
    appendCsvField(row, message.dateText);
    row += message.isFromMe ? ",Send," : ",Received,";
    appendCsvField(row, contentText(message, copies, content));
    row += '\n';
    appendWithCrLf(out, row);
}

// Creates a new file for `wanted` and writes `start`, then appends each message with
// `append(out, message)` to the buffer, which goes to the file whenever it is full. Returns 0
// or the error of creating, writing or closing it; `path` names the file (or the name that
// could not be created).
template <typename Message, typename Append>
std::int32_t writeLines(OutputNames& names, const std::string& wanted, std::string_view start,
                        const std::vector<Message>& messages, Append append, std::string& path)
{
    platform::OutputFile file;
    if (const std::int32_t error = names.createFile(wanted, file, path); error != 0) {
        return error;
    }
    BufferedWriter writer(file);
    writer.write(start);
    for (const Message& message : messages) {
        append(writer.pending(), message);
        if (writer.flushWhenFull() != 0) {
            break;
        }
    }
    return writer.close();
}

// Transcripts and CSV files report only when they fail: one cut short on a full disk is lost
// data, and its row says so with its own path.
void reportFailure(const CopyProgressCallback& report, std::int32_t error, const std::string& path)
{
    if (error != 0 && report) {
        report(100, error, path);
    }
}

template <typename Message>
void appendBubble(std::string& out, const Message& message, const AttachmentCopies& copies)
{
    out += "<div class=\"date\">Date: ";
    appendHtmlEscaped(out, message.dateText);
    out += ' ';
    std::string_view bubbleClass;
    if (message.isFromMe) {
        out += "Me";
        bubbleClass = message.isDeleted ? "del_send_msg" : "send_msg";
    } else {
        appendHtmlEscaped(out, isNamed(partyName(message)) ? partyName(message) : partyAddress(message));
        bubbleClass = message.isDeleted ? "del_recv_msg" : "recv_msg";
    }
    out.append(":</div>\r\n<div class=\"").append(bubbleClass).append("\">");
    appendHtmlEscaped(out, message.text);
    if (hasAttachments(message.attachments)) {
        appendAttachmentsHtml(out, message.attachments, copies);
    }
    out += "</div>\r\n";
}

// Writes head, the messages' bubbles and tail into the open page through a buffer, so a page of
// any length never sits in memory whole; returns 0 or the first error of writing or closing it,
// which ends the writing. Reports each message but the last as it is added; `answer` receives a
// non-zero answer that ended the loop.
template <typename Message>
std::int32_t writePage(platform::OutputFile& page, const std::string& path,
                       const std::vector<Message>& messages, const AttachmentCopies& copies,
                       const HtmlTemplate& pageTemplate, std::string_view person,
                       const CopyProgressCallback& report, std::int32_t& answer)
{
    BufferedWriter writer(page);
    pageTemplate.appendChatHead(writer.pending(), person);
    const std::uint64_t count = messages.size();
    std::uint64_t done = 0;
    for (const Message& message : messages) {
        appendBubble(writer.pending(), message, copies);
        if (writer.flushWhenFull() != 0) {
            break;
        }
        ++done;
        if (done < count && report) {
            answer = report(static_cast<std::int32_t>(done * 100 / count), 0, path);
            if (answer != 0) {
                break;
            }
        }
    }
    writer.write(pageTemplate.tail());
    return writer.close();
}

// Creates the page under its next free name and writes it. The closing report: 100 with the
// error (or the answer that ended it); nothing for a conversation without messages that was
// written fine, and no percent reports for a page that could not be created.
template <typename Message>
void writeChatPage(OutputNames& names, const std::string& wanted, const std::vector<Message>& messages,
                   const AttachmentCopies& copies, const HtmlTemplate& pageTemplate, std::string_view person,
                   const CopyProgressCallback& report)
{
    platform::OutputFile page;
    std::string path;
    std::int32_t answer = 0;
    std::int32_t error = names.createFile(wanted, page, path);
    if (error == 0) {
        error = writePage(page, path, messages, copies, pageTemplate, person, report, answer);
    }
    const std::int32_t outcome = answer != 0 ? answer : error;
    if (report && (outcome != 0 || !messages.empty())) {
        report(100, outcome, path);
    }
}

// Creates the conversation's folder; when that fails, every file of the conversation gets a
// failure row with the folder's error. Returns whether the folder is there.
bool makeChatFolder(const std::string& folder, const std::string& label,
                    std::initializer_list<std::string_view> extensions, const CopyProgressCallback& report)
{
    const std::int32_t error = platform::createFolderWithParents(folder);
    for (const std::string_view extension : extensions) {
        reportFailure(report, error, platform::joinPath(folder, label + std::string(extension)));
    }
    return error == 0;
}

} // namespace

std::string messageChatLabel(const MessageRecord& conversation)
{
    return fitNameStart(
        safeName(messageChatNames(conversation.contactName, conversation.handle).label, "Unknown"),
        longestChatExtension.size() + counterRoom);
}

std::string whatsAppChatFileLabel(const WhatsAppMessage& conversation)
{
    const std::string label = safeName(
        whatsAppChatLabel(conversation.memberNames(), conversation.memberJids(), conversation.partnerName()),
        "Unknown");
    return fitNameStart(label, longestChatExtension.size() + counterRoom);
}

void writeMessageConversation(const MessageRecord& conversation, const std::vector<MessageRecord>& messages,
                              const std::string& folder, const HtmlTemplate& pageTemplate, OutputNames& names,
                              const CopyProgressCallback& report, const AttachmentCopies& copies)
{
    const std::string label = messageChatLabel(conversation);
    const auto wanted = [&](std::string_view extension) {
        return platform::joinPath(folder, label + std::string(extension));
    };
    if (!makeChatFolder(folder, label, {".txt", ".html"}, report)) {
        return;
    }
    std::string path;
    reportFailure(report,
                  writeLines(
                      names, wanted(".txt"), byteOrderMark, messages,
                      [&](std::string& out, const MessageRecord& message) {
                          appendTranscriptBlock(out, message, copies);
                      },
                      path),
                  path);
    const std::string person =
        "Name: " + htmlEscape(conversation.contactName.empty() ? "Unknown" : conversation.contactName) +
        ", Phone: " + htmlEscape(conversation.handle);
    writeChatPage(names, wanted(".html"), messages, copies, pageTemplate, person, report);
}

void writeWhatsAppConversation(const WhatsAppMessage& conversation,
                               const std::vector<WhatsAppMessage>& messages, const std::string& folder,
                               const HtmlTemplate& pageTemplate, OutputNames& names,
                               const CopyProgressCallback& report, const AttachmentCopies& copies)
{
    const std::string label = whatsAppChatFileLabel(conversation);
    const auto wanted = [&](std::string_view extension) {
        return platform::joinPath(folder, label + std::string(extension));
    };
    if (!makeChatFolder(folder, label, {".txt", ".csv", ".html"}, report)) {
        return;
    }
    std::string path;
    std::string row;
    std::string content;
    reportFailure(report,
                  writeLines(
                      names, wanted(".txt"), byteOrderMark, messages,
                      [&](std::string& out, const WhatsAppMessage& message) {
                          appendTranscriptBlock(out, message, copies);
                      },
                      path),
                  path);
    reportFailure(report,
                  writeLines(
                      names, wanted(".csv"),
                      std::string(byteOrderMark) + "Chats,Name/Phone,Date,Type,Content\r\n", messages,
                      [&](std::string& out, const WhatsAppMessage& message) {
                          appendCsvRow(out, message, copies, row, content);
                      },
                      path),
                  path);
    const std::string person = "Name: " + htmlEscape(conversation.memberNames()) +
        ", Phone: " + htmlEscape(conversation.memberJids());
    writeChatPage(names, wanted(".html"), messages, copies, pageTemplate, person, report);
}

} // namespace lumidex
