// The stored file's path is the key: the manifest gives one path per stored file, both to the
// media walks that list the files and to the locators that place the messages' attachments.
#include "store/AttachmentOwners.h"

#include "records/BackupDatabase.h"
#include "records/SmsAttachments.h"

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
            // try_emplace keeps the first message found for a path. The date comes from the
            // message, or from the attachment when the message has none.
            owners.try_emplace(
                attachment.path,
                AttachmentOwner {conversation,
                                 message.dateText.empty() ? attachment.dateText : message.dateText});
        }
    }
}

const std::string& conversationOf(const MessageRecord& message)
{
    // A group with a name shows that name; otherwise the contact's name is used, or the raw handle
    // when there is no contact name.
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
    // Owners line up with `files` by index. A file no message claims keeps a default owner.
    std::vector<AttachmentOwner> found(files.size());
    for (std::size_t index = 0; index < files.size(); ++index) {
        if (const auto owner = owners.find(files[index].path); owner != owners.end()) {
            found[index] = owner->second;
        } else if constexpr (requires { files[index].dateText; }) {
            found[index].dateText = files[index].dateText;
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
            // Messages without attachments are skipped before the conversation name is chosen.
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

std::int32_t readDatesOfAttachmentsWithoutMessage(const std::string& messagesDbPath,
                                                  const AttachmentLocator& locate, AttachmentDates& dates)
{
    // Cleared first, so a failed open leaves no dates.
    dates.clear();
    BackupDatabase database;
    if (const std::int32_t opened = database.open(messagesDbPath); opened != 0) {
        return opened;
    }
    std::vector<MessageAttachment> attachments;
    const std::int32_t read = readSmsAttachmentsWithoutMessage(database, {}, attachments);
    // The database is closed before the locator runs, because each lookup checks a file on disk.
    database.close();
    // Only the dated rows are looked for: each look checks the stored file on disk.
    for (MessageAttachment& attachment : attachments) {
        if (attachment.dateText.empty()) {
            continue;
        }
        if (locate) {
            locate(attachment);
        }
        if (!attachment.path.empty()) {
            // The first date found for a stored path wins. Path and date are moved out, since the
            // attachments are not used afterwards.
            dates.try_emplace(std::move(attachment.path), std::move(attachment.dateText));
        }
    }
    // The read's status is returned even though the dates of the rows it did read are kept.
    return read;
}

void dateAttachmentFiles(std::vector<AttachmentItem>& files, const AttachmentDates& dates)
{
    if (dates.empty()) {
        return;
    }
    for (AttachmentItem& file : files) {
        if (const auto found = dates.find(file.path); found != dates.end()) {
            // A file found in `dates` has its own date overwritten; other files keep theirs.
            file.dateText = found->second;
        }
    }
}

} // namespace lumidex
