// Making record texts safe for the pages and CSV files they go into.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumidex {

// Escapes &, <, > and " so that a text shows as itself in a page and can never add markup or
// script. Line breaks stay as they are; the pages show them.
std::string htmlEscape(std::string_view text);
// The same, appended to `out` without a string of its own; runs without a character to escape go
// in whole, so a page of many short texts is written quickly.
void appendHtmlEscaped(std::string& out, std::string_view text);
// The most bytes the escaping makes of one byte ("&quot;").
constexpr std::size_t htmlEscapedBytesPerByte = 6;
// The same written at `at`, which has room for htmlEscapedBytesPerByte bytes for each byte of
// `text`; returns the end of what it wrote. For short texts among markup written in place.
char* writeHtmlEscaped(char* at, std::string_view text);

// One CSV field as RFC 4180 quotes it: a field holding a comma, a double quote or a line break
// goes in double quotes with inner quotes doubled, so every record stays one row.
std::string csvField(std::string_view text);
// The same, appended to `out`.
void appendCsvField(std::string& out, std::string_view text);

// Whether `url` is a web address a page may link: it starts with "http://" or "https://" (the
// scheme in any letter case) and holds no control character or blank, which browsers would
// drop or stop at and so read as another address than the text shows.
bool isWebAddress(std::string_view url);

// `text` escaped, inside a link to `url` when that is a web address; otherwise the text alone,
// so no other scheme (javascript:, file:, data:) ever becomes an href.
void appendLinkOrText(std::string& out, std::string_view url, std::string_view text);

// Every "\n" of `text` as "\r\n", the way a text-mode file writes line ends, appended to `out`.
void appendWithCrLf(std::string& out, std::string_view text);

} // namespace lumidex
