// Filling message texts of the language files. Some messages are printf-style formats (the
// recover counts, the statistics line); since a language file is edited by people, a format is
// never handed to printf as it stands: a placeholder that does not fit its value, or has none,
// shows up in the text instead of reading memory that was not passed.
#pragma once

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace lumidex::app {

// One value for a placeholder: a whole number or a text. The constructors are implicit so that
// callers can write formatMessage(text, {done, total, succeeded, failed}).
class FormatArgument
{
public:
    template <std::integral Number>
    FormatArgument(Number number)
        : m_value(static_cast<long long>(number))
    { }
    FormatArgument(std::string_view text)
        : m_value(text)
    { }
    FormatArgument(const char* text)
        : m_value(std::string_view(text))
    { }
    FormatArgument(const std::string& text)
        : m_value(std::string_view(text))
    { }

    const std::variant<long long, std::string_view>& value() const { return m_value; }

private:
    std::variant<long long, std::string_view> m_value;
};

// Fills `format` with `arguments` in order. Understood: "%%"; "%d", "%i" and "%u" with the
// flags "-+ 0", a width and a precision of at most three digits each and any of the size
// letters "h hh l ll I64 j z t" (which change nothing); "%s" (flags, width and precision are
// ignored). A text given for %d is put in as it is, a number given for %s in decimal. Anything
// else — another conversion, a "*" width, a placeholder with no argument left — is copied as
// written; extra arguments are ignored.
std::string formatMessage(std::string_view format, std::initializer_list<FormatArgument> arguments);

// The text with every backslash followed by "n" turned into a line break. Only the message that
// asks for it gets this treatment; in other messages the pair is shown as it is.
std::string withLineBreaks(std::string_view text);

} // namespace lumidex::app
