// libFuzzer's custom mutator for the targets whose input is a database file: most mutations are
// the structure-aware ones of DatabaseMutator, the rest libFuzzer's own byte mutations, so that
// both damaged pages and hostile contents of intact databases are tried. LUMIDEX_FUZZ_KNOWN=1 in
// the environment adds the mutations of known faults.
#include "tools/fuzz/DatabaseMutator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed)
{
    static const bool knownFaults = [] {
        const char* value = std::getenv("LUMIDEX_FUZZ_KNOWN");
        return value && std::string_view(value) == "1";
    }();
    lumidex::fuzz::Random random(seed);
    if (random() % 4 != 0) {
        std::string database(reinterpret_cast<const char*>(data), size);
        if (lumidex::fuzz::mutateDatabase(database, random, maxSize, knownFaults)) {
            std::memcpy(data, database.data(), database.size());
            return database.size();
        }
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}
