// Fuzz target: the note-store body decoder on arbitrary bytes, read both as a compressed body
// (as ZICNOTEDATA.ZDATA holds it) and as an inflated document, so that the protocol-buffer walker
// sees mutations that no gzip checksum would let through.
#include "records/NoteBody.h"
#include "tools/fuzz/OutputChecks.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumidex;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const std::optional<std::string> text = noteTextOfBody(bytes)) {
        fuzz::expectValidText(*text, "body text is UTF-8");
    }
    if (const std::optional<std::string> text = noteTextOfDocument(bytes)) {
        fuzz::expectValidText(*text, "document text is UTF-8");
        fuzz::expect(text->size() <= 3 * size, "document text is no larger than the replaced input");
    }
    return 0;
}
