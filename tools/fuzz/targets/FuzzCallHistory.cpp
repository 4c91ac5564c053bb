// Fuzz target: the call-history reader on a mutated call database (either generation), named
// from a fixed address book.
#include "records/CallHistoryReader.h"
#include "tools/fuzz/FixedAddressBook.h"
#include "tools/fuzz/FuzzReadLimits.h"
#include "tools/fuzz/OutputChecks.h"
#include "tools/fuzz/ScratchFiles.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumidex;
    const ReadScope limits(nullptr, fuzz::fuzzReadLimits());
    const std::string path = fuzz::writeScratchFile("CallHistory.storedata", data, size);
    std::vector<CallRecord> calls;
    readCallHistory(path, fuzz::fixedAddressBookPath(), calls);
    fuzz::expectValidCalls(calls);
    return 0;
}
