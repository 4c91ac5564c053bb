// A small, bounds-checked reader of protocol-buffer messages (the wire format only, no schema),
// for the note bodies of the note store. Every length and varint is checked against what is
// left of the message; nothing is read past its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lumidex {

// The payload of the first length-delimited field numbered `fieldNumber` in `message`. The whole
// message is walked and must be well formed: varints of at most ten bytes that fit 64 bits,
// field numbers from 1 to 2^29 - 1, wire types 0 to 5 with groups closed in order (at most 64
// deep), and every length within the message. Returns nothing when the message is malformed or
// has no such field.
std::optional<std::string_view> lengthDelimitedField(std::string_view message, std::uint32_t fieldNumber);

} // namespace lumidex
