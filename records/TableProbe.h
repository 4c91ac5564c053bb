// Whether a database holds a table that its reader reads: a reader that passes over a failed
// statement (the call-history reader, whose calls are optional beside the address book) would
// otherwise leave a database that is no database, or of an unknown schema, unnoticed.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace lumidex {

// Opens the database and looks in its schema for a table (or view) of one of the names, without
// regard to letter case. Returns 0 when one is there; 1006 when none is, or when the schema
// cannot be read (not a database, damaged); the open code when it cannot be opened; 2 or 1007
// when a stop or a read limit ended the look.
std::int32_t probeTables(const std::string& path, std::initializer_list<std::string_view> names);

} // namespace lumidex
