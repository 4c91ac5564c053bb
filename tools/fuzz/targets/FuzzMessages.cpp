// Fuzz target: the message reader on a mutated messages database, named from a fixed address
// book.
#include "records/MessageReader.h"
#include "tools/fuzz/FixedAddressBook.h"
#include "tools/fuzz/FuzzReadLimits.h"
#include "tools/fuzz/OutputChecks.h"
#include "tools/fuzz/ScratchFiles.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumidex;
    const ReadScope limits(nullptr, fuzz::fuzzReadLimits());
    const std::string path = fuzz::writeScratchFile("sms.db", data, size);
    ConversationMap conversations;
    readMessages({}, path, fuzz::fixedAddressBookPath(), conversations);
    fuzz::expectValidMessages(conversations);
    return 0;
}
