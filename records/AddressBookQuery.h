// Reading the address book, shared by the contacts reader and the name matching of messages and
// calls.
#pragma once

#include "records/BackupDatabase.h"
#include "records/Records.h"

#include <cstdint>
#include <vector>

namespace lumidex {

// Runs the newer column layout's statement on the open address book and, only when it fails,
// the older layout's statement on the same connection. Appends every row whose phone text is
// not empty, `name` being the first name and the last name joined by a blank (no default), the
// texts as the search table holds them. An address book without the search table (iOS 4 and 5)
// is read from ABPerson and ABMultiValue instead: `phone` is then the person's stored numbers,
// one a line.
// Returns 0 when a statement read the persons to their end, 1006 when none could; a stop or a
// reached read limit gives 2 or 1007 (and no further statement is tried after one). Rows
// delivered before a statement failed are kept.
std::int32_t queryAddressBook(BackupDatabase& database, std::vector<ContactRecord>& contacts);

// The same for showing the contacts, with another keep-rule: every person with a name, an
// organisation, a number, an e-mail address or a URL is appended, a person without a number
// too (their texts are then empty). Where ABMultiValue holds a person's numbers, e-mail
// addresses or URLs, `phone`, `email` and `homePage` are those stored values (in stored order,
// each once, one a line) instead of the search table's text, which writes every number in
// several spellings; the search text of the numbers moves to `phoneSearchText`. A person
// without stored values, or an ABMultiValue that cannot be read to its end, keeps the search
// table's texts.
std::int32_t queryAddressBookWithStoredValues(BackupDatabase& database, std::vector<ContactRecord>& contacts);

} // namespace lumidex
