// JSON for --json, written out while it is produced instead of being built as a tree first: a
// scan's output runs to hundreds of megabytes. The bytes are those of nlohmann's
// dump(2, ' ', false, error_handler_t::replace), the form lumidex-cli has always printed: two
// spaces a level, "[]" and "{}" for empty containers, texts escaped the same way and bytes
// that are not UTF-8 replaced by U+FFFD the same way.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumidex::cli {

class JsonWriter
{
public:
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
    void appendEscaped(std::string_view text);
    void flushIfFull();
    void flush();

    std::FILE* m_output;
    std::string m_buffer;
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
