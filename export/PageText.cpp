// The escaping and conversions look for the few bytes they change and copy the runs between
// them whole: the chat writers put hundreds of thousands of short texts through them.
#include "export/PageText.h"

#include "platform/ByteWords.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace lumidex {

namespace {

// The bytes that HTML escaping replaces, as a table: one look-up a byte instead of a search of
// the four of them.
constexpr std::array<bool, 256> htmlSpecials = [] {
    // Evaluated at compile time: only the entries for the four bytes are true, and every other
    // byte maps to false.
    std::array<bool, 256> specials {};
    for (const unsigned char special : {'&', '<', '>', '"'}) {
        specials[special] = true;
    }
    return specials;
}();

} // namespace

// Reserving the input's size means a text with nothing to escape needs one allocation; each escape
// can grow the string beyond that.
std::string htmlEscape(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    appendHtmlEscaped(escaped, text);
    return escaped;
}

void appendHtmlEscaped(std::string& out, std::string_view text)
{
    // runStart is the first byte not yet copied. Bytes are copied only when a special is found, or
    // at the end.
    std::size_t runStart = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        // A whole word is tested only at a multiple of 8 with eight bytes left. For 20 clean
        // bytes, words 0–7 and 8–15 pass at once and bytes 16–19 go one by one. A word that holds
        // a special falls through to the byte test, and the bytes after it go singly until the
        // next multiple of 8.
        if (index % 8 == 0 && index + 8 <= text.size()) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + index, sizeof word);
            if (!bytewords::holdsHtmlSpecial(word)) {
                // Together with the loop's ++index, this lands on the next multiple of 8.
                index += 7;
                continue;
            }
        }
        const char character = text[index];
        if (!htmlSpecials[static_cast<unsigned char>(character)]) {
            continue;
        }
        // This copies the clean run before the special in one append.
        out.append(text.data() + runStart, index - runStart);
        switch (character) {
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
        // The special itself is never copied; its replacement stands for it, and the next run
        // starts after it.
        runStart = index + 1;
    }
    // This is the run after the last special, or the whole text when there was none.
    out.append(text.data() + runStart, text.size() - runStart);
}

char* writeHtmlEscaped(char* at, std::string_view text)
{
    // Each byte is looked up in the table and either copied or replaced by its escape; there is no
    // word skipping here.
    for (const char character : text) {
        if (!htmlSpecials[static_cast<unsigned char>(character)]) {
            *at++ = character;
            continue;
        }
        std::string_view escaped;
        switch (character) {
        case '&':
            escaped = "&amp;";
            break;
        case '<':
            escaped = "&lt;";
            break;
        case '>':
            escaped = "&gt;";
            break;
        default:
            escaped = "&quot;";
            break;
        }
        std::memcpy(at, escaped.data(), escaped.size());
        at += escaped.size();
    }
    return at;
}

std::string csvField(std::string_view text)
{
    std::string field;
    appendCsvField(field, text);
    return field;
}

void appendCsvField(std::string& out, std::string_view text)
{
    // A field with none of comma, quote, CR or LF goes in bare, without surrounding quotes.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(text);
        return;
    }
    out += '"';
    // Each pass copies up to and including the next quote, then adds a second quote. For a"b the
    // output is "a""b".
    for (std::size_t quote = text.find('"'); quote != std::string_view::npos; quote = text.find('"')) {
        out.append(text.substr(0, quote + 1)).append(1, '"');
        text.remove_prefix(quote + 1);
    }
    out.append(text);
    out += '"';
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
    // Any byte 0x20 or below, or 0x7F, refuses the address. Bytes above 0x7F pass.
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
    // The address is escaped as well, so a quote in it cannot end the href attribute.
    out += "<a href=\"";
    appendHtmlEscaped(out, url);
    out += "\" rel=\"noreferrer\">";
    appendHtmlEscaped(out, text);
    out += "</a>";
}

void appendWithCrLf(std::string& out, std::string_view text)
{
    // Each pass writes the line up to its "\n", then "\r\n", and drops that line from the view.
    // "a\nb" gives "a\r\nb", and text after the last "\n" is added at the end.
    for (std::size_t lineEnd = text.find('\n'); lineEnd != std::string_view::npos;
         lineEnd = text.find('\n')) {
        out.append(text.data(), lineEnd).append("\r\n");
        text.remove_prefix(lineEnd + 1);
    }
    out.append(text);
}

} // namespace lumidex
