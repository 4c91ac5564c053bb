// The stored file's path is the key: the manifest gives one path per stored file, both to the
// media walks that list the files and to the locators that place the messages' attachments.
#include "store/AttachmentOwners.h"

#include <string_view>
#include <unordered_map>

namespace lumidex {

namespace {

// The owners by stored file path; the map holds views into the messages, which outlive it.
using OwnersByPath = std::unordered_map<std::string_view, AttachmentOwner>;

template <typename Message>
void addOwner(OwnersByPath& owners, const Message& message, const std::string& conversation)
{
    for (const MessageAttachment& attachment : attachmentsOf(message.attachments)) {
        if (!attachment.path.empty()) {
            owners.try_emplace(attachment.path, AttachmentOwner {conversation, message.dateText});
        }
    }
}

const std::string& conversationOf(const MessageRecord& message)
{
    if (message.isGroup != 0 && !message.chatName.empty()) {
        return message.chatName;
    }
    return message.contactName.empty() ? message.handle : message.contactName;
}

const std::string& conversationOf(const WhatsAppMessage& message)
{
    if (!message.partnerName().empty()) {
        return message.partnerName();
    }
    return message.senderName.empty() ? message.pushName : message.senderName;
}

template <typename Item>
std::vector<AttachmentOwner> ownersOf(const std::vector<Item>& files, const OwnersByPath& owners)
{
    std::vector<AttachmentOwner> found(files.size());
    if (owners.empty()) {
        return found;
    }
    for (std::size_t index = 0; index < files.size(); ++index) {
        if (const auto owner = owners.find(files[index].path); owner != owners.end()) {
            found[index] = owner->second;
        }
    }
    return found;
}

template <typename Item, typename Conversations>
std::vector<AttachmentOwner> attachmentOwnersOf(const std::vector<Item>& files,
                                                const Conversations& conversations)
{
    OwnersByPath owners;
    for (const auto& [key, messages] : conversations) {
        for (const auto& message : messages) {
            if (message.attachments) {
                addOwner(owners, message, conversationOf(message));
            }
        }
    }
    return ownersOf(files, owners);
}

} // namespace

std::vector<AttachmentOwner> attachmentOwners(const std::vector<AttachmentItem>& files,
                                              const ConversationMap& conversations)
{
    return attachmentOwnersOf(files, conversations);
}

std::vector<AttachmentOwner> attachmentOwners(const std::vector<MediaFileItem>& files,
                                              const WhatsAppChatMap& chats)
{
    return attachmentOwnersOf(files, chats);
}

} // namespace lumidex
