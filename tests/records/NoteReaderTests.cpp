// Tests of both note readers on notes.sqlite and NoteStore.sqlite fixtures.
#include "platform/ResultCodes.h"
#include "records/DateText.h"
#include "records/GzipData.h"
#include "records/NoteReader.h"
#include "records/NoteStoreStatement.h"
#include "tests/fixtures/NotesDatabases.h"
#include "tests/fixtures/ScopedTimeZone.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace lumidex {
namespace {

using namespace fixtures;

std::vector<std::string> titles(const std::vector<NoteRecord>& notes)
{
    std::vector<std::string> result;
    for (const NoteRecord& note : notes) {
        result.push_back(note.title);
    }
    return result;
}

TEST(NoteReader, OlderStoreListsCleanedNotesNewestFirstInLocalTime)
{
    TempFolder folder;
    writeNotesDatabase(
        folder / "notes.sqlite",
        {
            {.creationDate = 600000000.9, .title = "Fish &amp; Chips", .content = "a<div>b</div><br>c"},
            {.creationDate = sqlNull, .title = "Undated", .content = "x"},
            {.creationDate = 610000000, .title = "Newest", .content = sqlNull},
            {.creationDate = 605000000, .title = "Bodiless", .withBody = false},
            {.creationDate = 605000001, .title = sqlNull, .content = sqlNull},
            {.creationDate = "not a number", .title = "", .content = "only a body"},
        });
    std::vector<NoteRecord> notes(1);
    EXPECT_EQ(readNotes(folder / "notes.sqlite", notes), result::Success);
    EXPECT_EQ(titles(notes),
              (std::vector<std::string> {"Newest", "Bodiless", "Fish & Chips", "", "Undated"}));
    EXPECT_EQ(notes[2].body, "a\nb\nc");
    EXPECT_EQ(notes[2].dateText, "2020-01-06 10:40:00") << "whole seconds (the test zone is UTC)";
    EXPECT_EQ(notes[0].body, "");
    EXPECT_EQ(notes[3].body, "only a body");
    EXPECT_EQ(notes[3].dateText, "2001-01-01 00:00:00") << "a date that is not a number counts as 0";
    EXPECT_EQ(notes[4].dateText, "") << "no date sorts after every dated note";
}

TEST(NoteReader, OlderStoreWithADateBeyondTheCalendarGivesEmptyDateText)
{
    TempFolder folder;
    writeNotesDatabase(folder / "notes.sqlite",
                       {{.creationDate = std::int64_t {9000000000000000000}, .title = "far"},
                        {.creationDate = std::int64_t {-9000000000000000000}, .title = "before"}});
    std::vector<NoteRecord> notes;
    EXPECT_EQ(readNotes(folder / "notes.sqlite", notes), result::Success);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].dateText, "");
    EXPECT_EQ(notes[1].dateText, "");
}

TEST(NoteReader, NewerStoreListsNotesButNotFoldersOrAccounts)
{
    TempFolder folder;
    writeNoteStore(
        folder / "NoteStore.sqlite",
        {
            {.title = "Shopping",
             .snippet = "Milk&nbsp;&amp; eggs",
             .creationDate = 600000000,
             .creationDate1 = 700000000},
            {.title = "Later", .snippet = "", .creationDate = 650000000, .creationDate1 = 600000000},
            {.title = sqlNull, .snippet = "snippet only", .creationDate = sqlNull},
        });
    std::vector<NoteRecord> notes;
    EXPECT_EQ(readNoteStore(folder / "NoteStore.sqlite", notes), result::Success);
    EXPECT_EQ(titles(notes), (std::vector<std::string> {"Shopping", "Later", ""}))
        << "a note's creation date in this layout is ZCREATIONDATE1, ahead of ZCREATIONDATE";
    EXPECT_EQ(notes[0].body, "Milk & eggs");
    EXPECT_EQ(notes[0].dateText, "2023-03-08 20:26:40");
    EXPECT_EQ(notes[1].dateText, "2020-01-06 10:40:00");
    EXPECT_EQ(notes[2].body, "snippet only");
}

TEST(NoteReader, EachReaderFailsOnTheOtherStoresLayout)
{
    TempFolder folder;
    writeNotesDatabase(folder / "notes.sqlite", {{.creationDate = 1, .title = "old"}});
    writeNoteStore(folder / "NoteStore.sqlite", {{.title = "new", .creationDate = 1}});
    NoteRecord kept;
    kept.title = "kept";
    std::vector<NoteRecord> notes {kept};
    EXPECT_EQ(readNotes(folder / "NoteStore.sqlite", notes), result::SqlFailed);
    EXPECT_EQ(titles(notes), std::vector<std::string> {"kept"});
    EXPECT_EQ(readNoteStore(folder / "notes.sqlite", notes), result::SqlFailed);
    EXPECT_EQ(titles(notes), std::vector<std::string> {"kept"});
}

TEST(NoteReader, NewerStoreSortsWhatTheListHoldsWhenItCannotOpen)
{
    TempFolder folder;
    std::vector<NoteRecord> notes(2);
    notes[0].dateText = "2020-01-01 00:00:00";
    notes[1].dateText = "2021-01-01 00:00:00";
    EXPECT_NE(readNoteStore(folder / "absent.sqlite", notes), result::Success);
    EXPECT_EQ(notes[0].dateText, "2021-01-01 00:00:00");
}

struct LayoutCase
{
    const char* name;
    NoteStoreLayout layout;
};

constexpr LayoutCase layouts[] = {
    {"iOS 9", NoteStoreLayout::Ios9},
    {"iOS 10", NoteStoreLayout::Ios10},
    {"iOS 13", NoteStoreLayout::Ios13},
    {"iOS 15", NoteStoreLayout::Ios15},
};

TEST(NoteReader, NoteStoreOfEachLayoutGivesCreationDatesAndFullTextNewestFirst)
{
    // Before, the iOS 9 store failed as a whole (no ZCREATIONDATE1) and the notes of iOS 13 and
    // later had no date; every body was the snippet.
    for (const LayoutCase& item : layouts) {
        TempFolder folder;
        writeLayoutNoteStore(
            folder / "NoteStore.sqlite", item.layout,
            {
                {.title = "Shopping",
                 .snippet = "Milk",
                 .creationDate = 600000000,
                 .data = noteBodyBlob("Shopping\n\n\nMilk &amp; eggs\n")},
                {.title = "Newest", .snippet = "kept &amp; cleaned", .creationDate = 700000000.5},
                {.title = "Undated", .snippet = "x", .data = noteBodyBlob("Undated")},
                {.title = sqlNull,
                 .snippet = sqlNull,
                 .creationDate = 650000000,
                 .data = noteBodyBlob("Untitled, but a note")},
            });
        std::vector<NoteRecord> notes;
        ASSERT_EQ(readNoteStore(folder / "NoteStore.sqlite", notes), result::Success) << item.name;
        ASSERT_EQ(titles(notes), (std::vector<std::string> {"Newest", "", "Shopping", "Undated"}))
            << item.name;
        EXPECT_EQ(notes[0].dateText, "2023-03-08 20:26:40") << item.name;
        EXPECT_EQ(notes[0].body, "kept & cleaned") << item.name << ": no note data keeps the snippet";
        EXPECT_EQ(notes[1].body, "Untitled, but a note") << item.name;
        EXPECT_EQ(notes[2].dateText, "2020-01-06 10:40:00") << item.name;
        EXPECT_EQ(notes[2].body, "Shopping\n\n\nMilk &amp; eggs\n") << item.name << ": plain text as typed";
        EXPECT_EQ(notes[3].dateText, "") << item.name;
        EXPECT_EQ(notes[3].body, "Undated") << item.name;
        for (const NoteRecord& note : notes) {
            EXPECT_EQ(note.isDeleted, 0) << item.name << " " << note.title;
        }
    }
}

// Each note names its folder, through ZFOLDER or, in iOS 9 and 10 stores, the folder join table.
TEST(NoteReader, EachNoteNamesItsFolder)
{
    for (const LayoutCase& item : layouts) {
        TempFolder folder;
        writeLayoutNoteStore(folder / "NoteStore.sqlite", item.layout,
                             {{.title = "Kept", .creationDate = 600000000},
                              {.title = "Thrown away", .creationDate = 500000000, .inTrash = true}});
        std::vector<NoteRecord> notes;
        ASSERT_EQ(readNoteStore(folder / "NoteStore.sqlite", notes), result::Success) << item.name;
        ASSERT_EQ(titles(notes), (std::vector<std::string> {"Kept", "Thrown away"})) << item.name;
        EXPECT_EQ(notes[0].folder, "Notes") << item.name;
        EXPECT_EQ(notes[1].folder, "Recently Deleted") << item.name;
    }
}

TEST(NoteReader, NoteStoreDatesAreInTheLocalTimeOfTheirMoment)
{
    const ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    TempFolder folder;
    writeLayoutNoteStore(
        folder / "NoteStore.sqlite", NoteStoreLayout::Ios15,
        {{.title = "winter", .creationDate = 600000000}, {.title = "summer", .creationDate = 615000000}});
    std::vector<NoteRecord> notes;
    ASSERT_EQ(readNoteStore(folder / "NoteStore.sqlite", notes), result::Success);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].dateText, "2020-06-28 03:20:00") << "summer time, UTC+2";
    EXPECT_EQ(notes[1].dateText, "2020-01-06 11:40:00") << "standard time, UTC+1";
}

TEST(NoteReader, LockedNotesShowTheirTitleAndTheLockNeverTheirBody)
{
    for (const LayoutCase& item : layouts) {
        if (item.layout == NoteStoreLayout::Ios9) {
            continue; // no ZISPASSWORDPROTECTED
        }
        TempFolder folder;
        writeLayoutNoteStore(folder / "NoteStore.sqlite", item.layout,
                             {
                                 {.title = "Bank",
                                  .creationDate = 2,
                                  .data = SqlBlob {std::string("\x8e\x01\xc3\x00\x7f ciphertext", 15)},
                                  .passwordProtected = 1},
                                 {.title = "Diary",
                                  .snippet = "would be the secret",
                                  .creationDate = 1,
                                  .data = noteBodyBlob("the secret"),
                                  .passwordProtected = 1},
                             });
        std::vector<NoteRecord> notes;
        ASSERT_EQ(readNoteStore(folder / "NoteStore.sqlite", notes), result::Success) << item.name;
        ASSERT_EQ(titles(notes), (std::vector<std::string> {"Bank", "Diary"})) << item.name;
        EXPECT_EQ(notes[0].body, lockedNoteBody) << item.name;
        EXPECT_EQ(notes[1].body, lockedNoteBody) << item.name;
    }
}

TEST(NoteReader, NotesMarkedForDeletionOrInTheTrashAreDeleted)
{
    for (const LayoutCase& item : layouts) {
        TempFolder folder;
        writeLayoutNoteStore(
            folder / "NoteStore.sqlite", item.layout,
            {
                {.title = "kept", .creationDate = 4},
                {.title = "marked", .creationDate = 3, .markedForDeletion = 1},
                {.title = "in the trash", .creationDate = 2, .inTrash = true},
                {.title = "both", .creationDate = 1, .markedForDeletion = 1, .inTrash = true},
            });
        std::vector<NoteRecord> notes;
        ASSERT_EQ(readNoteStore(folder / "NoteStore.sqlite", notes), result::Success) << item.name;
        ASSERT_EQ(titles(notes), (std::vector<std::string> {"kept", "marked", "in the trash", "both"}))
            << item.name << ": folders, accounts and attachments are not notes";
        EXPECT_EQ(notes[0].isDeleted, 0) << item.name;
        EXPECT_EQ(notes[1].isDeleted, 1) << item.name;
        EXPECT_EQ(notes[2].isDeleted, 1) << item.name;
        EXPECT_EQ(notes[3].isDeleted, 1) << item.name;
    }
}

TEST(NoteReader, TheTrashIsKnownByItsTypeItsIdentifierOrItsName)
{
    struct Case
    {
        const char* change;
        int isDeleted;
    };
    const Case cases[] = {
        {"", 1},
        {"UPDATE ZICCLOUDSYNCINGOBJECT SET ZTITLE2 = 'Zuletzt gelöscht' WHERE Z_PK = 3;", 1},
        {"UPDATE ZICCLOUDSYNCINGOBJECT SET ZTITLE2 = 'x', ZIDENTIFIER = 'x' WHERE Z_PK = 3;", 1},
        {"UPDATE ZICCLOUDSYNCINGOBJECT SET ZFOLDERTYPE = 0, ZIDENTIFIER = 'x' WHERE Z_PK = 3;", 1},
        {"UPDATE ZICCLOUDSYNCINGOBJECT SET ZFOLDERTYPE = 0, ZTITLE2 = 'x' WHERE Z_PK = 3;", 1},
        {"UPDATE ZICCLOUDSYNCINGOBJECT SET ZFOLDERTYPE = 0, ZTITLE2 = 'x', ZIDENTIFIER = 'x' WHERE Z_PK = 3;",
         0},
        {"UPDATE ZICCLOUDSYNCINGOBJECT SET ZFOLDER = 99 WHERE ZTITLE1 = 'n';", 0},
        {"UPDATE ZICCLOUDSYNCINGOBJECT SET ZFOLDER = 'three' WHERE ZTITLE1 = 'n';", 0},
    };
    for (const Case& item : cases) {
        TempFolder folder;
        {
            SqliteWriter writer(folder / "NoteStore.sqlite");
            createLayoutNoteStoreSchema(writer, NoteStoreLayout::Ios15);
            addLayoutNote(writer, NoteStoreLayout::Ios15, {.title = "n", .inTrash = true});
            if (*item.change) {
                writer.execute(item.change);
            }
            writer.commit();
        }
        std::vector<NoteRecord> notes;
        ASSERT_EQ(readNoteStore(folder / "NoteStore.sqlite", notes), result::Success) << item.change;
        ASSERT_EQ(notes.size(), 1u) << item.change;
        EXPECT_EQ(notes[0].isDeleted, item.isDeleted) << item.change;
    }
}

// iOS 9 and 10 stores pair a note with its folder in a join table: the notes of their Recently
// Deleted folder were listed as if they were kept.
TEST(NoteReader, TheTrashOfAStoreWithAFolderJoinTableIsFoundThroughIt)
{
    struct Case
    {
        const char* change;
        int isDeleted;
    };
    const Case cases[] = {
        {"", 1},
        {"INSERT INTO Z_11NOTES VALUES (2, 10);", 1},
        {"UPDATE Z_11NOTES SET Z_11FOLDERS = 2;", 0},
        {"UPDATE Z_11NOTES SET Z_11FOLDERS = 99;", 0},
        {"DELETE FROM Z_11NOTES;", 0},
        {"DROP TABLE Z_11NOTES;", 0},
        {"DELETE FROM Z_PRIMARYKEY WHERE Z_NAME = 'ICFolder';", 0},
        {"UPDATE Z_PRIMARYKEY SET Z_ENT = 12 WHERE Z_NAME = 'ICFolder';", 0},
        {"UPDATE Z_PRIMARYKEY SET Z_NAME = 'x' WHERE Z_NAME = 'ICNote';", 0},
        // Another release's numbers: the table is found by the entities' names.
        {"ALTER TABLE Z_11NOTES RENAME TO Z_13NOTES; ALTER TABLE Z_13NOTES RENAME COLUMN Z_11FOLDERS TO "
         "Z_13FOLDERS; ALTER TABLE Z_13NOTES RENAME COLUMN Z_8NOTES TO Z_9NOTES; UPDATE Z_PRIMARYKEY SET "
         "Z_ENT = 13 WHERE Z_NAME = 'ICFolder'; UPDATE Z_PRIMARYKEY SET Z_ENT = 9 WHERE Z_NAME = 'ICNote';",
         1},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.change);
        TempFolder folder;
        {
            SqliteWriter writer(folder / "NoteStore.sqlite");
            createLayoutNoteStoreSchema(writer, NoteStoreLayout::Ios10);
            addLayoutNote(writer, NoteStoreLayout::Ios10, {.title = "n", .inTrash = true});
            if (*item.change) {
                writer.execute(item.change);
            }
            writer.commit();
        }
        std::vector<NoteRecord> notes;
        ASSERT_EQ(readNoteStore(folder / "NoteStore.sqlite", notes), result::Success);
        ASSERT_EQ(titles(notes), std::vector<std::string> {"n"});
        EXPECT_EQ(notes[0].isDeleted, item.isDeleted);
    }
}

TEST(NoteReader, UnreadableBodiesKeepTheSnippet)
{
    const std::string document = noteDocument("full text");
    const std::string body = noteBodyData("full text");
    struct Case
    {
        const char* what;
        SqlValue data;
    };
    const Case cases[] = {
        {"NULL", sqlNull},
        {"empty blob", SqlBlob {}},
        {"integer", std::int64_t {31}},
        {"real", 1.5},
        {"text", std::string("full text")},
        {"gzip stored as text", std::string(body.c_str())},
        {"not gzip", SqlBlob {document}},
        {"truncated gzip", SqlBlob {body.substr(0, body.size() / 2)}},
        {"gzip header only", SqlBlob {std::string("\x1f\x8b\x08\x00", 4)}},
        {"gzip of something else", SqlBlob {gzipped("<html>full text</html>")}},
        {"truncated document", SqlBlob {gzipped(document.substr(0, document.size() - 3))}},
        {"hostile length", SqlBlob {gzipped(protobufKey(2, 2) + protobufVarint(~0ull >> 1) + document)}},
        {"gzip bomb past the cap",
         SqlBlob {gzipped(protobufBytesField(
             2, protobufBytesField(3, protobufBytesField(2, std::string(inflatedSizeLimit + 1, 'a')))))}},
    };
    for (const Case& item : cases) {
        TempFolder folder;
        writeLayoutNoteStore(
            folder / "NoteStore.sqlite", NoteStoreLayout::Ios15,
            {{.title = "t", .snippet = "the snippet", .creationDate = 1, .data = item.data}});
        std::vector<NoteRecord> notes;
        ASSERT_EQ(readNoteStore(folder / "NoteStore.sqlite", notes), result::Success) << item.what;
        ASSERT_EQ(notes.size(), 1u) << item.what;
        EXPECT_EQ(notes[0].body, "the snippet") << item.what;
    }
}

TEST(NoteReader, BodiesTooLongToReadKeepTheSnippetAndEndNothing)
{
    for (const std::size_t size :
         {static_cast<std::size_t>(noteBodyStoredLimit) + 1, std::size_t {65} << 20}) {
        TempFolder folder;
        std::string huge = noteBodyData("the start");
        huge.resize(size, 'x');
        writeLayoutNoteStore(
            folder / "NoteStore.sqlite", NoteStoreLayout::Ios15,
            {{.title = "huge", .snippet = "the snippet", .creationDate = 2, .data = SqlBlob {huge}},
             {.title = "next", .creationDate = 1, .data = noteBodyBlob("read")}});
        std::vector<NoteRecord> notes;
        ASSERT_EQ(readNoteStore(folder / "NoteStore.sqlite", notes), result::Success) << size;
        ASSERT_EQ(titles(notes), (std::vector<std::string> {"huge", "next"})) << size;
        EXPECT_EQ(notes[0].body, "the snippet") << size;
        EXPECT_EQ(notes[1].body, "read") << size;
    }
}

TEST(NoteReader, OddValuesInTheNewColumnsNeverLoseANote)
{
    struct Case
    {
        const char* change;
        const char* body;
        int isDeleted;
    };
    const Case cases[] = {
        {"", "full text", 0},
        {"UPDATE ZICCLOUDSYNCINGOBJECT SET ZISPASSWORDPROTECTED = NULL WHERE Z_PK = 10;", "full text", 0},
        {"UPDATE ZICCLOUDSYNCINGOBJECT SET ZISPASSWORDPROTECTED = 'yes' WHERE Z_PK = 10;", "full text", 0},
        {"UPDATE ZICCLOUDSYNCINGOBJECT SET ZISPASSWORDPROTECTED = x'01' WHERE Z_PK = 10;", "full text", 0},
        {"UPDATE ZICCLOUDSYNCINGOBJECT SET ZISPASSWORDPROTECTED = 2 WHERE Z_PK = 10;", "full text", 0},
        {"UPDATE ZICCLOUDSYNCINGOBJECT SET ZISPASSWORDPROTECTED = 1.0 WHERE Z_PK = 10;", "[Locked note]", 0},
        {"UPDATE ZICCLOUDSYNCINGOBJECT SET ZMARKEDFORDELETION = NULL WHERE Z_PK = 10;", "full text", 0},
        {"UPDATE ZICCLOUDSYNCINGOBJECT SET ZMARKEDFORDELETION = 'x' WHERE Z_PK = 10;", "full text", 0},
        {"UPDATE ZICCLOUDSYNCINGOBJECT SET ZMARKEDFORDELETION = '1' WHERE Z_PK = 10;", "full text", 1},
        {"UPDATE ZICCLOUDSYNCINGOBJECT SET ZNOTEDATA = NULL WHERE Z_PK = 10;", "the snippet", 0},
        {"UPDATE ZICCLOUDSYNCINGOBJECT SET ZNOTEDATA = 99 WHERE Z_PK = 10;", "the snippet", 0},
        {"UPDATE ZICCLOUDSYNCINGOBJECT SET ZNOTEDATA = 'ten' WHERE Z_PK = 10;", "the snippet", 0},
        {"UPDATE ZICCLOUDSYNCINGOBJECT SET ZCREATIONDATE3 = 'soon' WHERE Z_PK = 10;", "full text", 0},
        {"DROP TABLE ZICNOTEDATA;", "the snippet", 0},
        {"ALTER TABLE ZICNOTEDATA DROP COLUMN ZDATA;", "the snippet", 0},
        {"DROP INDEX ZICCLOUDSYNCINGOBJECT_ZNOTEDATA_INDEX; ALTER TABLE ZICCLOUDSYNCINGOBJECT DROP COLUMN "
         "ZNOTEDATA;",
         "full text", 0},
        {"DROP INDEX ZICCLOUDSYNCINGOBJECT_ZNOTEDATA_INDEX; DROP INDEX ZICNOTEDATA_ZNOTE_INDEX;"
         "ALTER TABLE ZICCLOUDSYNCINGOBJECT DROP COLUMN ZNOTEDATA; ALTER TABLE ZICNOTEDATA DROP COLUMN "
         "ZNOTE;",
         "the snippet", 0},
        {"ALTER TABLE ZICCLOUDSYNCINGOBJECT DROP COLUMN ZISPASSWORDPROTECTED;", "full text", 0},
        {"ALTER TABLE ZICCLOUDSYNCINGOBJECT DROP COLUMN ZMARKEDFORDELETION;", "full text", 0},
        {"DROP INDEX ZICCLOUDSYNCINGOBJECT_ZFOLDER_INDEX; ALTER TABLE ZICCLOUDSYNCINGOBJECT DROP COLUMN "
         "ZFOLDER;",
         "full text", 0},
        {"ALTER TABLE ZICCLOUDSYNCINGOBJECT DROP COLUMN ZCREATIONDATE3;"
         "ALTER TABLE ZICCLOUDSYNCINGOBJECT DROP COLUMN ZCREATIONDATE1;"
         "ALTER TABLE ZICCLOUDSYNCINGOBJECT DROP COLUMN ZCREATIONDATE;",
         "full text", 0},
    };
    for (const Case& item : cases) {
        TempFolder folder;
        {
            SqliteWriter writer(folder / "NoteStore.sqlite");
            createLayoutNoteStoreSchema(writer, NoteStoreLayout::Ios15);
            addLayoutNote(writer, NoteStoreLayout::Ios15,
                          {.title = "t", .snippet = "the snippet", .data = noteBodyBlob("full text")});
            writer.execute(item.change);
            writer.commit();
        }
        std::vector<NoteRecord> notes;
        ASSERT_EQ(readNoteStore(folder / "NoteStore.sqlite", notes), result::Success) << item.change;
        ASSERT_EQ(titles(notes), std::vector<std::string> {"t"}) << item.change;
        EXPECT_EQ(notes[0].body, item.body) << item.change;
        EXPECT_EQ(notes[0].isDeleted, item.isDeleted) << item.change;
    }
}

TEST(NoteReader, RowsThatAreNoNotesStayOutEvenWithNoteMarks)
{
    TempFolder folder;
    {
        SqliteWriter writer(folder / "NoteStore.sqlite");
        createLayoutNoteStoreSchema(writer, NoteStoreLayout::Ios15);
        addLayoutNote(writer, NoteStoreLayout::Ios15, {.title = "the note", .data = noteBodyBlob("text")});
        writer.execute("UPDATE ZICCLOUDSYNCINGOBJECT SET ZISPASSWORDPROTECTED = 1, ZMARKEDFORDELETION = 1 "
                       "WHERE Z_PK < 10;");
        writer.commit();
    }
    std::vector<NoteRecord> notes;
    ASSERT_EQ(readNoteStore(folder / "NoteStore.sqlite", notes), result::Success);
    EXPECT_EQ(titles(notes), std::vector<std::string> {"the note"});
}

TEST(NoteReader, AStoreWithoutTitlesFailsAsBefore)
{
    TempFolder folder;
    {
        SqliteWriter writer(folder / "NoteStore.sqlite");
        createLayoutNoteStoreSchema(writer, NoteStoreLayout::Ios15);
        addLayoutNote(writer, NoteStoreLayout::Ios15,
                      {.title = "t", .snippet = "s", .data = noteBodyBlob("x")});
        writer.execute("ALTER TABLE ZICCLOUDSYNCINGOBJECT DROP COLUMN ZTITLE1;");
        writer.commit();
    }
    std::vector<NoteRecord> notes;
    EXPECT_EQ(readNoteStore(folder / "NoteStore.sqlite", notes), result::SqlFailed);
    EXPECT_TRUE(notes.empty());
}

TEST(NoteReader, OlderStoreKeepsLeadingAndRepeatedBlankLines)
{
    struct Case
    {
        const char* stored;
        const char* shown;
    };
    const Case cases[] = {
        {"\n\nTwo blank lines first\n\n\nand two between", "\n\nTwo blank lines first\n\n\nand two between"},
        {"\r\n\r\nfirst\r\n\r\n\r\nnext", "\r\n\r\nfirst\r\n\r\n\r\nnext"},
        {"<br><br>first<br><br><br>next", "\n\nfirst\n\n\nnext"},
        {"&nbsp;\n&nbsp;\nfirst", " \n \nfirst"},
    };
    for (const Case& item : cases) {
        TempFolder folder;
        writeNotesDatabase(folder / "notes.sqlite",
                           {{.creationDate = 1, .title = "t", .content = item.stored}});
        std::vector<NoteRecord> notes;
        ASSERT_EQ(readNotes(folder / "notes.sqlite", notes), result::Success);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].body, item.shown) << item.stored;
    }
}

} // namespace
} // namespace lumidex
