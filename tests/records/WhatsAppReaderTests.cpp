// Tests of the WhatsApp reader on ChatStorage.sqlite fixtures.
#include "platform/ResultCodes.h"
#include "records/DateText.h"
#include "records/WhatsAppReader.h"
#include "tests/fixtures/ScopedTimeZone.h"
#include "tests/fixtures/TempFolder.h"
#include "tests/fixtures/WhatsAppDatabase.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lumidex {
namespace {

using namespace fixtures;

// A one-to-one chat (1) and two group chats (2, 3) whose messages interleave in the table.
ChatStorage chatStorage()
{
    // The fixture mixes ordinary rows with edge cases: a session and a member with pk or
    // chatSession 0, a message whose session has no row, messages with empty, one-letter or NULL
    // push names, and messages whose text is NULL.
    ChatStorage storage;
    // The test below expects exactly four chats (1, 2, 3 and 9), so the session with pk 0 gives no
    // chat, and message 18 in session 0 is not listed either.
    storage.sessions = {
        {.pk = 1, .partnerName = "Bob Stone", .contactJid = "447700900222@s.whatsapp.net"},
        {.pk = 2, .partnerName = "Climbing", .contactJid = "447700900000-1600000000@g.us"},
        {.pk = 3, .partnerName = "Family", .contactJid = "447700900000-1500000000@g.us"},
        {.pk = 0, .partnerName = "dropped", .contactJid = "0@s.whatsapp.net"},
    };
    // Member order matters: memberJids() and memberNames() join the members in this order, which
    // is why chat 3 gives ",Bob" with a leading comma.
    storage.members = {
        {.chatSession = 2, .contactName = "Ann", .memberJid = "447700900123@s.whatsapp.net"},
        {.chatSession = 2, .contactName = "", .memberJid = "447700900333@s.whatsapp.net"},
        {.chatSession = 3, .contactName = "", .memberJid = "447700900444@s.whatsapp.net"},
        {.chatSession = 3, .contactName = "Bob", .memberJid = "447700900222@s.whatsapp.net"},
        {.chatSession = 0, .contactName = "nobody", .memberJid = "1@s.whatsapp.net"},
    };
    // The dates are out of row order inside each chat. Chat 2 comes out as 11, 13, 15, 16 (dates
    // …000, …200, …500, …600), and chat 3 as 12, 19, 14 (…300, …350, …400).
    storage.messages = {
        {.pk = 10, .chatSession = 1, .date = 600000100.9, .pushName = "Bob", .text = "Hi there"},
        {.pk = 11,
         .isFromMe = 1,
         .chatSession = 2,
         .date = 600000000.0,
         .pushName = "Me me",
         .text = "Who climbs?"},
        {.pk = 12, .chatSession = 3, .date = 600000300.0, .pushName = "~447700900222", .text = "Dinner?"},
        {.pk = 13, .chatSession = 2, .date = 600000200.0, .pushName = "+447700900123", .text = "Me!"},
        {.pk = 14, .chatSession = 3, .date = 600000400.0, .pushName = "", .text = "No push name"},
        {.pk = 15, .chatSession = 2, .date = 600000500.0, .pushName = "Zed", .text = sqlNull},
        {.pk = 16, .chatSession = 2, .date = 600000600.0, .pushName = "Zed", .text = sqlNull},
        {.pk = 17, .chatSession = 9, .date = 600000700.0, .pushName = "x", .text = "no session row"},
        {.pk = 18, .chatSession = 0, .date = 600000800.0, .text = "no chat"},
        {.pk = 19, .chatSession = 3, .date = 600000350.0, .pushName = "A", .text = "One-letter push name"},
    };
    // Message 15 has two media rows but is still listed once, with the first title as its text.
    // Message 16's empty title still keeps it, with text "".
    storage.media = {
        {.message = 15, .title = "Summit photo", .localPath = "Media/447700900000-1600000000@g.us/a/b/1.jpg"},
        {.message = 15, .title = "second item", .localPath = "Media/x.jpg"},
        {.message = 16, .title = "", .localPath = "Media/y.jpg"},
    };
    return storage;
}

// Collects the texts in order, so a single comparison checks both which messages were kept and
// their sequence.
std::vector<std::string> texts(const std::vector<WhatsAppMessage>& messages)
{
    std::vector<std::string> result;
    for (const WhatsAppMessage& message : messages) {
        result.push_back(message.text);
    }
    return result;
}

TEST(WhatsAppReader, JoinsSessionsMembersAndMediaIntoChats)
{
    TempFolder folder;
    writeChatStorage(folder / "ChatStorage.sqlite", chatStorage());
    WhatsAppChatMap chats;
    EXPECT_EQ(readWhatsAppChats(folder / "ChatStorage.sqlite", chats), result::Success);

    ASSERT_EQ(chats.size(), 4u);
    EXPECT_EQ(texts(chats.at(1)), std::vector<std::string> {"Hi there"});
    EXPECT_EQ(texts(chats.at(2)), (std::vector<std::string> {"Who climbs?", "Me!", "Summit photo", ""}))
        << "interleaved group messages all stay; a media title fills a missing text; a picture without "
           "a caption stays for its picture";
    EXPECT_EQ(texts(chats.at(3)),
              (std::vector<std::string> {"Dinner?", "One-letter push name", "No push name"}));
    // Messages whose session has no row still get a chat, keyed by their chatSession value.
    EXPECT_EQ(texts(chats.at(9)), std::vector<std::string> {"no session row"});

    const WhatsAppMessage& direct = chats.at(1).front();
    EXPECT_EQ(direct.isDeleted, 0);
    EXPECT_EQ(direct.pk, 10);
    // The date 600000100.9 is 100 seconds after 600000000.0, which is 10:40:00. The fraction .9 is
    // dropped, not rounded, so the result is 10:41:40.
    EXPECT_EQ(direct.dateText, "2020-01-06 10:41:40") << "whole seconds, local time (the test zone is UTC)";
    // In a one-to-one chat, a message not from the owner takes the session's partner name as
    // sender, not its push name.
    EXPECT_EQ(direct.senderName, "Bob Stone");
    EXPECT_EQ(direct.partnerName(), "Bob Stone");
    // The direct chat has no member rows, so its member JIDs are the session's contact JID.
    EXPECT_EQ(direct.memberJids(), "447700900222@s.whatsapp.net");
    EXPECT_EQ(direct.memberNames(), "Bob Stone");
    EXPECT_EQ(direct.pushName, "Bob");

    const auto& climbing = chats.at(2);
    EXPECT_EQ(climbing[0].senderName, "Me") << "the owner is Me, also in a group";
    // The owner's push name is not kept, though the row holds one.
    EXPECT_EQ(climbing[0].pushName, "");
    EXPECT_EQ(climbing[0].isFromMe, 1);
    // Both members' JIDs are listed, joined by a comma with no space, including the member whose
    // contact name is empty.
    EXPECT_EQ(climbing[0].memberJids(), "447700900123@s.whatsapp.net,447700900333@s.whatsapp.net");
    EXPECT_EQ(climbing[0].memberNames(), "Ann") << "a member without a name adds nothing";
    // The push name "+447700900123" with its first character removed is "447700900123", which is
    // the start of Ann's member JID.
    EXPECT_EQ(climbing[1].senderName, "Ann") << "the push name without its first character is in Ann's JID";
    // Message 15's push name matches no member of chat 2, so the sender falls back to the
    // session's partner name.
    EXPECT_EQ(climbing[2].senderName, "Climbing") << "no member matches: the chat's name";

    const auto& family = chats.at(3);
    EXPECT_EQ(family[0].memberNames(), ",Bob") << "a first member without a name leaves a leading comma";
    // The push name "~447700900222" matches the JID of chat 3's second member.
    EXPECT_EQ(family[0].senderName, "Bob");
    EXPECT_EQ(family[1].senderName, "Family") << "a one-letter push name matches no member";
    EXPECT_EQ(family[2].senderName, "Family") << "an empty push name matches no member";

    const WhatsAppMessage& orphan = chats.at(9).front();
    EXPECT_EQ(orphan.senderName, "");
    EXPECT_EQ(orphan.memberJids(), "");
}

// A chat's names were once copied into each of its messages, half a kilobyte a message in a
// group chat: now the messages of a chat point to one object.
TEST(WhatsAppReader, TheMessagesOfAChatShareOneChatObject)
{
    TempFolder folder;
    writeChatStorage(folder / "ChatStorage.sqlite", chatStorage());
    WhatsAppChatMap chats;
    ASSERT_EQ(readWhatsAppChats(folder / "ChatStorage.sqlite", chats), result::Success);

    const auto& climbing = chats.at(2);
    ASSERT_EQ(climbing.size(), 4u);
    ASSERT_NE(climbing[0].chat, nullptr);
    EXPECT_EQ(climbing[0].chat, climbing[1].chat);
    EXPECT_EQ(climbing[0].chat, climbing[2].chat);
    EXPECT_EQ(climbing[0].chat, climbing[3].chat);
    // A count of exactly four means the map holds no copy of the shared chat object beyond its
    // four messages.
    EXPECT_EQ(climbing[0].chat.use_count(), 4) << "only the chat's messages hold it";
    EXPECT_NE(chats.at(3).front().chat, climbing[0].chat);
    EXPECT_EQ(chats.at(9).front().chat, nullptr) << "a chat without a session row has no names";
    EXPECT_EQ(chats.at(9).front().partnerName(), "");
}

TEST(WhatsAppReader, MessagesOfOneChatComeOutInDateOrderAndTheMapIsAddedTo)
{
    TempFolder folder;
    ChatStorage storage;
    storage.sessions = {{.pk = 5, .partnerName = "Eve", .contactJid = "15555550100@s.whatsapp.net"}};
    storage.messages = {
        {.pk = 3, .chatSession = 5, .date = 600000300.0, .text = "third"},
        {.pk = 1, .chatSession = 5, .date = 600000100.0, .text = "first"},
        {.pk = 2, .chatSession = 5, .date = 600000200.0, .text = "second"},
        {.pk = 4, .chatSession = 5, .date = sqlNull, .text = "undated"},
    };
    writeChatStorage(folder / "ChatStorage.sqlite", storage);
    WhatsAppChatMap chats;
    // Existing entries in the map are kept. Newly read messages are appended after them and sorted
    // only among themselves.
    WhatsAppMessage earlier;
    earlier.text = "kept";
    chats[5].push_back(earlier);
    EXPECT_EQ(readWhatsAppChats(folder / "ChatStorage.sqlite", chats), result::Success);
    // The message whose date is NULL sorts before every dated one.
    EXPECT_EQ(texts(chats.at(5)), (std::vector<std::string> {"kept", "undated", "first", "second", "third"}));
}

TEST(WhatsAppReader, OnlyTheMediaStatementDecidesTheResult)
{
    TempFolder folder;
    SqliteWriter writer(folder / "ChatStorage.sqlite");
    // Only the message table is created. Row 2 has NULL text and no media item that could fill it,
    // and it is not listed.
    writer.execute(
        "CREATE TABLE ZWAMESSAGE (Z_PK INTEGER PRIMARY KEY, ZISFROMME INTEGER, ZCHATSESSION INTEGER, "
        "ZMESSAGEDATE TIMESTAMP, ZPUSHNAME VARCHAR, ZTEXT VARCHAR);"
        "INSERT INTO ZWAMESSAGE VALUES (1, 0, 4, 600000000, 'Al', 'hello'), (2, 0, 4, 1, 'Al', NULL);");
    writer.commit();
    WhatsAppChatMap chats;
    // The reader still fills the map, though the result reports the failed media statement.
    EXPECT_EQ(readWhatsAppChats(folder / "ChatStorage.sqlite", chats), result::SqlFailed);
    ASSERT_EQ(chats.size(), 1u) << "missing session and member tables leave only the names empty";
    EXPECT_EQ(texts(chats.at(4)), std::vector<std::string> {"hello"});
    EXPECT_EQ(chats.at(4).front().senderName, "");
}

// Stores of other app versions lack columns that the reader's statements name. The whole
// statement used to fail: without ZPUSHNAME no message at all was listed (and the result was
// still 0), without ZCONTACTNAME no group had members, without ZTITLE the result was 1006.
TEST(WhatsAppReader, AStoreWithoutAnOptionalColumnLeavesOnlyThatFieldEmpty)
{
    // Each case names one column or table to leave out, together with the values the test expects
    // without it.
    struct Case
    {
        const char* missing;
        std::vector<std::string> climbingTexts;
        const char* annSender; // the sender of Ann's group message
        const char* climbingMemberJids;
        const char* climbingMemberNames;
        const char* directPushName;
    };
    // The cases hold c_str() pointers into this string, so it must outlive the cases vector.
    const std::string climbingJids = "447700900123@s.whatsapp.net,447700900333@s.whatsapp.net";
    // Expected outcomes per case. Without ZPUSHNAME, Ann's message falls back to the chat name.
    // Without ZTITLE, the captioned picture's text is empty. Without ZCONTACTNAME, Ann's sender is
    // empty and the member names become the chat name. Without the member table, the JIDs are the
    // group's own JID.
    const std::vector<Case> cases = {
        {"ZWAMESSAGE.ZPUSHNAME",
         {"Who climbs?", "Me!", "Summit photo", ""},
         "Climbing",
         climbingJids.c_str(),
         "Ann",
         ""},
        {"ZWAMEDIAITEM.ZTITLE", {"Who climbs?", "Me!", "", ""}, "Ann", climbingJids.c_str(), "Ann", "Bob"},
        {"ZWAGROUPMEMBER.ZCONTACTNAME",
         {"Who climbs?", "Me!", "Summit photo", ""},
         "",
         climbingJids.c_str(),
         "Climbing",
         "Bob"},
        {"ZWAGROUPMEMBER",
         {"Who climbs?", "Me!", "Summit photo", ""},
         "Climbing",
         "447700900000-1600000000@g.us",
         "Climbing",
         "Bob"},
    };
    for (const Case& c : cases) {
        // Each case builds a fresh store in its own folder, so the left-out columns never carry
        // over between cases.
        TempFolder folder;
        ChatStorage storage = chatStorage();
        storage.missing = {c.missing};
        writeChatStorage(folder / "ChatStorage.sqlite", storage);
        WhatsAppChatMap chats;
        EXPECT_EQ(readWhatsAppChats(folder / "ChatStorage.sqlite", chats), result::Success) << c.missing;
        ASSERT_EQ(chats.size(), 4u) << c.missing;
        EXPECT_EQ(texts(chats.at(1)), std::vector<std::string> {"Hi there"}) << c.missing;
        const auto& climbing = chats.at(2);
        EXPECT_EQ(texts(climbing), c.climbingTexts) << c.missing;
        EXPECT_EQ(climbing[0].senderName, "Me") << c.missing;
        // The date is checked in every case, confirming the required columns are still read when
        // an optional one is missing.
        EXPECT_EQ(climbing[0].dateText, "2020-01-06 10:40:00") << c.missing;
        EXPECT_EQ(climbing[1].senderName, c.annSender) << c.missing;
        EXPECT_EQ(climbing[1].memberJids(), c.climbingMemberJids) << c.missing;
        EXPECT_EQ(climbing[1].memberNames(), c.climbingMemberNames) << c.missing;
        EXPECT_EQ(chats.at(1).front().pushName, c.directPushName) << c.missing;
    }
}

TEST(WhatsAppReader, WrongTypesAndNullsInTheOptionalColumnsReadAsText)
{
    TempFolder folder;
    ChatStorage storage;
    storage.sessions = {{.pk = 1, .partnerName = "Bob", .contactJid = "1@s.whatsapp.net"}};
    storage.messages = {
        {.pk = 1, .chatSession = 1, .date = 600000000.0, .pushName = std::int64_t {42}, .text = "number"},
        {.pk = 2, .chatSession = 1, .date = 600000001.0, .pushName = SqlBlob {"\xFF\x00x"}, .text = "blob"},
        {.pk = 3, .chatSession = 1, .date = 600000002.0, .pushName = sqlNull, .text = sqlNull},
    };
    // This media title is a real number, and it fills message 3's NULL text.
    storage.media = {{.message = 3, .title = 3.5}};
    writeChatStorage(folder / "ChatStorage.sqlite", storage);
    WhatsAppChatMap chats;
    EXPECT_EQ(readWhatsAppChats(folder / "ChatStorage.sqlite", chats), result::Success);
    ASSERT_EQ(chats.at(1).size(), 3u);
    EXPECT_EQ(chats.at(1)[0].pushName, "42");
    EXPECT_EQ(chats.at(1)[1].pushName, "\xEF\xBF\xBD") << "a blob is text up to its NUL, made valid UTF-8";
    EXPECT_EQ(chats.at(1)[2].text, "3.5") << "a real number as media title";
}

// A store whose messages cannot be read at all is a store the scan has not read, whatever its
// media items say; it used to give 0 and an empty category.
TEST(WhatsAppReader, MessagesThatCannotBeReadAreAFailure)
{
    // Removing the text column, or the whole message table, makes the message statement fail.
    for (const char* missing : {"ZWAMESSAGE.ZTEXT", "ZWAMESSAGE"}) {
        TempFolder folder;
        ChatStorage storage = chatStorage();
        storage.missing = {missing};
        writeChatStorage(folder / "ChatStorage.sqlite", storage);
        WhatsAppChatMap chats;
        EXPECT_EQ(readWhatsAppChats(folder / "ChatStorage.sqlite", chats), result::SqlFailed) << missing;
        // No chat is added on this failure, even though the media statement may still work.
        EXPECT_TRUE(chats.empty()) << missing;
    }
}

// Dates are the local time of their moment, daylight saving included.
TEST(WhatsAppReader, DatesAreLocalWithSummerTime)
{
    TempFolder folder;
    ChatStorage storage;
    storage.sessions = {{.pk = 1, .partnerName = "Bob", .contactJid = "1@s.whatsapp.net"}};
    storage.messages = {
        {.pk = 1, .chatSession = 1, .date = 726000000.0, .text = "winter"}, // 2024-01-03 18:40:00 UTC
        {.pk = 2, .chatSession = 1, .date = 741000000.0, .text = "summer"}, // 2024-06-25 09:20:00 UTC
    };
    writeChatStorage(folder / "ChatStorage.sqlite", storage);
    // The zone is set after the store is written but before it is read. The conversion to local
    // time therefore happens while reading: winter adds one hour (18:40 becomes 19:40) and summer
    // adds two (09:20 becomes 11:20).
    const ScopedTimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    WhatsAppChatMap chats;
    ASSERT_EQ(readWhatsAppChats(folder / "ChatStorage.sqlite", chats), result::Success);
    ASSERT_EQ(chats.at(1).size(), 2u);
    EXPECT_EQ(chats.at(1)[0].dateText, "2024-01-03 19:40:00");
    EXPECT_EQ(chats.at(1)[1].dateText, "2024-06-25 11:20:00");
}

} // namespace
} // namespace lumidex
