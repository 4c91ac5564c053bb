// Read access to the first bytes of a stored file for the type rules: every accessor checks its
// offset against the bytes given, so that no rule can look past them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lumidex {

class FileHeader
{
public:
    explicit FileHeader(std::string_view bytes)
        : m_bytes(bytes)
    { }

    std::size_t size() const { return m_bytes.size(); }

    // The byte at `offset`; 0 past the end.
    std::uint8_t at(std::size_t offset) const
    {
        return offset < m_bytes.size() ? static_cast<std::uint8_t>(m_bytes[offset]) : 0;
    }

    bool has(std::size_t offset, std::string_view text) const
    {
        return offset <= m_bytes.size() && text.size() <= m_bytes.size() - offset &&
            m_bytes.substr(offset, text.size()) == text;
    }

    bool hasWithin(std::size_t limit, std::string_view text) const
    {
        return m_bytes.substr(0, limit).find(text) != std::string_view::npos;
    }

    std::string_view text(std::size_t offset, std::size_t length) const
    {
        return offset <= m_bytes.size() ? m_bytes.substr(offset, length) : std::string_view();
    }

    std::uint32_t littleEndian16(std::size_t offset) const { return at(offset) | at(offset + 1) << 8; }
    std::uint32_t littleEndian32(std::size_t offset) const
    {
        return littleEndian16(offset) | littleEndian16(offset + 2) << 16;
    }
    std::uint32_t bigEndian16(std::size_t offset) const { return at(offset) << 8 | at(offset + 1); }
    std::uint32_t bigEndian32(std::size_t offset) const
    {
        return bigEndian16(offset) << 16 | bigEndian16(offset + 2);
    }

private:
    std::string_view m_bytes;
};

} // namespace lumidex
