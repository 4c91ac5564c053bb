// The order in which the readers sort records: one text field compared without regard to
// letter case, as the wide-text comparison of the program would (ASCII letters folded to
// lower case, then UTF-16 code unit order).
#pragma once

#include <string_view>

namespace lumidex {

// Negative, zero or positive as `left` sorts before, with or after `right`. Both are valid
// UTF-8.
int compareIgnoringCase(std::string_view left, std::string_view right);

inline bool lessIgnoringCase(std::string_view left, std::string_view right)
{
    return compareIgnoringCase(left, right) < 0;
}

} // namespace lumidex
