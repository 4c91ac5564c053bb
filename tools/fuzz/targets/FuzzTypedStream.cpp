// Fuzz target: the typedstream reader of message.attributedBody, on the archive's bytes and on
// the hex text that the message statement hands over.
#include "records/TypedStreamText.h"
#include "tools/fuzz/OutputChecks.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumidex;
    const std::string_view archive(reinterpret_cast<const char*>(data), size);
    if (const std::optional<std::string> text = typedStreamText(archive)) {
        fuzz::expect(text->size() <= archive.size(), "the string lies inside the archive");
        fuzz::expect(archive.find(*text) != std::string_view::npos, "the string is bytes of the archive");
    }
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(2 * size);
    for (const char byte : archive) {
        hex += digits[static_cast<unsigned char>(byte) >> 4];
        hex += digits[static_cast<unsigned char>(byte) & 0xF];
    }
    const std::string text = attributedBodyText(hex.c_str());
    fuzz::expectValidText(text, "a body's text is UTF-8");
    fuzz::expect(!text.empty() || size == 0 || typedStreamText(archive).has_value(),
                 "only an empty body or an empty string gives no text");
    return 0;
}
