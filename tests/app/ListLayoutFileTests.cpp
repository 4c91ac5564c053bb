// The layout file of the scan page: what it keeps comes back in the next run, it is replaced
// whole, and whatever is wrong with it is passed over value by value.
#include "app/ListLayoutFile.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lumidex::app {
namespace {

using namespace std::string_literals;

TEST(ListLayoutFile, WhatItKeepsComesBackInTheNextRun)
{
    // The first instance lives only inside the braces, so everything it writes must come back
    // through a new instance reading the file.
    const fixtures::TempFolder folder;
    {
        ListLayoutFile layouts(folder.path());
        EXPECT_FALSE(layouts.view(ItemKind::Contacts, ListPart::Category));
        EXPECT_FALSE(layouts.previewWidth());
        // A view holds six widths, a sort column and an order; -1 means no sort column. A setter
        // returns 0 on success, or an error number as in the last test.
        EXPECT_EQ(layouts.setView(ItemKind::Contacts, ListPart::Category,
                                  {{100, 170, 100, 100, 0, 0}, 4, Qt::DescendingOrder}),
                  0);
        EXPECT_EQ(layouts.setView(ItemKind::AppPhotos, ListPart::AppFiles,
                                  {{200, 200, 0, 0, 0, 0}, -1, Qt::AscendingOrder}),
                  0);
        EXPECT_EQ(layouts.setPreviewWidth(330), 0);
    }
    // Exactly one file in the folder shows that the layout file was replaced whole and no
    // temporary file was left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1)
        << "no temporary file is left";
    const ListLayoutFile again(folder.path());
    EXPECT_EQ(again.view(ItemKind::Contacts, ListPart::Category),
              (ListView {{100, 170, 100, 100, 0, 0}, 4, Qt::DescendingOrder}));
    EXPECT_EQ(again.view(ItemKind::AppPhotos, ListPart::AppFiles),
              (ListView {{200, 200, 0, 0, 0, 0}, -1, Qt::AscendingOrder}));
    // Views are stored per category and list part, so the app-files view of app photos gives
    // nothing for its category part.
    EXPECT_FALSE(again.view(ItemKind::AppPhotos, ListPart::Category))
        << "the applications have a view of their own";
    EXPECT_EQ(again.previewWidth(), 330);
}

TEST(ListLayoutFile, DamagedOrHostileContentGivesTheDefaults)
{
    const std::string good = "[Contacts]\nWidths=100,170,100,100,0,0\nSortColumn=4\nSortOrder=Descending\n";
    struct Case
    {
        const char* what;
        std::string text;
        bool viewKept;
        bool sorted;
    };
    // A view is kept only with exactly six widths, each a plain integer from 0 to 10000. A sort
    // column of 0 or 7, or an unknown order, drops only the sort, leaving -1. Unknown sections and
    // keys are ignored, bad bytes after good content leave it readable, and NUL bytes before it or
    // an oversized file lose everything.
    const Case cases[] = {
        {"whole", good, true, true},
        {"five widths", "[Contacts]\nWidths=100,170,100,100,0\n", false, false},
        {"seven widths", "[Contacts]\nWidths=100,170,100,100,0,0,5\n", false, false},
        {"a negative width", "[Contacts]\nWidths=100,-170,100,100,0,0\n", false, false},
        {"a width too large", "[Contacts]\nWidths=100,10001,100,100,0,0\n", false, false},
        {"a width past int", "[Contacts]\nWidths=100,99999999999999,100,100,0,0\n", false, false},
        {"no number", "[Contacts]\nWidths=100,1e3,100,100,0,0\n", false, false},
        {"an empty width", "[Contacts]\nWidths=100,,100,100,0,0\n", false, false},
        {"sort column 0", "[Contacts]\nWidths=1,2,3,4,5,6\nSortColumn=0\nSortOrder=Ascending\n", true, false},
        {"sort column 7", "[Contacts]\nWidths=1,2,3,4,5,6\nSortColumn=7\nSortOrder=Ascending\n", true, false},
        {"an unknown order", "[Contacts]\nWidths=1,2,3,4,5,6\nSortColumn=2\nSortOrder=up\n", true, false},
        {"unknown sections and keys", "[Nonsense]\nWidths=1,2,3,4,5,6\n" + good + "Colour=red\n", true, true},
        {"bad UTF-8 after it", good + "\xC3\xFF\xFE junk\n", true, true},
        {"NUL bytes before it", "\0\0\0\xFF\xFE"s + good, false, false},
        {"too large", good + std::string(70 * 1024, ';'), false, false},
    };
    for (const Case& each : cases) {
        const fixtures::TempFolder folder;
        fixtures::writeFile(folder / ListLayoutFile::fileName, each.text);
        const ListLayoutFile layouts(folder.path());
        const std::optional<ListView> view = layouts.view(ItemKind::Contacts, ListPart::Category);
        EXPECT_EQ(view.has_value(), each.viewKept) << each.what;
        if (view) {
            EXPECT_EQ(view->sortColumn, each.sorted ? 4 : -1) << each.what;
        }
        // No case writes a CallHistory section, so that view must always be missing.
        EXPECT_FALSE(layouts.view(ItemKind::CallHistory, ListPart::Category)) << each.what;
    }
    // A preview width of 0, a negative width, 10001, a non-number and an empty value are each
    // dropped.
    for (const char* width : {"0", "-1", "10001", "abc", ""}) {
        const fixtures::TempFolder folder;
        fixtures::writeFile(folder / ListLayoutFile::fileName, "[Preview]\nWidth="s + width + "\n");
        EXPECT_FALSE(ListLayoutFile(folder.path()).previewWidth()) << width;
    }
}

TEST(ListLayoutFile, AFileThatCannotBeWrittenKeepsTheLayoutForTheRun)
{
    const fixtures::TempFolder folder;
    // The folder does not exist, so the write fails with ENOENT. The width is still kept in memory
    // for the rest of the run.
    ListLayoutFile layouts(folder / "missing");
    EXPECT_EQ(layouts.setPreviewWidth(300), ENOENT);
    EXPECT_EQ(layouts.previewWidth(), 300);
    // An empty path keeps the layout in memory only, and its setters report success.
    ListLayoutFile inMemory("");
    EXPECT_EQ(inMemory.setPreviewWidth(300), 0);
    EXPECT_EQ(inMemory.previewWidth(), 300);
}

} // namespace
} // namespace lumidex::app
