// Reads the entries of a parsed History.plist through libplist's accessors, each checked for
// its type before it is read.
#include "records/SafariHistoryList.h"

#include "platform/ResultCodes.h"
#include "records/ColumnValues.h"
#include "records/DateText.h"
#include "records/ReadControl.h"
#include "records/StoredValues.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace lumidex {

namespace {

// The text of a string node, or nothing for a missing node or one of another type.
std::optional<std::string> stringOf(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING) {
        return std::nullopt;
    }
    char* value = nullptr;
    plist_get_string_val(node, &value);
    if (!value) {
        return std::nullopt;
    }
    const std::unique_ptr<char, decltype(&std::free)> owned(value, &std::free);
    return columnText(value);
}

// A visit count: an integer node, or text holding one; 0 for anything else.
std::int64_t countOf(plist_t node)
{
    if (node && plist_get_node_type(node) == PLIST_UINT) {
        std::uint64_t count = 0;
        plist_get_uint_val(node, &count);
        // libplist hands a negative integer over as its two's complement: no count.
        return count > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
            ? 0
            : static_cast<std::int64_t>(count);
    }
    const std::optional<std::string> text = stringOf(node);
    return text ? std::max<std::int64_t>(columnInteger64(text->c_str()), 0) : 0;
}

} // namespace

std::int32_t readOldSafariHistory(plist_t root, std::vector<SafariHistoryRecord>& history)
{
    history.clear();
    if (!root || plist_get_node_type(root) != PLIST_DICT) {
        return result::Missing;
    }
    const plist_t dates = plist_dict_get_item(root, "WebHistoryDates");
    if (!dates || plist_get_node_type(dates) != PLIST_ARRAY) {
        return result::Missing;
    }
    refreshLocalTimeZone();
    ReadScope* scope = ReadScope::current();
    const std::uint32_t size = plist_array_get_size(dates);
    for (std::uint32_t index = 0; index < size; ++index) {
        const plist_t entry = plist_array_get_item(dates, index);
        if (!entry || plist_get_node_type(entry) != PLIST_DICT) {
            continue;
        }
        SafariHistoryRecord visited;
        visited.url = stringOf(plist_dict_get_item(entry, "")).value_or(std::string());
        if (visited.url.empty()) {
            continue;
        }
        visited.title = stringOf(plist_dict_get_item(entry, "title")).value_or(std::string());
        if (const std::optional<std::string> date = stringOf(plist_dict_get_item(entry, "lastVisitedDate"))) {
            visited.lastVisitText = localDateTextOfAppleSeconds(date->c_str());
        }
        visited.visitCount = countOf(plist_dict_get_item(entry, "visitCount"));
        if (scope) {
            if (scope->stopRequested()) {
                return result::Stopped;
            }
            if (!scope->countRow(visited.url.size() + visited.title.size())) {
                return result::ReadLimitReached;
            }
        }
        history.push_back(std::move(visited));
    }
    return result::Success;
}

} // namespace lumidex
