// JSON for --json, written out while it is produced instead of being built as a tree first: a
// scan's output runs to hundreds of megabytes. The bytes are those of nlohmann's
// dump(2, ' ', false, error_handler_t::replace), the form lumidex-cli has always printed: two
// spaces a level, "[]" and "{}" for empty containers, texts escaped the same way and bytes
// that are not UTF-8 replaced by U+FFFD the same way.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace lumidex::cli {

// A key known when the program is compiled, as it is written: in quotes and followed by ": ".
// Only keys that need no escaping are accepted; any other fails to compile.
template <std::size_t nameSizeWithNul>
struct JsonKeyText
{
    constexpr JsonKeyText(const char (&name)[nameSizeWithNul])
    {
        text.front() = '"';
        for (std::size_t index = 0; index + 1 < nameSizeWithNul; ++index) {
            const auto byte = static_cast<unsigned char>(name[index]);
            if (byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\') {
                throw "a key known when compiling must be printable ASCII without quote or backslash";
            }
            text[index + 1] = name[index];
        }
        text[nameSizeWithNul] = '"';
        text[nameSizeWithNul + 1] = ':';
        text[nameSizeWithNul + 2] = ' ';
    }

    std::array<char, nameSizeWithNul + 3> text {};
};

class JsonWriter
{
public:
    // The output collects in a buffer of this size and goes to the stream each time the buffer
    // fills up: a text longer than that goes out in pieces, never held whole.
    static constexpr std::size_t bufferSize = 256 * 1024;

    // Writes to `output`, which must stay open while the writer lives. A failed write sets the
    // stream's error flag (std::ferror); the writer then drops the rest of the document and
    // the caller reports the failure.
    explicit JsonWriter(std::FILE* output);

    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    // Names the next value of the open object. nlohmann lists an object's keys in byte order,
    // so the caller gives them in that order (writeObject sorts them).
    JsonWriter& key(std::string_view name);
    // The same for a key written in the code, json.key<"name">(), copied whole without a look
    // at its bytes.
    template <JsonKeyText name>
    JsonWriter& key()
    {
        beforeValue();
        append({name.text.data(), name.text.size()});
        m_afterKey = true;
        return *this;
    }

    void string(std::string_view text);
    void integer(std::int64_t value);
    void unsignedInteger(std::uint64_t value);
    // The shortest text that reads back as `value`, with ".0" on a whole number as nlohmann
    // writes it; null for infinities and NaN, which JSON has no form for.
    void number(double value);
    void boolean(bool value);
    void null();

    // Ends the document with a line break and hands everything buffered to the stream.
    void finish();

private:
    // Separator, line break and indentation before a value (or key) at the current level.
    void beforeValue();
    // A line break (after a comma when `afterValue`) and the indentation of the current level.
    void lineBreak(bool afterValue);
    // The same when the indentation is deep or the buffer nearly full.
    void lineBreakInPieces(bool afterValue);
    void appendQuoted(std::string_view text);
    void append(std::string_view bytes)
    {
        if (bytes.size() <= bufferSize - m_used) {
            std::memcpy(m_buffer.get() + m_used, bytes.data(), bytes.size());
            m_used += bytes.size();
        } else {
            appendInPieces(bytes);
        }
    }
    void appendInPieces(std::string_view bytes);
    template <typename Integer>
    void appendNumber(Integer value);
    void flush();

    std::FILE* m_output;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;            // bytes of m_buffer that wait for the stream
    std::vector<std::size_t> m_counts; // values written so far in each open container
    bool m_afterKey = false;
};

struct JsonMember
{
    std::string_view key;
    std::function<void(JsonWriter&)> write;
};

// Writes an object of the members, whatever order they are listed in: sorted into the byte
// order of their keys, where nlohmann's object map puts them.
void writeObject(JsonWriter& json, std::vector<JsonMember> members);

// Writes the numbers as an array.
template <typename Number>
void writeIntegers(JsonWriter& json, const std::vector<Number>& numbers)
{
    json.beginArray();
    for (const Number number : numbers) {
        json.integer(number);
    }
    json.endArray();
}

} // namespace lumidex::cli
