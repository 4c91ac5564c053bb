// Fuzz target: the reader of the newer note store on a mutated file.
#include "records/NoteReader.h"
#include "tools/fuzz/FuzzReadLimits.h"
#include "tools/fuzz/OutputChecks.h"
#include "tools/fuzz/ScratchFiles.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumidex;
    const ReadScope limits(nullptr, fuzz::fuzzReadLimits());
    const std::string path = fuzz::writeScratchFile("NoteStore.sqlite", data, size);
    std::vector<NoteRecord> notes;
    readNoteStore(path, notes);
    fuzz::expectValidNotes(notes);
    return 0;
}
