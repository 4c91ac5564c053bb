// The contacts reader: the people of a backup's address book for the contacts category.
#pragma once

#include "records/Records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumidex {

// Replaces `contacts` with every address-book person that has a name, an organisation, a number,
// an e-mail address or a URL (an empty `phone` when they have no number), sorted by name
// without regard to case; a person without a name is called "No Name". Numbers, e-mail
// addresses and URLs are the stored ones, one a line, where the address book has them
// (queryAddressBookWithStoredValues).
// Returns 0; the open code when the address book cannot be opened (`contacts` untouched);
// 1006 when the newer column layout's statement failed, also when the older layout then
// delivered every person; 2 or 1007 when a stop or a read limit ended the reading (the persons
// delivered before it are kept).
std::int32_t readContacts(const std::string& addressBookPath, std::vector<ContactRecord>& contacts);

} // namespace lumidex
