// The counters and item map of a scan: per category (and per app within the app categories)
// how many items there are, how many are ticked, filtered by the deleted-only filter, or both;
// one entry per item and per group with its ticked and filtered state; and the bytes of the
// ticked items that are shown. The item lists, the statistics line and the recover run all
// read it; ticking and filtering go through it.
#pragma once

#include "store/ItemKind.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumidex {

struct CountNode
{
    std::uint32_t items = 0;
    std::uint32_t ticked = 0;
    std::uint32_t filtered = 0;
    std::uint32_t tickedFiltered = 0;
    std::string name; // category or app name; empty for the root
    CountNode* parent = nullptr;
    std::vector<std::unique_ptr<CountNode>> children;
};

struct ItemEntry
{
    bool isGroup = false;
    bool ticked = true;
    std::int32_t extra = 0; // the record's deleted mark; 0 for media
    bool filtered = false;
    ItemKind kind = ItemKind::CameraRoll;
    std::uint64_t size = 0;
    std::uint32_t index = 0;           // the item's position in its category's list
    std::vector<std::size_t> children; // a group's entries
    CountNode* node = nullptr;         // the counters the entry counts in
};

// One item of a category as it is added: its size in bytes and its deleted mark.
struct ItemSpec
{
    std::uint64_t size = 0;
    std::int32_t isDeleted = 0;
    std::string group; // app name in the app categories, else empty
};

class CStatisticsObj
{
public:
    // Every item counts as at least this many bytes.
    static constexpr std::uint64_t minimumItemSize = 1024;

    CStatisticsObj();
    virtual ~CStatisticsObj();
    CStatisticsObj(const CStatisticsObj&) = delete;
    CStatisticsObj& operator=(const CStatisticsObj&) = delete;

    void clear();

    // Adds a category with its items in list order, all ticked and shown, under the root; items
    // with a group name are counted in a child node per group (in order of first appearance).
    // A category is added once; adding it again does nothing and returns the existing node.
    const CountNode& addCategory(ItemKind kind, const std::vector<ItemSpec>& items);

    const CountNode& root() const { return *m_root; }
    const CountNode* categoryNode(ItemKind kind) const;
    const CountNode* groupNode(ItemKind kind, const std::string& group) const;

    // The item map in its order: categories as added, each category's group entry before its
    // items, items in list order.
    const std::vector<ItemEntry>& entries() const { return m_entries; }
    std::optional<std::size_t> findItem(ItemKind kind, std::uint32_t index) const;
    std::optional<std::size_t> findCategory(ItemKind kind) const;
    std::optional<std::size_t> findGroup(ItemKind kind, const std::string& group) const;

    // Ticks or unticks one item, or every item below a group entry.
    void setTicked(std::size_t entry, bool ticked);
    // Marks one item (or every item below a group) hidden by the deleted-only filter, or shown.
    void setFiltered(std::size_t entry, bool filtered);
    // Filters every item of the category that is not deleted, or shows them all again.
    void setDeletedOnly(ItemKind kind, bool deletedOnly);

    // Bytes of the items that are ticked and shown; of all items.
    std::uint64_t tickedBytes() const { return m_tickedBytes; }
    std::uint64_t totalBytes() const { return m_totalBytes; }

    // Recover is possible while at least one ticked item is shown.
    bool recoverEnabled() const { return m_root->tickedFiltered < m_root->ticked; }

private:
    void setItemTicked(ItemEntry& item, bool ticked);
    void setItemFiltered(ItemEntry& item, bool filtered);

    static std::size_t slotOf(ItemKind kind) { return static_cast<std::size_t>(kind); }

    std::unique_ptr<CountNode> m_root;
    std::vector<ItemEntry> m_entries;
    // Per category code: its group entry, and its item entries by list index.
    std::array<std::optional<std::size_t>, allItemKinds.size() + 1> m_categoryEntries;
    std::array<std::vector<std::size_t>, allItemKinds.size() + 1> m_itemEntries;
    std::uint64_t m_tickedBytes = 0;
    std::uint64_t m_totalBytes = 0;
};

} // namespace lumidex
