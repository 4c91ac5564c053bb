#include "cli/ScanJson.h"

namespace lumidex::cli {

namespace {

using nlohmann::json;

template <typename Item>
json mediaJson(const std::vector<Item>& items)
{
    json list = json::array();
    for (const Item& item : items) {
        json object = {{"name", item.name}, {"size", item.size}, {"path", item.path}};
        if constexpr (requires { item.appName; }) {
            object["appName"] = item.appName;
        }
        list.push_back(std::move(object));
    }
    return list;
}

json messagesJson(const ScanResults& results)
{
    json list = json::array();
    for (const MessageRecord& conversation : results.messages) {
        json messages = json::array();
        if (const auto found = results.conversations.find(conversation.handleId);
            found != results.conversations.end()) {
            for (const MessageRecord& message : found->second) {
                messages.push_back({{"isFromMe", message.isFromMe},
                                    {"rowId", message.rowId},
                                    {"dateText", message.dateText},
                                    {"text", message.text}});
            }
        }
        list.push_back({{"handleId", conversation.handleId},
                        {"handle", conversation.handle},
                        {"contactName", conversation.contactName},
                        {"isDeleted", conversation.isDeleted},
                        {"messages", std::move(messages)}});
    }
    return list;
}

json whatsAppJson(const ScanResults& results)
{
    json list = json::array();
    for (const WhatsAppMessage& chat : results.whatsAppConversations) {
        json messages = json::array();
        if (const auto found = results.whatsAppChats.find(chat.chatSession);
            found != results.whatsAppChats.end()) {
            for (const WhatsAppMessage& message : found->second) {
                messages.push_back({{"isFromMe", message.isFromMe},
                                    {"pk", message.pk},
                                    {"dateText", message.dateText},
                                    {"senderName", message.senderName},
                                    {"pushName", message.pushName},
                                    {"text", message.text}});
            }
        }
        list.push_back({{"chatSession", chat.chatSession},
                        {"partnerName", chat.partnerName()},
                        {"memberNames", chat.memberNames()},
                        {"memberJids", chat.memberJids()},
                        {"isDeleted", chat.isDeleted},
                        {"messages", std::move(messages)}});
    }
    return list;
}

json contactsJson(const std::vector<ContactRecord>& contacts)
{
    json list = json::array();
    for (const ContactRecord& contact : contacts) {
        list.push_back({{"name", contact.name},
                        {"phone", contact.phone},
                        {"email", contact.email},
                        {"homePage", contact.homePage},
                        {"organization", contact.organization},
                        {"isDeleted", contact.isDeleted}});
    }
    return list;
}

json callsJson(const std::vector<CallRecord>& calls)
{
    json list = json::array();
    for (const CallRecord& call : calls) {
        list.push_back({{"contactName", call.contactName},
                        {"address", call.address},
                        {"dateText", call.dateText},
                        {"answered", call.answered},
                        {"duration", call.duration},
                        {"isDeleted", call.isDeleted}});
    }
    return list;
}

json notesJson(const std::vector<NoteRecord>& notes)
{
    json list = json::array();
    for (const NoteRecord& note : notes) {
        list.push_back({{"title", note.title},
                        {"dateText", note.dateText},
                        {"body", note.body},
                        {"isDeleted", note.isDeleted}});
    }
    return list;
}

} // namespace

json categoriesJson(const ScanResults& results)
{
    return {{"Camera Roll", mediaJson(results.cameraRoll)},
            {"Photo Stream", mediaJson(results.photoStream)},
            {"App Photos", mediaJson(results.appPhotos)},
            {"App Videos", mediaJson(results.appVideos)},
            {"Messages", messagesJson(results)},
            {"Messages Attachments", mediaJson(results.messageAttachments)},
            {"Contacts", contactsJson(results.contacts)},
            {"Call History", callsJson(results.calls)},
            {"Notes", notesJson(results.notes)},
            {"WhatsApp", whatsAppJson(results)},
            {"WhatsApp Attachments", mediaJson(results.whatsAppAttachments)}};
}

} // namespace lumidex::cli
