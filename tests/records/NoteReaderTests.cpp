// Tests of both note readers on notes.sqlite and NoteStore.sqlite fixtures.
#include "platform/ResultCodes.h"
#include "records/NoteReader.h"
#include "tests/fixtures/NotesDatabases.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace lumidex
