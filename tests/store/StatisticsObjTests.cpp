// Tests of the scan counters: ticking, filtering, their bounds, the ticked bytes and when
// Recover is possible.
#include "store/StatisticsObj.h"

#include <gtest/gtest.h>

#include <random>

namespace lumidex {
namespace {

std::vector<ItemSpec> items(std::initializer_list<std::pair<std::uint64_t, std::int32_t>> specs)
{
    std::vector<ItemSpec> result;
    for (const auto& [size, deleted] : specs) {
        result.push_back({size, deleted, {}});
    }
    return result;
}

void expectCounts(const CountNode& node, std::uint32_t items, std::uint32_t ticked, std::uint32_t filtered,
                  std::uint32_t tickedFiltered)
{
    EXPECT_EQ(node.items, items) << node.name;
    EXPECT_EQ(node.ticked, ticked) << node.name;
    EXPECT_EQ(node.filtered, filtered) << node.name;
    EXPECT_EQ(node.tickedFiltered, tickedFiltered) << node.name;
}

TEST(StatisticsObj, CategoriesStartTickedAndShownWithAtLeast1024BytesAnItem)
{
    CStatisticsObj statistics;
    statistics.addCategory(ItemKind::CameraRoll, items({{5000, 0}, {10, 0}}));
    statistics.addCategory(ItemKind::Notes, items({{0, 1}, {3000, 0}, {200, 0}}));
    expectCounts(statistics.root(), 5, 5, 0, 0);
    expectCounts(*statistics.categoryNode(ItemKind::Notes), 3, 3, 0, 0);
    EXPECT_EQ(statistics.tickedBytes(), 5000u + 1024 + 1024 + 3000 + 1024);
    EXPECT_EQ(statistics.totalBytes(), statistics.tickedBytes());
    EXPECT_TRUE(statistics.recoverEnabled());
    EXPECT_EQ(statistics.categoryNode(ItemKind::Contacts), nullptr);

    const auto entry = statistics.findItem(ItemKind::Notes, 1);
    ASSERT_TRUE(entry);
    EXPECT_EQ(statistics.entries()[*entry].size, 3000u);
    EXPECT_EQ(statistics.entries()[*statistics.findItem(ItemKind::Notes, 0)].extra, 1);
    EXPECT_FALSE(statistics.findItem(ItemKind::Notes, 3));
    EXPECT_EQ(statistics.addCategory(ItemKind::Notes, items({{1, 0}})).items, 3u) << "added once";
}

TEST(StatisticsObj, AppCategoriesCountPerApp)
{
    CStatisticsObj statistics;
    statistics.addCategory(ItemKind::AppPhotos,
                           {{2000, 0, "Viewer"}, {2000, 0, "Editor"}, {3000, 0, "Viewer"}, {1, 0, "Viewer"}});
    expectCounts(*statistics.groupNode(ItemKind::AppPhotos, "Viewer"), 3, 3, 0, 0);
    expectCounts(*statistics.groupNode(ItemKind::AppPhotos, "Editor"), 1, 1, 0, 0);
    expectCounts(*statistics.categoryNode(ItemKind::AppPhotos), 4, 4, 0, 0);

    statistics.setTicked(*statistics.findGroup(ItemKind::AppPhotos, "Viewer"), false);
    expectCounts(*statistics.groupNode(ItemKind::AppPhotos, "Viewer"), 3, 0, 0, 0);
    expectCounts(*statistics.categoryNode(ItemKind::AppPhotos), 4, 1, 0, 0);
    expectCounts(statistics.root(), 4, 1, 0, 0);
    EXPECT_EQ(statistics.tickedBytes(), 2000u);

    // The map's order: category, its groups as they first appear, items in list order.
    const auto& entries = statistics.entries();
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_TRUE(entries[0].isGroup);
    EXPECT_TRUE(entries[1].isGroup);
    EXPECT_EQ(entries[2].index, 0u);
}

TEST(StatisticsObj, FilteringHidesTickedBytesAndDisablesRecoverWhenNothingTickedIsShown)
{
    CStatisticsObj statistics;
    statistics.addCategory(ItemKind::CallHistory, items({{2000, 0}, {3000, 1}, {4000, 0}}));
    statistics.addCategory(ItemKind::PhotoStream, items({{5000, 0}}));

    statistics.setDeletedOnly(ItemKind::CallHistory, true);
    expectCounts(*statistics.categoryNode(ItemKind::CallHistory), 3, 3, 2, 2);
    EXPECT_EQ(statistics.tickedBytes(), 3000u + 5000);
    statistics.setDeletedOnly(ItemKind::PhotoStream, true);
    expectCounts(*statistics.categoryNode(ItemKind::PhotoStream), 1, 1, 0, 0); // media have no deleted mark

    statistics.setTicked(*statistics.findItem(ItemKind::PhotoStream, 0), false);
    statistics.setTicked(*statistics.findItem(ItemKind::CallHistory, 1), false);
    EXPECT_FALSE(statistics.recoverEnabled()) << "only filtered items are ticked";
    EXPECT_EQ(statistics.tickedBytes(), 0u);
    statistics.setTicked(*statistics.findItem(ItemKind::CallHistory, 1), true);
    EXPECT_TRUE(statistics.recoverEnabled());

    statistics.setDeletedOnly(ItemKind::CallHistory, false);
    expectCounts(*statistics.categoryNode(ItemKind::CallHistory), 3, 3, 0, 0);
    EXPECT_EQ(statistics.tickedBytes(), 9000u);

    // The camera roll's pictures carry the Photos library's "Recently Deleted" mark.
    statistics.addCategory(ItemKind::CameraRoll, items({{1000, 0}, {1000, 1}}));
    statistics.setDeletedOnly(ItemKind::CameraRoll, true);
    expectCounts(*statistics.categoryNode(ItemKind::CameraRoll), 2, 2, 1, 1);
}

TEST(StatisticsObj, RepeatedTicksAndFiltersChangeNothing)
{
    CStatisticsObj statistics;
    statistics.addCategory(ItemKind::Contacts, items({{2000, 0}, {2000, 0}}));
    const std::size_t first = *statistics.findItem(ItemKind::Contacts, 0);
    statistics.setTicked(first, true);
    statistics.setTicked(first, false);
    statistics.setTicked(first, false);
    statistics.setFiltered(first, true);
    statistics.setFiltered(first, true);
    expectCounts(statistics.root(), 2, 1, 1, 0);
    EXPECT_EQ(statistics.tickedBytes(), 2000u);
    statistics.setTicked(*statistics.findCategory(ItemKind::Contacts), false);
    expectCounts(statistics.root(), 2, 0, 1, 0);
    EXPECT_EQ(statistics.tickedBytes(), 0u);
    statistics.setTicked(statistics.entries().size() + 5, true); // out of range: ignored
}

// Random sequences of ticks and filters, checked against counts recomputed from the entries.
TEST(StatisticsObj, CountsAlwaysAgreeWithTheEntries)
{
    std::mt19937 random(1234);
    for (int round = 0; round < 20; ++round) {
        CStatisticsObj statistics;
        std::vector<ItemSpec> specs;
        for (int index = 0; index < 30; ++index) {
            specs.push_back({random() % 5000, static_cast<std::int32_t>(random() % 3 == 0),
                             index % 3 == 0 ? "" : "app" + std::to_string(random() % 3)});
        }
        statistics.addCategory(ItemKind::Notes, std::vector<ItemSpec>(specs.begin(), specs.begin() + 10));
        statistics.addCategory(ItemKind::AppVideos, std::vector<ItemSpec>(specs.begin() + 10, specs.end()));
        for (int step = 0; step < 200; ++step) {
            const std::size_t entry = random() % statistics.entries().size();
            switch (random() % 5) {
            case 0:
                statistics.setTicked(entry, true);
                break;
            case 1:
                statistics.setTicked(entry, false);
                break;
            case 2:
                statistics.setFiltered(entry, true);
                break;
            case 3:
                statistics.setFiltered(entry, false);
                break;
            default:
                statistics.setDeletedOnly(ItemKind::Notes, random() % 2 == 0);
                break;
            }
            std::uint32_t ticked = 0;
            std::uint32_t filtered = 0;
            std::uint32_t both = 0;
            std::uint64_t bytes = 0;
            for (const ItemEntry& item : statistics.entries()) {
                if (item.isGroup) {
                    continue;
                }
                ticked += item.ticked;
                filtered += item.filtered;
                both += item.ticked && item.filtered;
                bytes += item.ticked && !item.filtered ? item.size : 0;
            }
            ASSERT_EQ(statistics.root().ticked, ticked);
            ASSERT_EQ(statistics.root().filtered, filtered);
            ASSERT_EQ(statistics.root().tickedFiltered, both);
            ASSERT_EQ(statistics.tickedBytes(), bytes);
            ASSERT_EQ(statistics.recoverEnabled(), ticked > both);
        }
    }
}

} // namespace
} // namespace lumidex
