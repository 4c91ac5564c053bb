#include "tools/fuzz/FixedAddressBook.h"

#include "tests/fixtures/AddressBookDatabase.h"
#include "tools/fuzz/ScratchFiles.h"

namespace lumidex::fuzz {

namespace {

std::string writeFixedAddressBook()
{
    using namespace fixtures;
    const std::string path = scratchFolder() + "/AddressBook.sqlitedb";
    writeAddressBook(
        path, AddressBookLayout::Newer,
        {
            {.first = "Ben", .last = "Carter", .phone = "+44 7700 900222 07700900222 +447700900222"},
            {.first = "Mum", .phone = "+44 7700 900111 07700900111 +447700900111"},
            {.first = "Chloé", .last = "Martin", .phone = "+33 6 12 34 56 78 +33612345678"},
            {.organization = "City Plumbing Ltd", .phone = "0161 496 0999 01614960999"},
            {.first = "Short", .phone = "2020"},
        });
    return path;
}

} // namespace

const std::string& fixedAddressBookPath()
{
    static const std::string path = writeFixedAddressBook();
    return path;
}

} // namespace lumidex::fuzz
