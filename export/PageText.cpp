#include "export/PageText.h"

#include <algorithm>
#include <cctype>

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

bool isWebAddress(std::string_view url)
{
    const auto startsWith = [url](std::string_view scheme) {
        return url.size() > scheme.size() &&
            std::equal(scheme.begin(), scheme.end(), url.begin(), [](char wanted, char given) {
                   return wanted == std::tolower(static_cast<unsigned char>(given));
               });
    };
    if (!startsWith("http://") && !startsWith("https://")) {
        return false;
    }
    return std::none_of(url.begin(), url.end(), [](char character) {
        const auto byte = static_cast<unsigned char>(character);
        return byte <= 0x20 || byte == 0x7F;
    });
}

void appendLinkOrText(std::string& out, std::string_view url, std::string_view text)
{
    if (!isWebAddress(url)) {
        appendHtmlEscaped(out, text);
        return;
    }
    out += "<a href=\"";
    appendHtmlEscaped(out, url);
    out += "\" rel=\"noreferrer\">";
    appendHtmlEscaped(out, text);
    out += "</a>";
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
