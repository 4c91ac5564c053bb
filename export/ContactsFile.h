// Contacts.vcf, the vCard file that recover writes beside the contacts table: one card for each
// recovered contact, importable into any address book.
#pragma once

#include "export/OutputNames.h"
#include "records/Records.h"
#include "store/RecoveryParse.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumidex {

// Creates a new file at the free name for `wanted` (making its folder) and writes a card for
// each of `contacts`: the full card that the data source reads from the address book for a
// contact it lists (not deleted, with a person id), in the address book's order, then the cards
// of the others, made of their own fields, in the given order. A contact whose card the source
// cannot give (no address book, a failed reading) is written from its own fields too. Returns 0,
// or the system's error of making the folder, creating or writing the file; a file that failed
// part way is deleted. `path` names the file written or tried.
std::int32_t writeContactsFile(const std::vector<const ContactRecord*>& contacts, IPhoneRecoveryParse& source,
                               OutputNames& names, const std::string& wanted, std::string& path);

} // namespace lumidex
