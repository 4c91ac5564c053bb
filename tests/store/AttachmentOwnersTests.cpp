// Tests of the message each listed attachment file belongs to: by stored file, in one-to-one and
// group conversations and WhatsApp chats, for files no message names, and for a file that several
// messages name; and of the own dates of the attachments whose message is gone.
#include "platform/ResultCodes.h"
#include "store/AttachmentOwners.h"
#include "tests/fixtures/MessagesDatabase.h"
#include "tests/fixtures/ScopedTimeZone.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumidex {
namespace {

// Builds a shared list with one attachment per path, each with the same name and a file id derived
// from its path. An empty path gets an empty file id, so it stands for an attachment that is not
// in the backup.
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

// Groups are made by setting isGroup, and chatName where wanted, on the returned record.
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
    // Only the path differs between files, so it alone ties a file to an attachment of a message.
    return AttachmentItem {0, 10, "f.jpg", std::move(path)};
}

// Files are listed out of message order and one has no message. Each owner is checked by the
// file's position, so owners must come back one per file in the files' order.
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
    // Conversation 9 is added before conversation 3, yet the shared file is expected to go to
    // conversation 3.
    conversations[9] = {message(9, "2024-05-05 05:00:00", "+1 555 0109", "Later", {"/b/aa/1"})};
    // The later message holds an attachment with an empty path, as an attachment that is not in
    // the backup has.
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

// A file whose message is gone used to show no date at all, though its attachment row had one.
TEST(AttachmentOwners, WithoutAMessageDateTheAttachmentsOwnDateIsShown)
{
    ConversationMap conversations;
    MessageRecord undated = message(1, "", "+1 555 0100", "Ann", {"/b/aa/1", "/b/bb/2"});
    // A copy of the shared list is made and swapped in, so the date is set without writing through
    // the list the record was built with.
    auto attachments = std::make_shared<std::vector<MessageAttachment>>(*undated.attachments);
    (*attachments)[0].dateText = "2023-03-08 20:26:40";
    undated.attachments = attachments;
    MessageRecord dated = message(2, "2024-01-01 10:00:00", "+1 555 0102", "Bo", {"/b/cc/3"});
    auto datedAttachments = std::make_shared<std::vector<MessageAttachment>>(*dated.attachments);
    (*datedAttachments)[0].dateText = "2020-01-06 10:40:00";
    dated.attachments = datedAttachments;
    conversations[1] = {undated};
    conversations[2] = {dated};

    std::vector<AttachmentItem> files = {file("/b/aa/1"), file("/b/bb/2"), file("/b/cc/3"), file("/b/dd/4"),
                                         file("/b/ee/5")};
    files[3].dateText = "2016-11-05 00:53:20"; // its attachment row is joined to no message
    const std::vector<AttachmentOwner> owners = attachmentOwners(files, conversations);
    ASSERT_EQ(owners.size(), files.size());
    const struct
    {
        std::string conversation;
        std::string date;
    } expected[] = {
        {"Ann", "2023-03-08 20:26:40"}, // the message has no date: the attachment's own
        {"Ann", ""},                    // neither has one
        {"Bo", "2024-01-01 10:00:00"},  // the message's date comes first
        {"", "2016-11-05 00:53:20"},    // no message: the file's own date, no conversation
        {"", ""},                       // nothing names it
    };
    for (std::size_t index = 0; index < files.size(); ++index) {
        EXPECT_EQ(owners[index].conversation, expected[index].conversation) << files[index].path;
        EXPECT_EQ(owners[index].dateText, expected[index].date) << files[index].path;
    }
    // With an empty map the file's own date is still returned, so the fallback does not depend on
    // finding attachments to match.
    EXPECT_EQ(attachmentOwners(files, ConversationMap {})[3].dateText, "2016-11-05 00:53:20")
        << "also where no conversation has attachments";
}

TEST(AttachmentOwners, TheAttachmentsWithoutMessageGiveTheirFilesTheirOwnDate)
{
    using namespace fixtures;
    // The time zone is fixed so that the expected date texts do not depend on the machine's zone.
    const ScopedTimeZone utc("UTC0");
    MessagesDatabase database;
    database.attachmentSchema = AttachmentSchema::Current;
    database.handles = {{.rowId = 1, .id = "+447700900123"}};
    database.chats = {{.rowId = 1, .chatIdentifier = "+447700900123", .handleIds = {1}}};
    const auto attachment = [](std::int64_t row, SqlValue created) {
        return SmsAttachment {.rowId = row,
                              .filename =
                                  "~/Library/SMS/Attachments/aa/10/G/" + std::to_string(row) + ".jpeg",
                              .createdDate = std::move(created)};
    };
    // Attachment 3 has a created date of zero and is expected to count as undated. Attachments 4
    // and 5 share a created value, but only 4 is located.
    database.attachments = {attachment(1, std::int64_t {500'000'000}),
                            attachment(2, std::int64_t {700'000'000'000'000'000}),
                            attachment(3, std::int64_t {0}), attachment(4, std::int64_t {600'000'000}),
                            attachment(5, std::int64_t {600'000'000})};
    // 1 is shown by its message; 2, 3 and 4 are joined to no message; 5 is not in the backup.
    database.messages = {{.rowId = 1, .text = "hi", .handleId = 1, .date = 600000000, .attachmentIds = {1}}};
    TempFolder folder;
    writeMessagesDatabase(folder / "sms.db", database);

    std::vector<std::string> looked;
    // Records each name it is asked for and gives every attachment but 5.jpeg a stored path, so 5
    // stands for a dated file the backup lacks.
    const AttachmentLocator locate = [&looked](MessageAttachment& found) {
        looked.push_back(found.name);
        if (found.name != "5.jpeg") {
            found.path = "/b/" + found.name;
        }
    };
    // A stale entry is put in beforehand to show that the read replaces the map rather than adding
    // to it.
    AttachmentDates dates {{"/b/stale", "2000-01-01 00:00:00"}};
    ASSERT_EQ(readDatesOfAttachmentsWithoutMessage(folder / "sms.db", locate, dates), result::Success);
    EXPECT_EQ(dates,
              (AttachmentDates {{"/b/2.jpeg", "2023-03-08 20:26:40"}, {"/b/4.jpeg", "2020-01-06 10:40:00"}}));
    // Row 1 is not looked for because its message shows it, and row 3 because its date is zero.
    // Row 5 is looked for but, having no path, gets no entry.
    EXPECT_EQ(looked, (std::vector<std::string> {"2.jpeg", "4.jpeg", "5.jpeg"}))
        << "only the dated rows are looked for on disk";

    std::vector<AttachmentItem> files = {file("/b/1.jpeg"), file("/b/2.jpeg"), file("/b/9.jpeg")};
    // Dates are applied by stored path: only the file at 2.jpeg has an entry, so the file shown by
    // its message and an unknown file stay undated.
    dateAttachmentFiles(files, dates);
    EXPECT_EQ(files[0].dateText, "");
    EXPECT_EQ(files[1].dateText, "2023-03-08 20:26:40");
    EXPECT_EQ(files[2].dateText, "");

    // A database that cannot be opened fails the read and leaves the map empty rather than holding
    // the earlier dates.
    EXPECT_NE(readDatesOfAttachmentsWithoutMessage(folder / "missing.db", locate, dates), result::Success);
    EXPECT_TRUE(dates.empty());
}

TEST(AttachmentOwners, WhatsAppFilesTakeTheChatsNameElseTheSender)
{
    // Makes a shared set of chat names with only the partner name filled.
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
    // Copies of the first message drop the chat, then the sender name, stepping down the order of
    // names an owner takes: the chat's partner name, then the sender name, then the push name.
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

    // The files are listed out of order, and /w/4 is named by no message, so its owner is empty.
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
