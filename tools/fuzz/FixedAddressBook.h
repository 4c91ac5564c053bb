// The address book that the message and call-history fuzz targets name their records from: a
// small, intact database of the newer layout, so that a mutated messages or call database
// still reaches the name matching.
#pragma once

#include <string>

namespace lumidex::fuzz {

// Path of the address book in the scratch folder, written on first use.
const std::string& fixedAddressBookPath();

} // namespace lumidex::fuzz
