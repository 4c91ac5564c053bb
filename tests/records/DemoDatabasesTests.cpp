// The demonstration databases read back through the readers, at the hashed names the program
// looks for, so the demo shows every category.
#include "platform/ResultCodes.h"
#include "records/CallHistoryReader.h"
#include "records/ContactReader.h"
#include "records/MessageReader.h"
#include "records/NoteReader.h"
#include "records/WhatsAppReader.h"
#include "tests/fixtures/DemoDatabases.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lumidex {
namespace {

using namespace fixtures;

struct DemoBackup
{
    TempFolder folder;
    BackupBuilder builder;

    DemoBackup(ManifestFormat format, DemoDatabaseSet set)
        : builder(folder / "backup", format)
    {
        addDemoDatabases(builder, set);
        builder.write();
    }

    std::string stored(const char* hashedName) const { return builder.storedPath(hashedName); }
};

constexpr const char* smsDb = "3d0d7e5fb2ce288813306e4d4636395e047a3d28";
constexpr const char* addressBook = "31bb7ba8914766d4ba40d6dfb6113c8b614be442";

TEST(DemoDatabases, ModernSetFillsEveryCategory)
{
    const DemoBackup demo(ManifestFormat::Database, DemoDatabaseSet::Modern);

    ConversationMap conversations;
    EXPECT_EQ(readMessages({}, demo.stored(smsDb), demo.stored(addressBook), conversations), result::Success);
    ASSERT_EQ(conversations.size(), 6u) << "five people and the group Saturday hike";
    EXPECT_EQ(conversations.at(-6).size(), 3u);
    EXPECT_EQ(conversations.at(-6).front().chatName, "Saturday hike");
    EXPECT_EQ(conversations.at(3).back().text, "On se voit samedi ? 🥾") << "a text only in attributedBody";
    EXPECT_EQ(conversations.at(1).front().contactName, "Ben Carter");
    EXPECT_EQ(conversations.at(1).front().dateText, "2024-02-20 08:55:00") << "nanosecond dates";
    EXPECT_EQ(conversations.at(4).front().contactName, "") << "a conversation with no contact";

    std::vector<ContactRecord> contacts;
    EXPECT_EQ(readContacts(demo.stored(addressBook), contacts), result::Success);
    EXPECT_EQ(contacts.size(), 6u) << "Ella has no number and is listed all the same";

    std::vector<CallRecord> calls;
    EXPECT_EQ(readCallHistory(demo.stored("5a4935c78a5255723f707230a451d79c540d2741"),
                              demo.stored(addressBook), calls),
              result::Success);
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[1].contactName, "Mum");
    EXPECT_EQ(calls[1].duration, 0) << "missed";

    std::vector<NoteRecord> notes;
    EXPECT_EQ(readNoteStore(demo.stored("4f98687d8ab0d6d1a371110e6b7300f6e465bef2"), notes), result::Success);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[1].title, "Wi-Fi at Mum's");

    WhatsAppChatMap chats;
    EXPECT_EQ(readWhatsAppChats(demo.stored("7c7fba66680ef796b916b067077cc246adacf01d"), chats),
              result::Success);
    ASSERT_EQ(chats.size(), 2u);
    EXPECT_EQ(chats.at(1).size(), 3u);
    EXPECT_EQ(chats.at(2).size(), 4u);
    EXPECT_EQ(chats.at(2)[1].text, "Ridge route");
    EXPECT_EQ(chats.at(2)[1].senderName, "Chloé Martin");
    EXPECT_TRUE(std::filesystem::exists(
        demo.stored(storedFileId("AppDomain-net.whatsapp.WhatsApp",
                                 "Library/Media/447700900222@s.whatsapp.net/9/a/9a1c.mov")
                        .c_str())));
}

TEST(DemoDatabases, OldSetUsesTheOlderFilesAndLayouts)
{
    const DemoBackup demo(ManifestFormat::Mbdb, DemoDatabaseSet::Old);

    ConversationMap conversations;
    EXPECT_EQ(readMessages({}, demo.stored(smsDb), demo.stored(addressBook), conversations), result::Success)
        << "the older address-book layout is read whole";
    EXPECT_EQ(conversations.at(1).front().dateText, "2016-05-01 08:55:00") << "dates in seconds";
    EXPECT_EQ(conversations.at(2).front().contactName, "Mum");

    std::vector<CallRecord> calls;
    readCallHistory(demo.stored("2b2b0084a1bc3a5ac8c27afdf14afb42c61a19ca"), demo.stored(addressBook), calls);
    EXPECT_EQ(calls.size(), 8u);

    std::vector<NoteRecord> notes;
    EXPECT_EQ(readNotes(demo.stored("ca3bc056d4da0bbf88b5fb3be254f3b7147e639c"), notes), result::Success);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].body, "\"Be kind\"");
    EXPECT_EQ(notes[2].body, "\nMum: scarf\nBen: climbing book");
}

} // namespace
} // namespace lumidex
