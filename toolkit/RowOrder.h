// The order of a list's rows when sorted by one column: cells with a value of their own (a
// moment, a byte count, seconds) by that value and before those without one, the others by
// their text as the user's language orders it, without regard to case and with numbers in
// names taken as numbers. Rows that compare equal keep their order.
#pragma once

#include "toolkit/ListTypes.h"

#include <Qt>

#include <cstddef>
#include <vector>

namespace lumidex::toolkit {

// The rows' indexes in sorted order; a row without a cell in `column` sorts as an empty text.
std::vector<std::size_t> rowOrder(const std::vector<ListRow>& rows, int column, Qt::SortOrder order);

} // namespace lumidex::toolkit
