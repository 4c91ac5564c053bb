// Text written through a pointer into room reserved once at the end of a string, for markup of
// many small pieces: one reservation in place of a growth check and a call for each piece. Every
// put makes sure of its own room first, so an estimate that falls short costs one more
// reservation and never a write past the end. The puts are always inlined: a literal then
// becomes a few stores, and a check of the room a compare.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace lumidex {

class ReservedText
{
public:
    // Reserves `room` bytes after what `out` holds; what is not written is taken off again when
    // the writer goes.
    ReservedText(std::string& out, std::size_t room)
        : m_out(out)
    {
        const std::size_t used = out.size();
        out.resize(used + room);
        m_next = out.data() + used;
        m_end = out.data() + out.size();
    }
    ~ReservedText() { m_out.resize(written()); }
    ReservedText(const ReservedText&) = delete;
    ReservedText& operator=(const ReservedText&) = delete;

    // A literal's bytes go in as a copy of known length, which the compiler writes in place.
    template <std::size_t size>
    [[gnu::always_inline]] void put(const char (&literal)[size])
    {
        makeRoom(size - 1);
        std::memcpy(m_next, literal, size - 1);
        m_next += size - 1;
    }
    [[gnu::always_inline]] void put(std::string_view text) { putBytes(text.data(), text.size()); }
    [[gnu::always_inline]] void put(char character)
    {
        makeRoom(1);
        *m_next++ = character;
    }
    // Bytes written before, from offset `start` of the string, once more.
    [[gnu::always_inline]] void putAgain(std::size_t start, std::size_t length)
    {
        makeRoom(length);
        copyBytes(m_next, m_out.data() + start, length);
        m_next += length;
    }

    // For a writer of its own: at least `bytes` of room to write at, and then the end of what it
    // wrote there.
    [[gnu::always_inline]] char* room(std::size_t bytes)
    {
        makeRoom(bytes);
        return m_next;
    }
    void wroteUpTo(char* end) { m_next = end; }

    // The length of the string up to what is written, as an offset for putAgain.
    std::size_t written() const { return static_cast<std::size_t>(m_next - m_out.data()); }

private:
    [[gnu::always_inline]] void putBytes(const char* bytes, std::size_t length)
    {
        makeRoom(length);
        copyBytes(m_next, bytes, length);
        m_next += length;
    }
    // Names, paths and tags are short: up to 64 bytes they are copied without a call, as two
    // copies of a fixed size that overlap in the middle.
    [[gnu::always_inline]] static void copyBytes(char* to, const char* from, std::size_t length)
    {
        if (length > 64) {
            std::memcpy(to, from, length);
        } else if (length >= 32) {
            std::memcpy(to, from, 32);
            std::memcpy(to + length - 32, from + length - 32, 32);
        } else if (length >= 16) {
            std::memcpy(to, from, 16);
            std::memcpy(to + length - 16, from + length - 16, 16);
        } else if (length >= 8) {
            std::memcpy(to, from, 8);
            std::memcpy(to + length - 8, from + length - 8, 8);
        } else if (length >= 4) {
            std::memcpy(to, from, 4);
            std::memcpy(to + length - 4, from + length - 4, 4);
        } else {
            for (std::size_t index = 0; index < length; ++index) {
                to[index] = from[index];
            }
        }
    }
    [[gnu::always_inline]] void makeRoom(std::size_t bytes)
    {
        if (static_cast<std::size_t>(m_end - m_next) < bytes) {
            grow(bytes);
        }
    }
    [[gnu::noinline]] void grow(std::size_t bytes)
    {
        const std::size_t used = written();
        m_out.resize(used + bytes);
        m_next = m_out.data() + used;
        m_end = m_out.data() + m_out.size();
    }

    std::string& m_out;
    char* m_next = nullptr;
    char* m_end = nullptr;
};

} // namespace lumidex
