// The string of an NSAttributedString kept in a typedstream archive (NSArchiver, header
// "\x04\x0bstreamtyped"), as iOS 16 and later store many message texts in
// message.attributedBody with message.text NULL. Only the string is read, not its attributes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumidex {

// The longest archive that is read; a message text is far shorter.
constexpr std::size_t maxTypedStreamBytes = 16u << 20;

// The bytes of the archive's NSString (UTF-8 as archived, not checked here): the first string
// object of the first NSAttributedString or NSMutableAttributedString. Nothing (never a partial
// or guessed text) when the archive is longer than maxTypedStreamBytes, lacks the header or
// those classes, or when a length runs past its end.
std::optional<std::string> typedStreamText(std::string_view archive);

} // namespace lumidex
