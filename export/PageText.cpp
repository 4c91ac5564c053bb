#include "export/PageText.h"

#include <algorithm>

namespace lumidex {

std::string htmlEscape(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    appendHtmlEscaped(escaped, text);
    return escaped;
}

void appendHtmlEscaped(std::string& out, std::string_view text)
{
    while (!text.empty()) {
        const std::size_t special = std::min(text.find_first_of("&<>\""), text.size());
        out.append(text.substr(0, special));
        if (special == text.size()) {
            return;
        }
        switch (text[special]) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += "&quot;";
            break;
        }
        text.remove_prefix(special + 1);
    }
}

std::string csvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string quoted = "\"";
    for (const char character : text) {
        if (character == '"') {
            quoted += '"';
        }
        quoted += character;
    }
    quoted += '"';
    return quoted;
}

std::string withCrLf(std::string_view text)
{
    std::string converted;
    converted.reserve(text.size() + text.size() / 16);
    for (const char character : text) {
        if (character == '\n') {
            converted += '\r';
        }
        converted += character;
    }
    return converted;
}

} // namespace lumidex
