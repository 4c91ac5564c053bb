#include "tools/fuzz/OutputChecks.h"

#include "platform/Text.h"
#include "records/GroupChats.h"
#include "records/TextOrder.h"

#include <cstdio>
#include <cstdlib>

namespace lumidex::fuzz {

void expect(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "lumidex fuzz: broken output property: %s\n", what);
        std::abort();
    }
}

void expectValidText(std::string_view text, const char* what)
{
    expect(platform::checkUtf8(text) == platform::Utf8Validity::Valid, what);
}

void expectDateText(std::string_view text, const char* what)
{
    if (text.empty()) {
        return;
    }
    static constexpr std::string_view shape = "dddd-dd-dd dd:dd:dd";
    bool matches = text.size() == shape.size();
    for (std::size_t index = 0; matches && index < shape.size(); ++index) {
        matches =
            shape[index] == 'd' ? text[index] >= '0' && text[index] <= '9' : text[index] == shape[index];
    }
    expect(matches, what);
}

void expectValidMessages(const ConversationMap& conversations)
{
    for (const auto& [handleId, messages] : conversations) {
        for (std::size_t index = 0; index < messages.size(); ++index) {
            const MessageRecord& message = messages[index];
            expect(message.handleId == handleId, "a message lies in the conversation of its handle");
            expect(message.isGroup == messages.front().isGroup,
                   "a conversation is a group or not, throughout");
            expect(!message.isGroup || handleId < 0, "a group's key lies below every handle");
            expect(message.isGroup || message.chatName.empty(), "only a group has a chat name");
            expect(message.chatName.size() <= maxGroupNameBytes, "a group name is cut to its limit");
            expectValidText(message.chatName, "message chat name is UTF-8");
            expect(!message.text.empty() || message.attachments,
                   "a stored message has a text or attachments");
            expectValidText(message.text, "message text is UTF-8");
            expectValidText(message.handle, "message handle is UTF-8");
            expectValidText(message.contactName, "message contact name is UTF-8");
            expectDateText(message.dateText, "message date is date text");
            if (index > 0) {
                expect(compareIgnoringCase(messages[index - 1].dateText, message.dateText) <= 0,
                       "a conversation is in ascending date order");
            }
        }
    }
}

void expectValidContacts(const std::vector<ContactRecord>& contacts)
{
    for (std::size_t index = 0; index < contacts.size(); ++index) {
        const ContactRecord& contact = contacts[index];
        expect(!contact.name.empty(), "a listed contact has a name");
        for (const std::string* text :
             {&contact.name, &contact.phone, &contact.email, &contact.homePage, &contact.organization}) {
            expectValidText(*text, "contact text is UTF-8");
        }
        if (index > 0) {
            expect(!lessIgnoringCase(contact.name, contacts[index - 1].name), "contacts are sorted by name");
        }
    }
}

void expectValidCalls(const std::vector<CallRecord>& calls)
{
    for (std::size_t index = 0; index < calls.size(); ++index) {
        const CallRecord& call = calls[index];
        expect(!call.address.empty(), "a stored call has an address");
        expectValidText(call.address, "call address is UTF-8");
        expectValidText(call.contactName, "call contact name is UTF-8");
        expectDateText(call.dateText, "call date is date text");
        if (index > 0) {
            expect(compareIgnoringCase(calls[index - 1].dateText, call.dateText) <= 0,
                   "calls are sorted from the oldest");
        }
    }
}

void expectValidNotes(const std::vector<NoteRecord>& notes)
{
    for (std::size_t index = 0; index < notes.size(); ++index) {
        const NoteRecord& note = notes[index];
        expectValidText(note.title, "note title is UTF-8");
        expectValidText(note.body, "note body is UTF-8");
        expectDateText(note.dateText, "note date is date text");
        if (index > 0) {
            expect(compareIgnoringCase(notes[index - 1].dateText, note.dateText) >= 0,
                   "notes are sorted newest first");
        }
    }
}

void expectValidChats(const WhatsAppChatMap& chats)
{
    for (const auto& [chatSession, messages] : chats) {
        for (std::size_t index = 0; index < messages.size(); ++index) {
            const WhatsAppMessage& message = messages[index];
            expect(message.chatSession == chatSession, "a WhatsApp message lies in its chat");
            expect(!message.text.empty() || message.attachments,
                   "a stored WhatsApp message has a text or an attachment");
            for (const std::string* text :
                 {&message.text, &message.senderName, &message.pushName, &message.memberNames(),
                  &message.memberJids(), &message.partnerName()}) {
                expectValidText(*text, "WhatsApp text is UTF-8");
            }
            expectDateText(message.dateText, "WhatsApp date is date text");
            if (index > 0) {
                expect(compareIgnoringCase(messages[index - 1].dateText, message.dateText) <= 0,
                       "a chat is in ascending date order");
            }
        }
    }
}

} // namespace lumidex::fuzz
