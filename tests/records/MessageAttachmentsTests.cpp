// Tests of the attachments that the message and WhatsApp readers give their messages, on sms.db
// and ChatStorage.sqlite fixtures with the real tables of old and current releases.
#include "platform/ResultCodes.h"
#include "records/MessageReader.h"
#include "records/SmsAttachments.h"
#include "records/WhatsAppReader.h"
#include "tests/fixtures/AddressBookDatabase.h"
#include "tests/fixtures/DeletedRows.h"
#include "tests/fixtures/MessagesDatabase.h"
#include "tests/fixtures/ScopedTimeZone.h"
#include "tests/fixtures/TempFolder.h"
#include "tests/fixtures/WhatsAppDatabase.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lumidex {
namespace {

using namespace fixtures;

// The three-byte UTF-8 mark a message's text can hold in place of its attachment; message 3 below
// holds only this mark as its text.
constexpr const char* replacementMark = "\xEF\xBF\xBC";

// Builds one conversation whose four attachments each lack different columns and whose five
// messages cover text, NULL text, mark-only text, empty text and plain text. Setting
// attachmentSchema makes the fixture write the attachment table as that release lays it out.
MessagesDatabase withAttachments(AttachmentSchema schema)
{
    MessagesDatabase database;
    database.attachmentSchema = schema;
    database.handles = {{.rowId = 1, .id = "+447700900123"}};
    database.chats = {{.rowId = 1, .chatIdentifier = "+447700900123", .handleIds = {1}}};
    // Attachment 2 has no MIME type, so its kind must come from the type identifier; attachment 3
    // has only a file name and a NULL size, so its kind must come from the .mov extension and its
    // size reads as 0.
    database.attachments = {
        {.rowId = 1,
         .filename = "~/Library/SMS/Attachments/ab/11/GUID-1/IMG_0001.HEIC",
         .mimeType = "image/heic",
         .uti = "public.heic",
         .transferName = "Beach.HEIC",
         .totalBytes = std::int64_t {123456}},
        {.rowId = 2,
         .filename = "/var/mobile/Library/SMS/Attachments/cd/12/GUID-2/Audio Message.caf",
         .uti = "com.apple.coreaudio-format",
         .transferName = "Audio Message.caf",
         .totalBytes = std::int64_t {2048}},
        {.rowId = 3, .filename = "~/Library/SMS/Attachments/ef/13/GUID-3/clip.mov", .totalBytes = sqlNull},
        {.rowId = 4,
         .filename = "~/Library/SMS/Attachments/01/14/GUID-4/notes.pdf",
         .mimeType = "application/pdf",
         .uti = "com.adobe.pdf"},
    };
    // Message 1 lists attachment 3 before 1, which fixes the order the test expects; message 4 has
    // empty text and no attachments and is expected to be dropped.
    database.messages = {
        {.rowId = 1, .text = "Look", .handleId = 1, .date = 600000000, .attachmentIds = {3, 1}},
        {.rowId = 2, .text = sqlNull, .handleId = 1, .date = 600000010, .attachmentIds = {2}},
        {.rowId = 3,
         .text = std::string(replacementMark),
         .handleId = 1,
         .date = 600000020,
         .attachmentIds = {4}},
        {.rowId = 4, .text = "", .handleId = 1, .date = 600000030},
        {.rowId = 5, .text = "plain", .handleId = 1, .date = 600000040},
    };
    return database;
}

struct ReadMessages
{
    std::int32_t result = 0;
    std::vector<MessageRecord> messages; // the one conversation's
};

// Writes an empty address book so that the reader has one to open, reads sms.db, and flattens
// every conversation, in the map's order, into one list. An empty locator is the default.
ReadMessages readAll(const TempFolder& folder, const AttachmentLocator& locate = {})
{
    writeAddressBook(folder / "AddressBook.sqlitedb", AddressBookLayout::Newer, {});
    ConversationMap conversations;
    ReadMessages read;
    read.result = readMessages({}, folder / "sms.db", folder / "AddressBook.sqlitedb", conversations, locate);
    for (auto& [key, messages] : conversations) {
        read.messages.insert(read.messages.end(), messages.begin(), messages.end());
    }
    return read;
}

// The three fields the tests compare; the defaulted == lets EXPECT_EQ compare whole vectors of
// them.
struct Shown
{
    std::string name;
    AttachmentKind kind;
    std::uint64_t size;
    bool operator==(const Shown&) const = default;
};

// Reduces a message's attachments to their shown fields, in list order.
std::vector<Shown> shown(const MessageRecord& message)
{
    std::vector<Shown> result;
    for (const MessageAttachment& attachment : attachmentsOf(message.attachments)) {
        result.push_back({attachment.name, attachment.kind, attachment.size});
    }
    return result;
}

// gtest finds this PrintTo through argument-dependent lookup and uses it to print a Shown in
// failure messages, with the kind by name.
void PrintTo(const Shown& shown, std::ostream* out)
{
    *out << "{" << shown.name << ", " << attachmentKindName(shown.kind) << ", " << shown.size << "}";
}

// Until now a message was kept only for its text: a photo sent without a word (text NULL, or only
// the mark that stands for the photo) and everything it carried were lost.
TEST(MessageAttachments, EveryReleaseGivesMessagesTheirAttachmentsAndKeepsThoseWithoutText)
{
    // The same fixture is written in each of the three attachment layouts and must give the same
    // messages.
    for (const AttachmentSchema schema :
         {AttachmentSchema::Ios6, AttachmentSchema::Ios9, AttachmentSchema::Current}) {
        SCOPED_TRACE(static_cast<int>(schema));
        // The Ios6 layout is expected to give no sent name and no size, so the name comes from the
        // stored path and the size reads as 0.
        const bool sentNames = schema != AttachmentSchema::Ios6;
        TempFolder folder;
        writeMessagesDatabase(folder / "sms.db", withAttachments(schema));
        const ReadMessages read = readAll(folder);
        EXPECT_EQ(read.result, result::Success);
        // Five messages are written and four are expected: message 4, with empty text and no
        // attachments, is the one left out.
        ASSERT_EQ(read.messages.size(), 4u) << "the empty message without attachments is still left out";

        EXPECT_EQ(read.messages[0].text, "Look");
        EXPECT_EQ(shown(read.messages[0]),
                  (std::vector<Shown> {{"clip.mov", AttachmentKind::Video, 0},
                                       {sentNames ? "Beach.HEIC" : "IMG_0001.HEIC", AttachmentKind::Picture,
                                        sentNames ? 123456u : 0u}}))
            << "in the join's order; the sent name and size where the release has them";
        // The stored path is kept exactly as written, with its leading "~".
        EXPECT_EQ(attachmentsOf(read.messages[0].attachments)[1].devicePath,
                  "~/Library/SMS/Attachments/ab/11/GUID-1/IMG_0001.HEIC");

        EXPECT_EQ(read.messages[1].text, "") << "text NULL";
        EXPECT_EQ(shown(read.messages[1]),
                  (std::vector<Shown> {{"Audio Message.caf", AttachmentKind::Sound, sentNames ? 2048u : 0u}}))
            << "no MIME type: the uniform type identifier";
        // A text made only of the mark reads as "" when the message has an attachment; compare
        // 404, where it is kept.
        EXPECT_EQ(read.messages[2].text, "") << "the attachment's mark is no text";
        EXPECT_EQ(shown(read.messages[2]), (std::vector<Shown> {{"notes.pdf", AttachmentKind::Other, 0}}));
        EXPECT_EQ(read.messages[3].text, "plain");
        // A message with no attachments holds a null list rather than an empty one.
        EXPECT_EQ(read.messages[3].attachments, nullptr);
        for (const MessageRecord& message : read.messages) {
            for (const MessageAttachment& attachment : attachmentsOf(message.attachments)) {
                // With the default empty locator, no attachment may be marked as found in the
                // backup.
                EXPECT_FALSE(attachment.inBackup()) << "without a locator nothing is in the backup";
            }
        }
    }
}

// Adds a sticker alone on message 10, a link-preview payload on message 11, and a picture on
// message 12 whose associatedMessageType is set; the link message is the last by date, hence index
// 4 below.
TEST(MessageAttachments, StickersTapbacksAndLinkPreviewPayloadsStayOut)
{
    MessagesDatabase database = withAttachments(AttachmentSchema::Current);
    database.attachments.push_back({.rowId = 10,
                                    .filename = "~/Library/SMS/StickerCache/8/STICKER/sticker.heic",
                                    .mimeType = "image/heic",
                                    .isSticker = std::int64_t {1}});
    database.attachments.push_back(
        {.rowId = 11,
         .filename = "~/Library/SMS/Attachments/aa/10/GUID/x.pluginPayloadAttachment",
         .transferName = "4F2A.pluginPayloadAttachment"});
    database.attachments.push_back(
        {.rowId = 12, .filename = "~/Library/SMS/Attachments/bb/11/GUID/y.jpeg", .mimeType = "image/jpeg"});
    database.messages.push_back({.rowId = 10, .handleId = 1, .date = 600000100, .attachmentIds = {10}});
    database.messages.push_back({.rowId = 11,
                                 .text = "https://example.com",
                                 .handleId = 1,
                                 .date = 600000110,
                                 .attachmentIds = {11}});
    database.messages.push_back({.rowId = 12,
                                 .handleId = 1,
                                 .date = 600000120,
                                 .attachmentIds = {12},
                                 .associatedMessageType = std::int64_t {2000}});
    TempFolder folder;
    writeMessagesDatabase(folder / "sms.db", database);
    const ReadMessages read = readAll(folder);
    // The four earlier messages plus the link message make 5; messages 10 and 12 are dropped.
    ASSERT_EQ(read.messages.size(), 5u) << "a sticker alone and a tapback are no message of their own";
    EXPECT_EQ(read.messages[4].text, "https://example.com");
    EXPECT_EQ(read.messages[4].attachments, nullptr) << "a link preview's payload is no attachment";
}

// A join table without its UNIQUE constraint may repeat a pair, and its rows may name messages and
// attachments that are gone.
TEST(MessageAttachments, RepeatedAndDanglingJoinsGiveEachAttachmentOnce)
{
    // The rebuilt join repeats (1, 3), (1, 1) and (2, 2), names attachment 99 and message 77,
    // neither of which exists, and adds NULL and text ids. Message 3 gets no join row at all.
    TempFolder folder;
    writeMessagesDatabase(folder / "sms.db", withAttachments(AttachmentSchema::Current));
    changeDatabase(folder / "sms.db",
                   "DROP TABLE message_attachment_join;"
                   "CREATE TABLE message_attachment_join (message_id INTEGER, attachment_id INTEGER);"
                   "INSERT INTO message_attachment_join VALUES (1, 3), (1, 1), (1, 3), (1, 1), (1, 99),"
                   " (77, 2), (2, 2), (2, 2), (NULL, 2), (2, NULL), ('x', 'y');",
                   false);
    const ReadMessages read = readAll(folder);
    EXPECT_EQ(read.result, result::Success);
    ASSERT_EQ(read.messages.size(), 4u);
    // ASSERT before indexing: the repeated pairs must give two attachments for message 1, not
    // four.
    ASSERT_EQ(shown(read.messages[0]).size(), 2u);
    // clip.mov stays first, as its join row comes first.
    EXPECT_EQ(shown(read.messages[0])[0].name, "clip.mov");
    EXPECT_EQ(shown(read.messages[1]).size(), 1u);
    EXPECT_EQ(read.messages[2].attachments, nullptr) << "its attachment lost its join row";
    // With no attachment, the mark-only text is kept unchanged, which also keeps message 3 among
    // the four.
    EXPECT_EQ(read.messages[2].text, replacementMark) << "without attachments the text stays as stored";
}

// The attachment's own date and direction, which stood in for nothing before: its message's
// date and direction were all there was.
struct OwnMoment
{
    // The label names the case in traces; the next two are raw values for created_date and
    // is_outgoing; the last two are the expected date text ("" for none) and direction (nullopt
    // for unknown).
    const char* label;
    SqlValue createdDate;
    SqlValue isOutgoing;
    std::string dateText;
    std::optional<bool> isFromMe;
};

// The table is built once and shared by the tests that follow, which index it in step with the
// messages read.
const std::vector<OwnMoment>& ownMoments()
{
    // Nanoseconds per second, to write a nanosecond raw value from a count of seconds.
    constexpr std::int64_t second = 1'000'000'000;
    // Dates count from 2001-01-01. For example, the 15-digit value 100,000,000,000,000 is read as
    // nanoseconds, which is 100,000 seconds, or one day plus 3:46:40, and gives 2001-01-02
    // 03:46:40. An is_outgoing of 2 is expected as true, 0 and the text "yes" as false, and NULL
    // as unknown.
    static const std::vector<OwnMoment> moments = {
        {"seconds", std::int64_t {500'000'000}, std::int64_t {1}, "2016-11-05 00:53:20", true},
        {"nanoseconds", std::int64_t {700'000'000} * second, std::int64_t {0}, "2023-03-08 20:26:40", false},
        {"NULL", sqlNull, sqlNull, "", std::nullopt},
        {"0, the column's default", std::int64_t {0}, std::int64_t {0}, "", false},
        // The longest raw value still read as seconds lies far outside the calendar, the shortest
        // read as nanoseconds just after 2001 began: the message dates' boundary.
        {"14 digits", std::int64_t {99'999'999'999'999}, std::int64_t {2}, "", true},
        {"15 digits", std::int64_t {100'000'000'000'000}, std::int64_t {1}, "2001-01-02 03:46:40", true},
        {"a long text", std::string("not a moment at all"), std::string("yes"), "", false},
    };
    return moments;
}

// Gives each moment one JPEG attachment and one textless message with the same row id, so the
// messages are kept only for their attachments.
MessagesDatabase withOwnMoments(AttachmentSchema schema)
{
    MessagesDatabase database = withAttachments(schema);
    database.attachments.clear();
    database.messages.clear();
    std::int64_t row = 0;
    for (const OwnMoment& moment : ownMoments()) {
        ++row;
        database.attachments.push_back(
            {.rowId = row,
             .filename = "~/Library/SMS/Attachments/aa/10/G/" + std::to_string(row) + ".jpeg",
             .mimeType = "image/jpeg",
             .createdDate = moment.createdDate,
             .isOutgoing = moment.isOutgoing});
        // The message dates rise with the row, so the messages read back in table order and index
        // i matches moment i.
        database.messages.push_back(
            {.rowId = row, .handleId = 1, .date = 600000000 + row, .attachmentIds = {row}});
    }
    return database;
}

TEST(MessageAttachments, EachAttachmentCarriesItsOwnDateAndDirectionOnEveryRelease)
{
    // UTC, so the expected texts can be written as plain UTC times.
    const ScopedTimeZone utc("UTC0");
    for (const AttachmentSchema schema :
         {AttachmentSchema::Ios6, AttachmentSchema::Ios9, AttachmentSchema::Current}) {
        TempFolder folder;
        writeMessagesDatabase(folder / "sms.db", withOwnMoments(schema));
        const ReadMessages read = readAll(folder);
        EXPECT_EQ(read.result, result::Success);
        ASSERT_EQ(read.messages.size(), ownMoments().size());
        for (std::size_t index = 0; index < ownMoments().size(); ++index) {
            const OwnMoment& moment = ownMoments()[index];
            SCOPED_TRACE(std::to_string(static_cast<int>(schema)) + " " + moment.label);
            ASSERT_EQ(attachmentsOf(read.messages[index].attachments).size(), 1u);
            const MessageAttachment& attachment = attachmentsOf(read.messages[index].attachments)[0];
            EXPECT_EQ(attachment.dateText, moment.dateText);
            EXPECT_EQ(attachment.isFromMe, moment.isFromMe);
            // Nineteen characters, "YYYY-MM-DD HH:MM:SS": the message's own date is still filled
            // even where the attachment has none.
            EXPECT_EQ(read.messages[index].dateText.size(), 19u) << "the message keeps its own date";
        }
    }
}

TEST(MessageAttachments, TheOwnDateIsLocalTime)
{
    // A POSIX TZ string for UTC+1 in winter and UTC+2 from the last Sunday of March to the last
    // Sunday of October. Both dates fall in winter time, so each expected text is one hour after
    // its UTC value.
    const ScopedTimeZone paris("CET-1CEST,M3.5.0,M10.5.0/3");
    TempFolder folder;
    writeMessagesDatabase(folder / "sms.db", withOwnMoments(AttachmentSchema::Current));
    const ReadMessages read = readAll(folder);
    ASSERT_EQ(read.messages.size(), ownMoments().size());
    EXPECT_EQ(attachmentsOf(read.messages[0].attachments)[0].dateText, "2016-11-05 01:53:20");
    EXPECT_EQ(attachmentsOf(read.messages[1].attachments)[0].dateText, "2023-03-08 21:26:40");
}

// A table without the columns (as a trimmed or future schema may be) is read without them.
TEST(MessageAttachments, WithoutTheDateAndDirectionColumnsTheRestIsStillRead)
{
    // Drops each column in turn from a fresh database; only the dropped column's field may come
    // back empty.
    for (const char* dropped : {"created_date", "is_outgoing"}) {
        SCOPED_TRACE(dropped);
        const ScopedTimeZone utc("UTC0");
        TempFolder folder;
        writeMessagesDatabase(folder / "sms.db", withOwnMoments(AttachmentSchema::Current));
        changeDatabase(folder / "sms.db", std::string("ALTER TABLE attachment DROP COLUMN ") + dropped + ";",
                       false);
        const ReadMessages read = readAll(folder);
        EXPECT_EQ(read.result, result::Success);
        ASSERT_EQ(read.messages.size(), ownMoments().size());
        const MessageAttachment& first = attachmentsOf(read.messages[0].attachments)[0];
        EXPECT_EQ(first.name, "1.jpeg");
        EXPECT_EQ(first.kind, AttachmentKind::Picture);
        EXPECT_EQ(first.dateText, std::string_view(dropped) == "created_date" ? "" : "2016-11-05 00:53:20");
        // A missing is_outgoing column gives an unknown direction, where the first moment's stored
        // 1 would give true.
        EXPECT_EQ(first.isFromMe,
                  std::string_view(dropped) == "is_outgoing" ? std::nullopt : std::optional<bool> {true});
    }
}

struct WithoutMessage
{
    std::int32_t result = 0;
    std::vector<MessageAttachment> attachments;
};

// The attachment query runs only if the database opened with result 0; otherwise the open failure
// is what is returned.
WithoutMessage readWithoutMessage(const std::string& path, const AttachmentLocator& locate = {})
{
    WithoutMessage read;
    BackupDatabase database;
    read.result = database.open(path);
    if (read.result == 0) {
        read.result = readSmsAttachmentsWithoutMessage(database, locate, read.attachments);
    }
    return read;
}

std::vector<std::string> namesOf(const std::vector<MessageAttachment>& attachments)
{
    std::vector<std::string> names;
    for (const MessageAttachment& attachment : attachments) {
        names.push_back(attachment.name);
    }
    return names;
}

// An attachment row outlives its message where the message's row went without the cascade, and a
// join row may never have been written: no conversation shows these, but their files are listed.
TEST(MessageAttachments, TheRowsWhoseMessageIsGoneAreFoundWithTheirOwnDate)
{
    const ScopedTimeZone utc("UTC0");
    TempFolder folder;
    writeMessagesDatabase(folder / "sms.db", withOwnMoments(AttachmentSchema::Current));
    // 1 is shown; 2's only join row names a message that is gone; 3 and 7 have no join row; 4 is
    // joined to a gone message and to a present one; 5 and 6 only to NULL and to text.
    changeDatabase(folder / "sms.db",
                   "DROP TABLE message_attachment_join;"
                   "CREATE TABLE message_attachment_join (message_id INTEGER, attachment_id INTEGER);"
                   "INSERT INTO message_attachment_join VALUES (1, 1), (1, 1), (99, 2), (98, 4), (4, 4),"
                   " (NULL, 5), (5, NULL), ('x', 'y'), (6, '6x');",
                   false);
    // The locator records every device path it is given and sets a stored path, so the test can
    // see which rows were looked for.
    std::vector<std::string> looked;
    const WithoutMessage read =
        readWithoutMessage(folder / "sms.db", [&looked](MessageAttachment& attachment) {
            looked.push_back(attachment.devicePath);
            attachment.path = "/stored/" + attachment.name;
        });
    EXPECT_EQ(read.result, result::Success);
    // Attachments 1 and 4 are joined to a present message and are left out. Attachment 6's only
    // join row names it by the text '6x', and attachment 5 is named only beside a NULL message id,
    // so neither counts as joined.
    EXPECT_EQ(namesOf(read.attachments),
              (std::vector<std::string> {"2.jpeg", "3.jpeg", "5.jpeg", "6.jpeg", "7.jpeg"}));
    ASSERT_EQ(read.attachments.size(), 5u);
    // The first row found is attachment 2, whose moment is the nanosecond one: it carries its own
    // date and false direction.
    EXPECT_EQ(read.attachments[0].dateText, "2023-03-08 20:26:40");
    EXPECT_EQ(read.attachments[0].isFromMe, false);
    EXPECT_EQ(read.attachments[0].kind, AttachmentKind::Picture);
    EXPECT_EQ(read.attachments[0].path, "/stored/2.jpeg");
    // Attachment 3 is the NULL moment.
    EXPECT_EQ(read.attachments[1].dateText, "") << "NULL";
    // One locator call for each of the five rows found.
    EXPECT_EQ(looked.size(), 5u);

    // The messages themselves still show only what is joined to them.
    const ReadMessages messages = readAll(folder);
    // Only messages 1 and 4 are joined to a present attachment; the other textless messages are
    // dropped.
    ASSERT_EQ(messages.messages.size(), 2u);
    // The repeated (1, 1) row still gives one attachment.
    EXPECT_EQ(shown(messages.messages[0]).size(), 1u);
}

TEST(MessageAttachments, RowsWithoutMessageOfDatabasesWithoutOrWithBrokenAttachments)
{
    TempFolder folder;
    writeOldMessagesDatabase(folder / "old.db", OldMessagesSchema::Ios5,
                             {{.rowId = 1, .address = "+447700900123", .text = "hi", .date = 300000000}});
    // A database with no attachment table is a success with an empty list.
    const WithoutMessage old = readWithoutMessage(folder / "old.db");
    EXPECT_EQ(old.result, result::Success);
    EXPECT_TRUE(old.attachments.empty()) << "iOS 5 has no attachment table";

    writeMessagesDatabase(folder / "sms.db", withAttachments(AttachmentSchema::Current));
    // Replaces the table with a view over a table that is then dropped, so the schema still names
    // an attachment table, but SQLite fails any query that reads the view.
    changeDatabase(
        folder / "sms.db",
        "DROP TABLE attachment; CREATE TABLE gone (x); CREATE VIEW attachment AS SELECT x AS filename, "
        "x AS ROWID FROM gone; DROP TABLE gone;",
        false);
    // Here the failure is expected to come back as SqlFailed rather than as an empty result.
    EXPECT_EQ(readWithoutMessage(folder / "sms.db").result, result::SqlFailed);
}

// An attachment table that cannot be read (here a view over a table that is gone) leaves the
// messages to read, but is not taken for a database without attachments.
TEST(MessageAttachments, UnreadableAttachmentsAreAFailureAndTheMessagesAreStillRead)
{
    TempFolder folder;
    writeMessagesDatabase(folder / "sms.db", withAttachments(AttachmentSchema::Current));
    changeDatabase(
        folder / "sms.db",
        "DROP TABLE attachment; CREATE TABLE gone (x); CREATE VIEW attachment AS SELECT x AS filename, "
        "x AS ROWID FROM gone; DROP TABLE gone;",
        false);
    const ReadMessages read = readAll(folder);
    // The failed attachment read is reported, yet the messages are still returned.
    EXPECT_EQ(read.result, result::SqlFailed);
    // Messages 1, 3 and 5 have non-empty text; the two that would be kept only for their
    // attachments are gone.
    ASSERT_EQ(read.messages.size(), 3u) << "the messages with text";
    EXPECT_EQ(read.messages[0].text, "Look");
    // Message 1's attachments could not be read, so its list is null.
    EXPECT_EQ(read.messages[0].attachments, nullptr);
}

// Ten thousand attachments on one message, and the message in two chats: read in one statement,
// and both copies of the message share one list.
TEST(MessageAttachments, ManyAttachmentsAreReadOnceAndShared)
{
    constexpr std::int64_t count = 10000;
    MessagesDatabase database;
    database.attachmentSchema = AttachmentSchema::Current;
    // Two handles and two chats, with the one message placed in both through chatIds {1, 2}.
    database.handles = {{.rowId = 1, .id = "+447700900123"}, {.rowId = 2, .id = "+447700900456"}};
    database.chats = {{.rowId = 1, .chatIdentifier = "+447700900123", .handleIds = {1}},
                      {.rowId = 2, .chatIdentifier = "+447700900456", .handleIds = {2}}};
    SmsMessage message {.rowId = 1, .handleId = 1, .date = 600000000, .chatIds = {1, 2}};
    for (std::int64_t id = 1; id <= count; ++id) {
        database.attachments.push_back(
            {.rowId = id,
             .filename = "~/Library/SMS/Attachments/00/00/G/" + std::to_string(id) + ".jpeg",
             .mimeType = "image/jpeg"});
        message.attachmentIds.push_back(id);
    }
    database.messages = {message};
    TempFolder folder;
    writeMessagesDatabase(folder / "sms.db", database);
    int located = 0;
    // The locator only counts its calls, to show that the shared list is located once and not once
    // per chat.
    const ReadMessages read = readAll(folder, [&located](MessageAttachment&) { ++located; });
    EXPECT_EQ(read.result, result::Success);
    ASSERT_EQ(read.messages.size(), 2u);
    ASSERT_EQ(attachmentsOf(read.messages[0].attachments).size(), static_cast<std::size_t>(count));
    EXPECT_EQ(attachmentsOf(read.messages[0].attachments).back().name, "10000.jpeg");
    // The lists are compared as pointers: both copies of the message hold the same list object.
    EXPECT_EQ(read.messages[0].attachments, read.messages[1].attachments);
    EXPECT_EQ(located, count) << "each attachment is looked for once";
}

// Names are data: markup, quotes, control characters and broken UTF-8 come through as text (the
// broken bytes as U+FFFD), for the writers to escape.
// Lookups in ROWID order walk on from the one before; every other order must find the same.
TEST(MessageAttachments, ListsByMessageAreFoundInAnyOrderOfLookups)
{
    // Makes a one-item list shared through a pointer, as each message's list is held.
    const auto listOf = [](std::string name) {
        MessageAttachment attachment;
        attachment.name = std::move(name);
        return std::make_shared<const std::vector<MessageAttachment>>(1, attachment);
    };
    AttachmentsByMessage byMessage;
    // The keys are given unsorted, and include a negative one, so find() must not depend on the
    // order given.
    byMessage.assign(
        {{40, listOf("forty")}, {-3, listOf("minus three")}, {7, listOf("seven")}, {8, listOf("eight")}});
    const std::vector<std::vector<std::int32_t>> orders = {
        {-5, -3, 0, 7, 8, 9, 40, 41},    // ascending, as the rows come
        {41, 40, 9, 8, 7, 0, -3, -5},    // descending
        {7, 7, 8, 8, -3, 40, 7, 99, -3}, // repeated and jumping back
        {40, -3, 8, 1, 7},
    };
    for (const auto& order : orders) {
        for (const std::int32_t rowId : order) {
            const AttachmentList* found = byMessage.find(rowId);
            // Only the four assigned keys may be found; every other id, including 0, 9, 41 and 99,
            // must give null.
            const bool held = rowId == -3 || rowId == 7 || rowId == 8 || rowId == 40;
            ASSERT_EQ(found != nullptr, held) << rowId;
            if (held) {
                const std::string expected = rowId == -3 ? "minus three"
                    : rowId == 7                         ? "seven"
                    : rowId == 8                         ? "eight"
                                                         : "forty";
                EXPECT_EQ((*found)->front().name, expected);
            }
        }
    }
    // Assigning an empty list clears all earlier entries.
    byMessage.assign({});
    EXPECT_TRUE(byMessage.empty());
    EXPECT_EQ(byMessage.find(7), nullptr);
}

TEST(MessageAttachments, NamesWithMarkupAndControlCharactersAreKeptAsText)
{
    MessagesDatabase database = withAttachments(AttachmentSchema::Current);
    // The sent name holds markup, a quote, a newline, an escape sequence and the invalid byte
    // 0xFF.
    database.attachments = {{.rowId = 1,
                             .filename = "~/Library/SMS/Attachments/ab/11/G/a.jpeg",
                             .mimeType = "image/jpeg",
                             .transferName = std::string("<script>\"x\"\n\x1b[2J\xff.jpeg")}};
    database.messages = {{.rowId = 1, .handleId = 1, .date = 600000000, .attachmentIds = {1}}};
    TempFolder folder;
    writeMessagesDatabase(folder / "sms.db", database);
    const ReadMessages read = readAll(folder);
    ASSERT_EQ(read.messages.size(), 1u);
    // Only the invalid byte changes, into the three UTF-8 bytes of U+FFFD; every other byte comes
    // through as it was written.
    EXPECT_EQ(shown(read.messages[0])[0].name, "<script>\"x\"\n\x1b[2J\xEF\xBF\xBD.jpeg");
}

TEST(MessageAttachments, KindsFromMimeTypeIdentifierAndName)
{
    // MIME types are matched without regard to case; an empty or unknown type is Other.
    EXPECT_EQ(attachmentKindOfMimeType("IMAGE/JPEG"), AttachmentKind::Picture);
    EXPECT_EQ(attachmentKindOfMimeType("video/quicktime"), AttachmentKind::Video);
    EXPECT_EQ(attachmentKindOfMimeType("audio/x-caf"), AttachmentKind::Sound);
    EXPECT_EQ(attachmentKindOfMimeType("text/vcard"), AttachmentKind::Other);
    EXPECT_EQ(attachmentKindOfMimeType(""), AttachmentKind::Other);
    EXPECT_EQ(attachmentKindOfUti("public.jpeg"), AttachmentKind::Picture);
    EXPECT_EQ(attachmentKindOfUti("public.camera-raw-image"), AttachmentKind::Picture);
    EXPECT_EQ(attachmentKindOfUti("com.apple.quicktime-movie"), AttachmentKind::Video);
    EXPECT_EQ(attachmentKindOfUti("com.apple.m4a-audio"), AttachmentKind::Sound);
    EXPECT_EQ(attachmentKindOfUti("public.vcard"), AttachmentKind::Other);
    EXPECT_EQ(attachmentKindOfFileName("IMG_0001.HEIC"), AttachmentKind::Picture);
    EXPECT_EQ(attachmentKindOfFileName("voice.opus"), AttachmentKind::Sound);
    // The extension is taken from the last path part only, so ".mov" inside a folder name does not
    // make a video.
    EXPECT_EQ(attachmentKindOfFileName("a.mov/readme"), AttachmentKind::Other);
    EXPECT_EQ(attachmentKindOfFileName("noextension"), AttachmentKind::Other);
}

// One WhatsApp session with nine messages, each paired with one media row: a picture with a
// caption, a place, a contact card, a document, a picture never downloaded, a sticker, a link
// preview, and two files whose kind is told by the message type.
ChatStorage mediaChat()
{
    ChatStorage storage;
    storage.sessions = {{.pk = 1, .partnerName = "Bob", .contactJid = "447700900222@s.whatsapp.net"}};
    // Each message's date rises with its pk, so the chat reads back in pk order; the text is NULL
    // unless given.
    const auto message = [](std::int64_t pk, std::int64_t type, SqlValue text = sqlNull) {
        return WaMessage {.pk = pk,
                          .chatSession = std::int64_t {1},
                          .date = 600000000.0 + static_cast<double>(pk),
                          .text = std::move(text),
                          .messageType = type};
    };
    storage.messages = {message(1, 1),
                        message(2, 5),
                        message(3, 4),
                        message(4, 8),
                        message(5, 1),
                        message(6, 15),
                        message(7, 7, std::string("https://example.com")),
                        message(8, 2),
                        message(9, 3)};
    // Item 1's latitude and longitude hold 4032 and 3024, which must not be read as a place.
    storage.media = {
        {.message = std::int64_t {1},
         .title = "At the summit",
         .localPath = "Media/447700900222@s.whatsapp.net/a/b/1.jpg",
         .fileSize = std::int64_t {5000},
         .vcardString = "image/jpeg",
         .latitude = 4032.0,
         .longitude = 3024.0},
        {.message = std::int64_t {2}, .title = "Ben Nevis", .latitude = 56.7969, .longitude = -5.0036},
        {.message = std::int64_t {3},
         .vcardName = "Ann Lee",
         .vcardString = "BEGIN:VCARD\nVERSION:3.0\nFN:Ann Lee\nEND:VCARD"},
        {.message = std::int64_t {4},
         .title = "Route.pdf",
         .localPath = "Media/447700900222@s.whatsapp.net/c/d/route.pdf",
         .vcardString = "application/pdf"},
        {.message = std::int64_t {5}, .title = sqlNull, .localPath = sqlNull},
        {.message = std::int64_t {6}, .localPath = "Media/447700900222@s.whatsapp.net/e/f/s.webp"},
        {.message = std::int64_t {7}, .title = "Example page", .localPath = "Media/preview.jpg"},
        {.message = std::int64_t {8}, .localPath = "Media/447700900222@s.whatsapp.net/1/2/v."},
        {.message = std::int64_t {9}, .localPath = "Media/447700900222@s.whatsapp.net/3/4/n.opus"},
    };
    return storage;
}

// Media messages used to be listed only for a title, and told nothing of their file, place or card.
TEST(WhatsAppAttachments, MediaItemsBecomeAttachmentsOfTheirKind)
{
    TempFolder folder;
    writeChatStorage(folder / "ChatStorage.sqlite", mediaChat());
    std::vector<std::string> looked;
    WhatsAppChatMap chats;
    ASSERT_EQ(readWhatsAppChats(folder / "ChatStorage.sqlite", chats,
                                [&looked](MessageAttachment& attachment) {
                                    looked.push_back(attachment.devicePath);
                                    attachment.fileId = "found";
                                }),
              result::Success);
    const std::vector<WhatsAppMessage>& chat = chats.at(1);
    std::vector<std::int32_t> kept;
    for (const WhatsAppMessage& message : chat) {
        kept.push_back(message.pk);
    }
    // Message 6, the sticker, is left out, so from index 5 on, chat[i] is the message with pk i +
    // 2.
    EXPECT_EQ(kept, (std::vector<std::int32_t> {1, 2, 3, 4, 5, 7, 8, 9})) << "a sticker stays out";

    // Expects exactly one attachment and returns a static empty one when there is none, so the
    // checks that follow read a default instead of an empty list's front().
    const auto only = [&chat](std::size_t index) -> const MessageAttachment& {
        const auto& list = attachmentsOf(chat[index].attachments);
        EXPECT_EQ(list.size(), 1u) << "message " << chat[index].pk;
        static const MessageAttachment none;
        return list.empty() ? none : list.front();
    };
    // The caption becomes the message text as well as staying with the item.
    EXPECT_EQ(chat[0].text, "At the summit") << "the caption is the text";
    EXPECT_EQ(only(0).name, "1.jpg");
    EXPECT_EQ(only(0).kind, AttachmentKind::Picture);
    EXPECT_EQ(only(0).size, 5000u);
    EXPECT_FALSE(only(0).latitude) << "a picture's columns hold its dimensions, not a place";
    EXPECT_TRUE(only(0).inBackup());

    EXPECT_EQ(only(1).kind, AttachmentKind::Location);
    EXPECT_EQ(only(1).name, "Ben Nevis");
    EXPECT_DOUBLE_EQ(only(1).latitude.value_or(0), 56.7969);
    EXPECT_DOUBLE_EQ(only(1).longitude.value_or(0), -5.0036);
    EXPECT_FALSE(only(1).inBackup()) << "a place has no file to look for";

    EXPECT_EQ(only(2).kind, AttachmentKind::Contact);
    EXPECT_EQ(only(2).name, "Ann Lee");
    EXPECT_EQ(only(2).contactCard, "BEGIN:VCARD\nVERSION:3.0\nFN:Ann Lee\nEND:VCARD");

    EXPECT_EQ(only(3).kind, AttachmentKind::Other);
    EXPECT_EQ(only(3).name, "route.pdf");
    EXPECT_EQ(only(4).kind, AttachmentKind::Picture) << "never downloaded: no file, still a picture";
    EXPECT_FALSE(only(4).inBackup());
    EXPECT_EQ(chat[5].text, "https://example.com");
    EXPECT_EQ(chat[5].attachments, nullptr) << "a link preview's picture is no attachment";
    // Index 6 is pk 8, whose path ends in "v." with no extension.
    EXPECT_EQ(only(6).kind, AttachmentKind::Video) << "the type decides where the name has no extension";
    EXPECT_EQ(only(7).kind, AttachmentKind::Sound);
    // Only items 1, 4, 8 and 9 are given to the locator: items 5, 2 and 3 name no file, the
    // sticker is dropped, and the link preview's picture is not an attachment.
    EXPECT_EQ(looked,
              (std::vector<std::string> {"Media/447700900222@s.whatsapp.net/a/b/1.jpg",
                                         "Media/447700900222@s.whatsapp.net/c/d/route.pdf",
                                         "Media/447700900222@s.whatsapp.net/1/2/v.",
                                         "Media/447700900222@s.whatsapp.net/3/4/n.opus"}))
        << "only the items that name a file are looked for";
}

TEST(WhatsAppAttachments, StoresWithoutTheTypeOrMediaColumnsAreStillRead)
{
    // Each named table column is left out of the written store in turn, one per pass.
    for (const char* missing :
         {"ZWAMESSAGE.ZMESSAGETYPE", "ZWAMEDIAITEM.ZMEDIALOCALPATH", "ZWAMEDIAITEM.ZVCARDSTRING",
          "ZWAMEDIAITEM.ZLATITUDE", "ZWAMEDIAITEM.ZFILESIZE"}) {
        SCOPED_TRACE(missing);
        TempFolder folder;
        ChatStorage storage = mediaChat();
        storage.missing = {missing};
        writeChatStorage(folder / "ChatStorage.sqlite", storage);
        WhatsAppChatMap chats;
        ASSERT_EQ(readWhatsAppChats(folder / "ChatStorage.sqlite", chats), result::Success);
        // The first message, pk 1, must keep its caption and still have an attachment list without
        // the missing column.
        const WhatsAppMessage& summit = chats.at(1).front();
        EXPECT_EQ(summit.text, "At the summit");
        EXPECT_NE(summit.attachments, nullptr);
    }
}

} // namespace
} // namespace lumidex
