#include "cli/JsonWriter.h"

#include "platform/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace lumidex::cli {

namespace {

// Buffered output is handed to the stream in pieces of about this size.
constexpr std::size_t flushSize = 64 * 1024;

// What a byte of a text asks for: nothing, escaping (quote, backslash, control character below
// U+0020; the only characters nlohmann escapes when it leaves non-ASCII text alone) or a check
// that the text is UTF-8.
constexpr unsigned char needsEscape = 1;
constexpr unsigned char nonAscii = 2;
constexpr std::array<unsigned char, 256> byteNeeds = [] {
    std::array<unsigned char, 256> needs {};
    for (std::size_t byte = 0; byte < 0x20; ++byte) {
        needs[byte] = needsEscape;
    }
    needs['"'] = needsEscape;
    needs['\\'] = needsEscape;
    for (std::size_t byte = 0x80; byte < needs.size(); ++byte) {
        needs[byte] = nonAscii;
    }
    return needs;
}();

bool isAscii(char byte)
{
    return static_cast<unsigned char>(byte) < 0x80;
}

// Whether the text is UTF-8. Each run of non-ASCII bytes is checked on its own: an ASCII byte is
// a whole character and never part of a longer one, and most texts are mostly ASCII.
bool isUtf8(std::string_view text)
{
    std::size_t position = 0;
    while (true) {
        while (position < text.size() && isAscii(text[position])) {
            ++position;
        }
        if (position == text.size()) {
            return true;
        }
        std::size_t end = position + 1;
        while (end < text.size() && !isAscii(text[end])) {
            ++end;
        }
        if (platform::checkUtf8(text.substr(position, end - position)) != platform::Utf8Validity::Valid) {
            return false;
        }
        position = end;
    }
}

// Whether nlohmann would write the text's bytes as they are: valid UTF-8 that needs no escape.
bool needsNoEscaping(std::string_view text)
{
    unsigned char needs = 0;
    for (const char character : text) {
        needs |= byteNeeds[static_cast<unsigned char>(character)];
    }
    return needs == 0 || (needs == nonAscii && isUtf8(text));
}

} // namespace

JsonWriter::JsonWriter(std::FILE* output)
    : m_output(output)
{
    m_buffer.reserve(flushSize * 2);
}

void JsonWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_counts.empty()) {
        return;
    }
    m_buffer += m_counts.back() == 0 ? "\n" : ",\n";
    m_buffer.append(2 * m_counts.size(), ' ');
    ++m_counts.back();
}

void JsonWriter::beginObject()
{
    beforeValue();
    m_buffer += '{';
    m_counts.push_back(0);
}

void JsonWriter::endObject()
{
    const std::size_t count = m_counts.back();
    m_counts.pop_back();
    if (count > 0) {
        m_buffer += '\n';
        m_buffer.append(2 * m_counts.size(), ' ');
    }
    m_buffer += '}';
    flushIfFull();
}

void JsonWriter::beginArray()
{
    beforeValue();
    m_buffer += '[';
    m_counts.push_back(0);
}

void JsonWriter::endArray()
{
    const std::size_t count = m_counts.back();
    m_counts.pop_back();
    if (count > 0) {
        m_buffer += '\n';
        m_buffer.append(2 * m_counts.size(), ' ');
    }
    m_buffer += ']';
    flushIfFull();
}

JsonWriter& JsonWriter::key(std::string_view name)
{
    beforeValue();
    appendEscaped(name);
    m_buffer += ": ";
    m_afterKey = true;
    return *this;
}

void JsonWriter::string(std::string_view text)
{
    beforeValue();
    appendEscaped(text);
    flushIfFull();
}

void JsonWriter::integer(std::int64_t value)
{
    beforeValue();
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    m_buffer.append(digits, end);
}

void JsonWriter::number(double value)
{
    if (!std::isfinite(value)) {
        null();
        return;
    }
    beforeValue();
    char digits[32];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    const std::string_view text(digits, static_cast<std::size_t>(end - digits));
    m_buffer.append(text);
    if (text.find_first_of(".e") == std::string_view::npos) {
        m_buffer.append(".0");
    }
}

void JsonWriter::unsignedInteger(std::uint64_t value)
{
    beforeValue();
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    m_buffer.append(digits, end);
}

void JsonWriter::boolean(bool value)
{
    beforeValue();
    m_buffer += value ? "true" : "false";
}

void JsonWriter::null()
{
    beforeValue();
    m_buffer += "null";
}

void JsonWriter::finish()
{
    m_buffer += '\n';
    flush();
    std::fflush(m_output);
}

void JsonWriter::appendEscaped(std::string_view text)
{
    if (needsNoEscaping(text)) {
        m_buffer += '"';
        m_buffer += text;
        m_buffer += '"';
        return;
    }
    // Rare: leave escapes and the replacement of bad bytes to nlohmann itself.
    m_buffer +=
        nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void JsonWriter::flushIfFull()
{
    if (m_buffer.size() >= flushSize) {
        flush();
    }
}

void JsonWriter::flush()
{
    if (!std::ferror(m_output)) {
        std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_output);
    }
    m_buffer.clear();
}

void writeObject(JsonWriter& json, std::vector<JsonMember> members)
{
    std::sort(members.begin(), members.end(),
              [](const JsonMember& left, const JsonMember& right) { return left.key < right.key; });
    json.beginObject();
    for (const JsonMember& member : members) {
        json.key(member.key);
        member.write(json);
    }
    json.endObject();
}

} // namespace lumidex::cli
