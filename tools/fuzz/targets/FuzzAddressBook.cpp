// Fuzz target: the contacts reader on a mutated address book.
#include "records/ContactReader.h"
#include "tools/fuzz/FuzzReadLimits.h"
#include "tools/fuzz/OutputChecks.h"
#include "tools/fuzz/ScratchFiles.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumidex;
    const ReadScope limits(nullptr, fuzz::fuzzReadLimits());
    const std::string path = fuzz::writeScratchFile("AddressBook.sqlitedb", data, size);
    std::vector<ContactRecord> contacts;
    readContacts(path, contacts);
    fuzz::expectValidContacts(contacts);
    return 0;
}
