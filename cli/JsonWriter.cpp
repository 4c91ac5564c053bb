#include "cli/JsonWriter.h"

#include "cli/JsonText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace lumidex::cli {

namespace {

// ",\n" and spaces: a line break with its indentation is a copy of a fixed size out of it, a
// few moves where a copy of a varying size would cost a loop.
constexpr std::size_t lineStartCopy = 64;
constexpr std::array<char, lineStartCopy + 1> separatorAndSpaces = [] {
    std::array<char, lineStartCopy + 1> text {};
    text.fill(' ');
    text[0] = ',';
    text[1] = '\n';
    return text;
}();
constexpr std::size_t spacesInAPiece = separatorAndSpaces.size() - 2;

} // namespace

JsonWriter::JsonWriter(std::FILE* output)
    : m_output(output)
    , m_buffer(std::make_unique_for_overwrite<char[]>(bufferSize))
{ }

void JsonWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_counts.empty()) {
        return;
    }
    lineBreak(m_counts.back() != 0);
    ++m_counts.back();
}

void JsonWriter::lineBreak(bool afterValue)
{
    const std::size_t separatorStart = afterValue ? 0 : 1;
    const std::size_t size = 2 - separatorStart + 2 * m_counts.size();
    if (size <= lineStartCopy && lineStartCopy <= bufferSize - m_used) {
        std::memcpy(m_buffer.get() + m_used, separatorAndSpaces.data() + separatorStart, lineStartCopy);
        m_used += size;
    } else {
        lineBreakInPieces(afterValue);
    }
}

void JsonWriter::lineBreakInPieces(bool afterValue)
{
    append(afterValue ? ",\n" : "\n");
    for (std::size_t spaces = 2 * m_counts.size(); spaces > 0;) {
        const std::size_t piece = std::min(spaces, spacesInAPiece);
        append({separatorAndSpaces.data() + 2, piece});
        spaces -= piece;
    }
}

void JsonWriter::beginObject()
{
    beforeValue();
    append("{");
    m_counts.push_back(0);
}

void JsonWriter::endObject()
{
    const std::size_t count = m_counts.back();
    m_counts.pop_back();
    if (count > 0) {
        lineBreak(false);
    }
    append("}");
}

void JsonWriter::beginArray()
{
    beforeValue();
    append("[");
    m_counts.push_back(0);
}

void JsonWriter::endArray()
{
    const std::size_t count = m_counts.back();
    m_counts.pop_back();
    if (count > 0) {
        lineBreak(false);
    }
    append("]");
}

JsonWriter& JsonWriter::key(std::string_view name)
{
    beforeValue();
    appendQuoted(name);
    append(": ");
    m_afterKey = true;
    return *this;
}

void JsonWriter::string(std::string_view text)
{
    beforeValue();
    appendQuoted(text);
}

void JsonWriter::integer(std::int64_t value)
{
    beforeValue();
    appendNumber(value);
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
    append(text);
    if (text.find_first_of(".e") == std::string_view::npos) {
        append(".0");
    }
}

void JsonWriter::unsignedInteger(std::uint64_t value)
{
    beforeValue();
    appendNumber(value);
}

template <typename Integer>
void JsonWriter::appendNumber(Integer value)
{
    // Digits go straight into the buffer when it has room for the longest number.
    constexpr std::size_t longest = 20;
    if (bufferSize - m_used < longest) {
        flush();
    }
    char* const start = m_buffer.get() + m_used;
    m_used += static_cast<std::size_t>(std::to_chars(start, start + longest, value).ptr - start);
}

void JsonWriter::boolean(bool value)
{
    beforeValue();
    append(value ? "true" : "false");
}

void JsonWriter::null()
{
    beforeValue();
    append("null");
}

void JsonWriter::finish()
{
    append("\n");
    flush();
    std::fflush(m_output);
}

// Runs of bytes that stay as they are go to the buffer whole, between the escapes and
// replacements that interrupt them.
void JsonWriter::appendQuoted(std::string_view text)
{
    append("\"");
    while (!text.empty()) {
        const std::size_t verbatim = verbatimLength(text);
        append(text.substr(0, verbatim));
        if (verbatim == text.size()) {
            break;
        }
        const JsonTextReplacement replacement = replacementAt(text.substr(verbatim));
        append(replacement.text);
        text.remove_prefix(verbatim + replacement.consumed);
    }
    append("\"");
}

void JsonWriter::appendInPieces(std::string_view bytes)
{
    while (!bytes.empty()) {
        if (m_used == bufferSize) {
            flush();
        }
        const std::size_t piece = std::min(bytes.size(), bufferSize - m_used);
        std::memcpy(m_buffer.get() + m_used, bytes.data(), piece);
        m_used += piece;
        bytes.remove_prefix(piece);
    }
}

void JsonWriter::flush()
{
    if (!std::ferror(m_output)) {
        std::fwrite(m_buffer.get(), 1, m_used, m_output);
    }
    m_used = 0;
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
