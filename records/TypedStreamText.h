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

// The text of a message whose only text is an attributedBody that cannot be read: the message
// is listed, never dropped or shown as the archive's bytes.
constexpr std::string_view unreadableMessageText = "[The text of this message could not be read]";

// The text of an attributedBody that SQL's hex() handed over (sqlite3_exec passes texts that end
// at a NUL byte, so the blob travels as hex): the archived string up to a NUL, with invalid UTF-8
// repaired as in every column text; empty for an empty body, which holds no text;
// unreadableMessageText for a body that is no readable archive, or not hex.
std::string attributedBodyText(const char* hexColumn);

} // namespace lumidex
