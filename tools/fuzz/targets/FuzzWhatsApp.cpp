// Fuzz target: the WhatsApp reader on a mutated chat storage database.
#include "records/WhatsAppReader.h"
#include "tools/fuzz/FuzzReadLimits.h"
#include "tools/fuzz/OutputChecks.h"
#include "tools/fuzz/ScratchFiles.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumidex;
    const ReadScope limits(nullptr, fuzz::fuzzReadLimits());
    const std::string path = fuzz::writeScratchFile("ChatStorage.sqlite", data, size);
    WhatsAppChatMap chats;
    readWhatsAppChats(path, chats);
    fuzz::expectValidChats(chats);
    return 0;
}
