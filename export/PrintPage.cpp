// The blocks are built straight into one string: a page of tens of thousands of calls is made
// in about the time the recover run takes for its call-history page.
#include "export/PrintPage.h"

#include "export/CallStatus.h"
#include "platform/Files.h"
#include "store/StatisticsObj.h"

#include <string_view>

namespace lumidex {

namespace {

constexpr std::string_view contentMark = "{|content|}";
// The print template is a small page; anything larger is not one of ours.
constexpr std::size_t maximumTemplateSize = 16u << 20;

void appendValue(std::string& out, std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char character = text[i];
        switch (character) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            out += "<br>";
            break;
        case '\n':
            out += "<br>";
            break;
        default:
            out += character;
        }
    }
}

void appendLine(std::string& out, std::string_view label, std::string_view value)
{
    out += "<p><span>";
    out += label;
    out += "</span>";
    appendValue(out, value);
    out += "</p>\r\n";
}

bool isTicked(const PrintChoice& choice, std::size_t index)
{
    return index < choice.ticked.size() && choice.ticked[index];
}

// Whether the row at `index` of a list goes into the page.
template <typename Record>
bool isChosen(const PrintChoice& choice, std::size_t index, const Record& record)
{
    return isTicked(choice, index) && (!choice.deletedOnly || record.isDeleted != 0);
}

bool isSet(const std::atomic<bool>& cancel)
{
    return cancel.load(std::memory_order_relaxed);
}

void appendMessage(std::string& out, const MessageRecord& message)
{
    const bool named = !message.contactName.empty() && message.contactName != "Unknown";
    out += "<div>\r\n<p><span>";
    out += message.isFromMe != 0 ? "To:" : "From:";
    out += "</span>";
    if (named) {
        appendValue(out, message.contactName);
        out += '(';
        appendValue(out, message.handle);
        out += ')';
    } else {
        appendValue(out, message.handle);
    }
    out += "</p>\r\n";
    appendLine(out, "Date:", message.dateText);
    appendLine(out, "Content:", message.text);
    out += "</div>\r\n";
}

void appendContact(std::string& out, const ContactRecord& contact)
{
    out += "<div>\r\n";
    appendLine(out, "Name:", contact.name);
    appendLine(out, "Phone Number:", contact.phone);
    appendLine(out, "Company:", contact.organization);
    appendLine(out, "Email:", contact.email);
    appendLine(out, "URL:", contact.homePage);
    out += "</div>\r\n";
}

void appendCall(std::string& out, const CallRecord& call)
{
    // Direction and length read as the call list shows them.
    out += "<div>\r\n";
    appendLine(out, "Name:", call.contactName);
    appendLine(out, "Phone Number:", call.address);
    appendLine(out, "Date:", call.dateText);
    appendLine(out, "Type:", callDirectionText(call));
    appendLine(out, "Duration:", callOutcomeText(call));
    out += "</div>\r\n";
}

void appendNote(std::string& out, const NoteRecord& note)
{
    out += "<div>\r\n";
    appendLine(out, "Title:", note.title);
    appendLine(out, "Date:", note.dateText);
    appendLine(out, "Notes:", note.body);
    out += "</div>\r\n";
}

void appendWhatsAppHead(std::string& out, const WhatsAppMessage& conversation)
{
    out += "<div>\r\n";
    appendLine(out, "Chats:", conversation.partnerName());
    appendLine(out, "Name:",
               conversation.memberNames().empty() ? conversation.senderName : conversation.memberNames());
    appendLine(out, "Phone Number:",
               conversation.memberJids().empty() ? conversation.pushName : conversation.memberJids());
    out += "<p><span>Content:</span></p>\r\n";
}

void appendWhatsAppMessage(std::string& out, const WhatsAppMessage& message)
{
    out += "<p>";
    appendValue(out, message.isFromMe != 0 ? std::string_view("Me") : std::string_view(message.senderName));
    out += " (";
    appendValue(out, message.dateText);
    out += "): ";
    appendValue(out, message.text);
    out += "</p>";
}

// The blocks of a list with one block per record.
template <typename Record, typename Append>
std::int32_t buildList(const PrintChoice& choice, const std::vector<Record>& records,
                       const std::atomic<bool>& cancel, std::string& out, Append append)
{
    for (std::size_t index = 0; index < records.size(); ++index) {
        if (isSet(cancel)) {
            return PrintPage::cancelled;
        }
        if (isChosen(choice, index, records[index])) {
            append(out, records[index]);
        }
    }
    return 0;
}

std::int32_t buildMessages(const PrintChoice& choice, const ScanResults& results,
                           const std::atomic<bool>& cancel, std::string& out)
{
    for (std::size_t index = 0; index < results.messages.size(); ++index) {
        if (!isChosen(choice, index, results.messages[index])) {
            continue;
        }
        const auto found = results.conversations.find(results.messages[index].handleId);
        if (found == results.conversations.end()) {
            continue;
        }
        for (const MessageRecord& message : found->second) {
            if (isSet(cancel)) {
                return PrintPage::cancelled;
            }
            appendMessage(out, message);
        }
    }
    return 0;
}

std::int32_t buildWhatsApp(const PrintChoice& choice, const ScanResults& results,
                           const std::atomic<bool>& cancel, std::string& out)
{
    for (std::size_t index = 0; index < results.whatsAppConversations.size(); ++index) {
        const WhatsAppMessage& conversation = results.whatsAppConversations[index];
        if (!isChosen(choice, index, conversation)) {
            continue;
        }
        const auto found = results.whatsAppChats.find(conversation.chatSession);
        if (found == results.whatsAppChats.end()) {
            continue;
        }
        appendWhatsAppHead(out, conversation);
        for (const WhatsAppMessage& message : found->second) {
            if (isSet(cancel)) {
                return PrintPage::cancelled;
            }
            appendWhatsAppMessage(out, message);
        }
        out += "</div>\r\n";
    }
    return 0;
}

} // namespace

PrintChoice printChoiceOf(const CStatisticsObj& statistics, ItemKind kind, bool deletedOnly)
{
    PrintChoice choice {kind, deletedOnly, {}};
    for (const ItemEntry& entry : statistics.entries()) {
        if (entry.isGroup || entry.kind != kind) {
            continue;
        }
        if (entry.index >= choice.ticked.size()) {
            choice.ticked.resize(entry.index + 1, false);
        }
        choice.ticked[entry.index] = entry.ticked;
    }
    return choice;
}

std::string printValue(std::string_view text)
{
    std::string value;
    value.reserve(text.size());
    appendValue(value, text);
    return value;
}

void PrintPage::loadTemplate(const std::string& path)
{
    if (m_templateRead) {
        return;
    }
    std::string whole;
    if (platform::readFileBytes(path, maximumTemplateSize, whole) != 0) {
        return;
    }
    m_templateRead = true;
    const std::size_t mark = whole.find(contentMark);
    if (mark == std::string::npos) {
        m_head = std::move(whole);
        return;
    }
    m_head = whole.substr(0, mark);
    m_tail = whole.substr(mark + contentMark.size());
}

std::int32_t PrintPage::build(const PrintChoice& choice, const ScanResults& results,
                              const std::atomic<bool>& cancel)
{
    std::string blocks;
    std::int32_t result = 0;
    switch (choice.kind) {
    case ItemKind::Messages:
        result = buildMessages(choice, results, cancel, blocks);
        break;
    case ItemKind::Contacts:
        result = buildList(choice, results.contacts, cancel, blocks, appendContact);
        break;
    case ItemKind::CallHistory:
        blocks.reserve(results.calls.size() * 256);
        result = buildList(choice, results.calls, cancel, blocks, appendCall);
        break;
    case ItemKind::Notes:
        result = buildList(choice, results.notes, cancel, blocks, appendNote);
        break;
    case ItemKind::WhatsApp:
        result = buildWhatsApp(choice, results, cancel, blocks);
        break;
    default:
        break;
    }
    if (result == 0) {
        m_content += blocks;
    }
    return result;
}

std::int32_t PrintPage::write(const std::string& path) const
{
    platform::OutputFile file;
    if (const std::int32_t error = file.create(path); error != 0) {
        return error;
    }
    std::int32_t error = file.write(m_head.data(), m_head.size());
    if (error == 0) {
        error = file.write(m_content.data(), m_content.size());
    }
    if (error == 0) {
        error = file.write(m_tail.data(), m_tail.size());
    }
    const std::int32_t closed = file.close();
    return error != 0 ? error : closed;
}

} // namespace lumidex
