// Counts move together up the tree: every change of a node is carried to all its ancestors,
// and each count stays between zero and its bound (the items count, and for the ticked-and-
// filtered count also the filtered count), so no sequence of ticks and filters can leave the
// counters out of range.
#include "store/StatisticsObj.h"

#include <algorithm>

namespace lumidex {

namespace {

// Picks which of a node's three counts adjust changes; the choice also sets that count's upper
// bound.
enum class Counter
{
    Ticked,
    Filtered,
    TickedFiltered
};

// Adds delta to the chosen count on the node and every ancestor up to the root, clamping each to
// zero and its bound. Example: a node with 3 items and 1 filtered is at tickedFiltered 1, and +1
// stays 1 because the bound is min(3, 1) = 1.
void adjust(CountNode* node, Counter counter, int delta)
{
    for (; node; node = node->parent) {
        std::uint32_t& value = counter == Counter::Ticked ? node->ticked
            : counter == Counter::Filtered                ? node->filtered
                                                          : node->tickedFiltered;
        const std::int64_t bound =
            counter == Counter::TickedFiltered ? std::min(node->items, node->filtered) : node->items;
        value = static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::int64_t {value} + delta, 0, bound));
    }
}

// Unsigned bytes would wrap below zero; this stops at zero instead, so 100 minus 300 leaves 0.
void subtractSaturating(std::uint64_t& value, std::uint64_t amount)
{
    value = amount > value ? 0 : value - amount;
}

} // namespace

CStatisticsObj::CStatisticsObj()
    : m_root(std::make_unique<CountNode>())
{ }

CStatisticsObj::~CStatisticsObj() = default;

// The old tree goes together with the entries and lookup tables, since entries point into it
// through node; both byte totals restart at zero.
void CStatisticsObj::clear()
{
    m_root = std::make_unique<CountNode>();
    m_entries.clear();
    m_categoryEntries = {};
    m_itemEntries = {};
    m_tickedBytes = 0;
    m_totalBytes = 0;
}

// A second call for the same kind returns the existing node and ignores the new list. Each item's
// entry keeps its list position as index. The item counts as an item and as ticked on its node and
// on all ancestors, so the root counts every item of every category.
const CountNode& CStatisticsObj::addCategory(ItemKind kind, const std::vector<ItemSpec>& items)
{
    if (const CountNode* existing = categoryNode(kind)) {
        return *existing;
    }
    auto category = std::make_unique<CountNode>();
    category->name = itemKindName(kind);
    category->parent = m_root.get();
    CountNode* categoryPointer = category.get();
    m_root->children.push_back(std::move(category));

    const std::size_t categoryEntry = m_entries.size();
    // The category entry is marked as a group, so setTicked and setFiltered on it recurse into its
    // children.
    m_entries.push_back({true, true, 0, false, kind, 0, 0, {}, categoryPointer});
    m_categoryEntries[slotOf(kind)] = categoryEntry;
    m_itemEntries[slotOf(kind)].reserve(items.size());

    std::vector<std::size_t> groupEntries;
    const auto count = static_cast<std::uint32_t>(items.size());
    for (std::uint32_t index = 0; index < count; ++index) {
        const ItemSpec& item = items[index];
        CountNode* node = categoryPointer;
        std::optional<std::size_t> groupEntry;
        if (!item.group.empty()) {
            // Groups are looked up by name only among those this call created; items of apps A, B,
            // A create two group nodes, A before B.
            const auto known = std::find_if(groupEntries.begin(), groupEntries.end(), [&](std::size_t entry) {
                return m_entries[entry].node->name == item.group;
            });
            if (known != groupEntries.end()) {
                groupEntry = *known;
            } else {
                auto group = std::make_unique<CountNode>();
                group->name = item.group;
                group->parent = categoryPointer;
                CountNode* groupPointer = group.get();
                categoryPointer->children.push_back(std::move(group));
                groupEntry = m_entries.size();
                m_entries.push_back({true, true, 0, false, kind, 0, 0, {}, groupPointer});
                m_entries[categoryEntry].children.push_back(*groupEntry);
                groupEntries.push_back(*groupEntry);
            }
            node = m_entries[*groupEntry].node;
        }
        // A 200-byte item counts as 1024 bytes; a 5000-byte one stays 5000.
        const std::uint64_t size = std::max(item.size, minimumItemSize);
        const std::size_t itemEntry = m_entries.size();
        // The spec's deleted mark goes into extra, which setDeletedOnly later tests; the item
        // starts ticked and shown.
        m_entries.push_back({false, true, item.isDeleted, false, kind, size, index, {}, node});
        m_itemEntries[slotOf(kind)].push_back(itemEntry);
        (groupEntry ? m_entries[*groupEntry] : m_entries[categoryEntry]).children.push_back(itemEntry);
        // Items and ticked rise together here, so neither can pass its bound and no clamping is
        // needed.
        for (CountNode* counted = node; counted; counted = counted->parent) {
            ++counted->items;
            ++counted->ticked;
        }
        m_tickedBytes += size;
        m_totalBytes += size;
    }
    return *categoryPointer;
}

const CountNode* CStatisticsObj::categoryNode(ItemKind kind) const
{
    const auto entry = findCategory(kind);
    return entry ? m_entries[*entry].node : nullptr;
}

const CountNode* CStatisticsObj::groupNode(ItemKind kind, const std::string& group) const
{
    const auto entry = findGroup(kind, group);
    return entry ? m_entries[*entry].node : nullptr;
}

// A kind whose slot lies outside the table, or whose category was never added, gives nullopt.
std::optional<std::size_t> CStatisticsObj::findCategory(ItemKind kind) const
{
    return slotOf(kind) < m_categoryEntries.size() ? m_categoryEntries[slotOf(kind)] : std::nullopt;
}

std::optional<std::size_t> CStatisticsObj::findGroup(ItemKind kind, const std::string& group) const
{
    const auto category = findCategory(kind);
    if (!category) {
        return std::nullopt;
    }
    for (const std::size_t child : m_entries[*category].children) {
        if (m_entries[child].isGroup && m_entries[child].node->name == group) {
            return child;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> CStatisticsObj::findItem(ItemKind kind, std::uint32_t index) const
{
    if (slotOf(kind) >= m_itemEntries.size() || index >= m_itemEntries[slotOf(kind)].size()) {
        return std::nullopt;
    }
    return m_itemEntries[slotOf(kind)][index];
}

// An out-of-range entry is ignored. A group or category entry passes the call to each child,
// recursing through groups down to items.
void CStatisticsObj::setTicked(std::size_t entry, bool ticked)
{
    if (entry >= m_entries.size()) {
        return;
    }
    if (!m_entries[entry].isGroup) {
        setItemTicked(m_entries[entry], ticked);
        return;
    }
    for (const std::size_t child : std::vector<std::size_t>(m_entries[entry].children)) {
        setTicked(child, ticked);
    }
}

void CStatisticsObj::setFiltered(std::size_t entry, bool filtered)
{
    if (entry >= m_entries.size()) {
        return;
    }
    if (!m_entries[entry].isGroup) {
        setItemFiltered(m_entries[entry], filtered);
        return;
    }
    for (const std::size_t child : std::vector<std::size_t>(m_entries[entry].children)) {
        setFiltered(child, filtered);
    }
}

void CStatisticsObj::setDeletedOnly(ItemKind kind, bool deletedOnly)
{
    if (!hasDeletedMark(kind)) {
        return;
    }
    if (slotOf(kind) >= m_itemEntries.size()) {
        return;
    }
    // Only items whose deleted mark is 0 change. Deleted ones keep their filtered state either
    // way, so switching the filter off shows the non-deleted items again.
    for (const std::size_t entry : m_itemEntries[slotOf(kind)]) {
        if (m_entries[entry].extra == 0) {
            setItemFiltered(m_entries[entry], deletedOnly);
        }
    }
}

void CStatisticsObj::setItemTicked(ItemEntry& item, bool ticked)
{
    // An unchanged state returns early, so repeated ticks cannot count an item twice.
    if (item.ticked == ticked) {
        return;
    }
    item.ticked = ticked;
    const int delta = ticked ? 1 : -1;
    adjust(item.node, Counter::Ticked, delta);
    // Ticked bytes count only shown items. For a hidden item the ticked-and-filtered count moves
    // instead. Unticking a shown 2048-byte item lowers ticked by 1 on every ancestor and the
    // ticked bytes by 2048.
    if (item.filtered) {
        adjust(item.node, Counter::TickedFiltered, delta);
    } else if (ticked) {
        m_tickedBytes += item.size;
    } else {
        subtractSaturating(m_tickedBytes, item.size);
    }
}

void CStatisticsObj::setItemFiltered(ItemEntry& item, bool filtered)
{
    if (item.filtered == filtered) {
        return;
    }
    item.filtered = filtered;
    const int delta = filtered ? 1 : -1;
    // Raise the filtered count before the ticked-and-filtered one (its bound) and lower it after.
    if (filtered) {
        adjust(item.node, Counter::Filtered, delta);
    }
    // Only a ticked item changes the ticked-and-filtered count and the bytes: hiding it takes its
    // size out of the ticked bytes, and showing it puts the size back.
    if (item.ticked) {
        adjust(item.node, Counter::TickedFiltered, delta);
        if (filtered) {
            subtractSaturating(m_tickedBytes, item.size);
        } else {
            m_tickedBytes += item.size;
        }
    }
    if (!filtered) {
        adjust(item.node, Counter::Filtered, delta);
    }
}

} // namespace lumidex
