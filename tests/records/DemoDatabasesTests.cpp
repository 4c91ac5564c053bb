// The demonstration databases read back through the readers, at the hashed names the program
// looks for, so the demo shows every category.
#include "platform/ResultCodes.h"
#include "records/CallHistoryReader.h"
#include "records/ContactReader.h"
#include "records/DeletedRecords.h"
#include "records/MessageReader.h"
#include "records/NoteReader.h"
#include "records/WhatsAppReader.h"
#include "tests/fixtures/DemoDatabases.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace lumidex {
namespace {

using namespace fixtures;

struct DemoBackup
{
    // The folder is declared before the builder so it is constructed first; the builder's
    // initialiser takes its path from the folder, and swapping these two members would use the
    // folder before it exists.
    TempFolder folder;
    BackupBuilder builder;

    // Builds the whole demo backup up front, so each test only reads files back through stored().
    DemoBackup(ManifestFormat format, DemoDatabaseSet set)
        : builder(folder / "backup", format)
    {
        // All of the set's databases are added before write(), which puts the backup on disk in
        // the chosen manifest format.
        addDemoDatabases(builder, set);
        builder.write();
    }

    // Maps a hashed name to the file the builder stored under it, so each reader opens the file
    // the program itself would look up.
    std::string stored(const char* hashedName) const { return builder.storedPath(hashedName); }
};

// The two hashed names read in every test here: the first is opened as the message database, the
// second as the address book by each reader that names people.
constexpr const char* smsDb = "3d0d7e5fb2ce288813306e4d4636395e047a3d28";
constexpr const char* addressBook = "31bb7ba8914766d4ba40d6dfb6113c8b614be442";

TEST(DemoDatabases, ModernSetFillsEveryCategory)
{
    // The modern set is paired with the Database manifest format, and the old set below with Mbdb.
    const DemoBackup demo(ManifestFormat::Database, DemoDatabaseSet::Modern);

    ConversationMap conversations;
    EXPECT_EQ(readMessages({}, demo.stored(smsDb), demo.stored(addressBook), conversations), result::Success);
    // ASSERT rather than EXPECT, so a wrong count ends the test before the at() lookups below,
    // which throw on a missing key.
    ASSERT_EQ(conversations.size(), 6u) << "five people and the group Saturday hike";
    // The group is found at key -6 and the people at positive keys, so these lookups depend on how
    // the reader keys its conversations.
    EXPECT_EQ(conversations.at(-6).size(), 3u);
    EXPECT_EQ(conversations.at(-6).front().chatName, "Saturday hike");
    EXPECT_EQ(conversations.at(3).back().text, "On se voit samedi ? 🥾") << "a text only in attributedBody";
    EXPECT_EQ(conversations.at(1).front().contactName, "Ben Carter");
    // Dates are expected as "YYYY-MM-DD HH:MM:SS" text.
    EXPECT_EQ(conversations.at(1).front().dateText, "2024-02-20 08:55:00") << "nanosecond dates";
    EXPECT_EQ(conversations.at(4).front().contactName, "") << "a conversation with no contact";
    // Checked with ASSERT before the second attachment is indexed on the next line.
    ASSERT_EQ(attachmentsOf(conversations.at(3).front().attachments).size(), 2u) << "Chloé's photos of Lyon";
    EXPECT_EQ(attachmentsOf(conversations.at(3).front().attachments)[1].name, "beach.gif");
    // The group's second message is expected to carry a sound as its first attachment.
    EXPECT_EQ(attachmentsOf(conversations.at(-6)[1].attachments).front().kind, AttachmentKind::Sound);

    std::vector<ContactRecord> contacts;
    EXPECT_EQ(readContacts(demo.stored(addressBook), contacts), result::Success);
    EXPECT_EQ(contacts.size(), 6u) << "Ella has no number and is listed all the same";

    std::vector<CallRecord> calls;
    // The call reader also takes the address book, which is how calls[1] gets the contact name
    // "Mum".
    EXPECT_EQ(readCallHistory(demo.stored("5a4935c78a5255723f707230a451d79c540d2741"),
                              demo.stored(addressBook), calls),
              result::Success);
    // ASSERT so that calls[1] below is in range.
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[1].contactName, "Mum");
    EXPECT_EQ(calls[1].duration, 0) << "missed";

    std::vector<NoteRecord> notes;
    // The modern set is read with readNoteStore and the old set with readNotes; the test below
    // picks between them in the same way.
    EXPECT_EQ(readNoteStore(demo.stored("4f98687d8ab0d6d1a371110e6b7300f6e465bef2"), notes), result::Success);
    ASSERT_EQ(notes.size(), 4u) << "three notes and one in Recently Deleted";
    EXPECT_EQ(notes[2].title, "Wi-Fi at Mum's");

    WhatsAppChatMap chats;
    EXPECT_EQ(readWhatsAppChats(demo.stored("7c7fba66680ef796b916b067077cc246adacf01d"), chats),
              result::Success);
    ASSERT_EQ(chats.size(), 2u);
    EXPECT_EQ(chats.at(1).size(), 5u);
    EXPECT_EQ(chats.at(2).size(), 4u);
    EXPECT_EQ(chats.at(2)[1].text, "Ridge route");
    EXPECT_EQ(chats.at(2)[1].senderName, "Chloé Martin");
    // The media file is looked up through storedFileId, from its domain and its relative path, and
    // must exist as a file in the written backup.
    EXPECT_TRUE(std::filesystem::exists(
        demo.stored(storedFileId("AppDomain-net.whatsapp.WhatsApp",
                                 "Library/Media/447700900222@s.whatsapp.net/9/a/9a1c.mov")
                        .c_str())));
}

TEST(DemoDatabases, OldSetUsesTheOlderFilesAndLayouts)
{
    const DemoBackup demo(ManifestFormat::Mbdb, DemoDatabaseSet::Old);

    ConversationMap conversations;
    // The same two hashed names are used for the old set, so one name serves both layouts.
    EXPECT_EQ(readMessages({}, demo.stored(smsDb), demo.stored(addressBook), conversations), result::Success)
        << "the older address-book layout is read whole";
    EXPECT_EQ(conversations.at(1).front().dateText, "2016-05-01 08:55:00") << "dates in seconds";
    EXPECT_EQ(conversations.at(2).front().contactName, "Mum");

    std::vector<CallRecord> calls;
    // Only the number of calls is checked for the old set.
    readCallHistory(demo.stored("2b2b0084a1bc3a5ac8c27afdf14afb42c61a19ca"), demo.stored(addressBook), calls);
    EXPECT_EQ(calls.size(), 8u);

    std::vector<NoteRecord> notes;
    EXPECT_EQ(readNotes(demo.stored("ca3bc056d4da0bbf88b5fb3be254f3b7147e639c"), notes), result::Success);
    ASSERT_EQ(notes.size(), 3u);
    // The quotes are kept in the body, and so is the leading newline in the next note.
    EXPECT_EQ(notes[0].body, "\"Be kind\"");
    EXPECT_EQ(notes[2].body, "\nMum: scarf\nBen: climbing book");
}

// What a deleted-only list of each category shows: how many records are deleted, and the
// sources they came from.
struct DeletedFound
{
    int count = 0;
    std::set<DeletedSource> sources;

    // Counts only rows whose isDeleted is nonzero and records their distinct sources; the source
    // of a row that is not deleted is ignored.
    void add(std::int32_t isDeleted, DeletedSource source)
    {
        if (isDeleted != 0) {
            ++count;
            sources.insert(source);
        }
    }
};

// So that a new user sees the deleted-only filter at work, each set holds deleted records of every
// category it has, found the way the scan finds them: the phone's own keeping and the carving.
TEST(DemoDatabases, EverySetHoldsDeletedRecordsOfEachCategory)
{
    // Index 0 holds the modern set's hashed name and index 1 the old set's, picked below with
    // modern ? 0 : 1; the same holds for callsOf.
    constexpr const char* notesOf[] = {"4f98687d8ab0d6d1a371110e6b7300f6e465bef2",
                                       "ca3bc056d4da0bbf88b5fb3be254f3b7147e639c"};
    constexpr const char* callsOf[] = {"5a4935c78a5255723f707230a451d79c540d2741",
                                       "2b2b0084a1bc3a5ac8c27afdf14afb42c61a19ca"};
    // The expectations for one demo set: the one source its deleted message must come from, and
    // the exact set of sources its deleted notes come from.
    struct Set
    {
        DemoDatabaseSet set;
        ManifestFormat format;
        DeletedSource messageSource;
        std::set<DeletedSource> noteSources;
    };
    // For the modern set two deleted notes are expected, one with source None and one Unallocated;
    // for the old set one Unallocated note and one carved message.
    const Set sets[] = {
        {DemoDatabaseSet::Modern,
         ManifestFormat::Database,
         DeletedSource::RecentlyDeleted,
         {DeletedSource::None, DeletedSource::Unallocated}}, // Recently Deleted folder, and carved
        {DemoDatabaseSet::Old,
         ManifestFormat::Mbdb,
         DeletedSource::Unallocated,
         {DeletedSource::Unallocated}},
    };
    for (const Set& set : sets) {
        const bool modern = set.set == DemoDatabaseSet::Modern;
        // Labels every failure in this pass with the set being checked.
        SCOPED_TRACE(modern ? "modern set" : "old set");
        // A fresh backup is built for each set, so the two passes share no files.
        const DemoBackup demo(set.format, set.set);

        ConversationMap conversations;
        // ASSERT so that deleted rows are only added on top of a map that was read in full.
        ASSERT_EQ(readMessages({}, demo.stored(smsDb), demo.stored(addressBook), conversations),
                  result::Success);
        // The deleted messages are added into the same map, so the loop below sees live and
        // deleted messages together.
        EXPECT_EQ(addDeletedMessages(demo.stored(smsDb), conversations), result::Success);
        DeletedFound messages;
        for (const auto& [handle, conversation] : conversations) {
            for (const MessageRecord& message : conversation) {
                messages.add(message.isDeleted, message.deletedSource);
            }
        }
        EXPECT_EQ(messages.count, 1);
        EXPECT_EQ(messages.sources, std::set<DeletedSource> {set.messageSource});

        std::vector<CallRecord> calls;
        const std::string callsPath = demo.stored(callsOf[modern ? 0 : 1]);
        ASSERT_EQ(readCallHistory(callsPath, demo.stored(addressBook), calls), result::Success);
        EXPECT_EQ(addDeletedCalls(callsPath, calls), result::Success);
        DeletedFound deletedCalls;
        for (const CallRecord& call : calls) {
            deletedCalls.add(call.isDeleted, call.deletedSource);
        }
        // For calls only the count is checked, not the source.
        EXPECT_EQ(deletedCalls.count, 1);

        std::vector<NoteRecord> notes;
        const std::string notesPath = demo.stored(notesOf[modern ? 0 : 1]);
        ASSERT_EQ(modern ? readNoteStore(notesPath, notes) : readNotes(notesPath, notes), result::Success);
        EXPECT_EQ(addDeletedNotes(notesPath, notes), result::Success);
        DeletedFound deletedNotes;
        for (const NoteRecord& note : notes) {
            deletedNotes.add(note.isDeleted, note.deletedSource);
        }
        // The count must equal the number of expected sources and the sources must match, so each
        // deleted note has its own source: two for the modern set, one for the old.
        EXPECT_EQ(deletedNotes.count, static_cast<int>(set.noteSources.size()));
        EXPECT_EQ(deletedNotes.sources, set.noteSources);

        // WhatsApp chats are checked only for the modern set.
        if (modern) {
            WhatsAppChatMap chats;
            const std::string chatsPath = demo.stored("7c7fba66680ef796b916b067077cc246adacf01d");
            ASSERT_EQ(readWhatsAppChats(chatsPath, chats), result::Success);
            EXPECT_EQ(addDeletedWhatsAppMessages(chatsPath, chats), result::Success);
            DeletedFound whatsApp;
            for (const auto& [session, chat] : chats) {
                for (const WhatsAppMessage& message : chat) {
                    whatsApp.add(message.isDeleted, message.deletedSource);
                }
            }
            EXPECT_EQ(whatsApp.count, 1);
        }
    }
}

} // namespace
} // namespace lumidex
