// Tests of the message each listed attachment file belongs to: by stored file, in one-to-one and
// group conversations and WhatsApp chats, for files no message names, and for a file that several
// messages name.
#include "store/AttachmentOwners.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumidex {
namespace {

AttachmentList attachmentsAt(std::vector<std::string> paths)
{
    auto list = std::make_shared<std::vector<MessageAttachment>>();
    for (std::string& path : paths) {
        MessageAttachment attachment;
        attachment.name = "file";
        attachment.path = path;
        attachment.fileId = path.empty() ? "" : "id-" + path;
        list->push_back(std::move(attachment));
    }
    return list;
}

MessageRecord message(std::int32_t handleId, std::string date, std::string handle, std::string name,
                      std::vector<std::string> paths)
{
    MessageRecord record;
    record.handleId = handleId;
    record.dateText = std::move(date);
    record.handle = std::move(handle);
    record.contactName = std::move(name);
    record.text = "see attached";
    record.attachments = attachmentsAt(std::move(paths));
    return record;
}

AttachmentItem file(std::string path)
{
    return AttachmentItem {0, 10, "f.jpg", std::move(path)};
}

TEST(AttachmentOwners, EachFileTakesTheConversationAndDateOfItsMessage)
{
    ConversationMap conversations;
    conversations[1] = {message(1, "2024-01-01 10:00:00", "+1 555 0100", "Ann", {"/b/aa/1"}),
                        message(1, "2024-01-02 11:00:00", "+1 555 0100", "Ann", {"/b/bb/2", "/b/cc/3"})};
    conversations[2] = {message(2, "2024-02-01 09:00:00", "bo@example.org", "", {"/b/dd/4"})};
    MessageRecord group = message(70, "2024-03-01 08:00:00", "+1 555 0101", "Cy", {"/b/ee/5"});
    group.isGroup = 1;
    group.chatName = "Climbers";
    MessageRecord unnamedGroup = message(71, "2024-03-02 08:00:00", "+1 555 0102", "Di", {"/b/ff/6"});
    unnamedGroup.isGroup = 1;
    conversations[70] = {group};
    conversations[71] = {unnamedGroup};

    const std::vector<AttachmentItem> files = {file("/b/cc/3"), file("/b/aa/1"), file("/b/zz/9"),
                                               file("/b/dd/4"), file("/b/ee/5"), file("/b/ff/6")};
    const std::vector<AttachmentOwner> owners = attachmentOwners(files, conversations);
    ASSERT_EQ(owners.size(), files.size());
    const struct
    {
        std::string conversation;
        std::string date;
    } expected[] = {
        {"Ann", "2024-01-02 11:00:00"},            // the second attachment of a message
        {"Ann", "2024-01-01 10:00:00"},            //
        {"", ""},                                  // no message names it
        {"bo@example.org", "2024-02-01 09:00:00"}, // no contact name: the handle
        {"Climbers", "2024-03-01 08:00:00"},       // a group by its name
        {"Di", "2024-03-02 08:00:00"},             // a group without one: the sender
    };
    for (std::size_t index = 0; index < files.size(); ++index) {
        EXPECT_EQ(owners[index].conversation, expected[index].conversation) << files[index].path;
        EXPECT_EQ(owners[index].dateText, expected[index].date) << files[index].path;
    }
}

TEST(AttachmentOwners, AFileSeveralMessagesNameGoesToTheFirstConversationAndAMissingOneToNone)
{
    ConversationMap conversations;
    conversations[9] = {message(9, "2024-05-05 05:00:00", "+1 555 0109", "Later", {"/b/aa/1"})};
    conversations[3] = {message(3, "2024-05-06 06:00:00", "+1 555 0103", "First", {"/b/aa/1"}),
                        message(3, "2024-05-07 07:00:00", "+1 555 0103", "First", {""})};
    // A file the walk found under no path must not meet an attachment that is not in the backup.
    const std::vector<AttachmentOwner> owners =
        attachmentOwners(std::vector<AttachmentItem> {file("/b/aa/1"), file("")}, conversations);
    ASSERT_EQ(owners.size(), 2u);
    EXPECT_EQ(owners[0].conversation, "First");
    EXPECT_EQ(owners[0].dateText, "2024-05-06 06:00:00");
    EXPECT_TRUE(owners[1].conversation.empty());
    EXPECT_TRUE(owners[1].dateText.empty());
}

TEST(AttachmentOwners, WhatsAppFilesTakeTheChatsNameElseTheSender)
{
    const auto chatNamed = [](const char* partner) {
        auto names = std::make_shared<WhatsAppChatNames>();
        names->partnerName = partner;
        return names;
    };
    WhatsAppMessage inChat;
    inChat.dateText = "2024-06-01 12:00:00";
    inChat.chat = chatNamed("Hiking crew");
    inChat.senderName = "Ben";
    inChat.attachments = attachmentsAt({"/w/1"});
    WhatsAppMessage withoutChat = inChat;
    withoutChat.chat = nullptr;
    withoutChat.dateText = "2024-06-02 12:00:00";
    withoutChat.attachments = attachmentsAt({"/w/2"});
    WhatsAppMessage pushOnly = withoutChat;
    pushOnly.senderName.clear();
    pushOnly.pushName = "ben_w";
    pushOnly.attachments = attachmentsAt({"/w/3"});
    WhatsAppChatMap chats;
    chats[1] = {inChat};
    chats[2] = {withoutChat, pushOnly};

    const std::vector<MediaFileItem> files = {
        {1, "a.jpg", "/w/3"}, {1, "b.jpg", "/w/1"}, {1, "c.jpg", "/w/2"}, {1, "d.jpg", "/w/4"}};
    const std::vector<AttachmentOwner> owners = attachmentOwners(files, chats);
    ASSERT_EQ(owners.size(), 4u);
    EXPECT_EQ(owners[0].conversation, "ben_w");
    EXPECT_EQ(owners[1].conversation, "Hiking crew");
    EXPECT_EQ(owners[1].dateText, "2024-06-01 12:00:00");
    EXPECT_EQ(owners[2].conversation, "Ben");
    EXPECT_EQ(owners[2].dateText, "2024-06-02 12:00:00");
    EXPECT_TRUE(owners[3].conversation.empty());
}

} // namespace
} // namespace lumidex
