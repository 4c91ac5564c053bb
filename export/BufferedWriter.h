// A small write buffer over an output file: the transcript and CSV writers add a few hundred
// bytes per message, and handing each piece to the system on its own costs one write call per
// message. The chat writers append to the buffer itself, so that a message's lines are copied
// once on their way to the file. The bytes in the file are the same; the first failed write is
// kept and reported.
#pragma once

#include "platform/Files.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumidex {

class BufferedWriter
{
public:
    static constexpr std::size_t defaultCapacity = 65536;

    // `file` must be open and outlive the writer.
    explicit BufferedWriter(platform::OutputFile& file, std::size_t capacity = defaultCapacity);
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;

    // Adds `bytes`; the buffer goes to the file whenever it is full. Returns 0, or the error of
    // the first failed write, after which nothing more is written.
    std::int32_t write(std::string_view bytes);

    // The bytes not yet written, for a writer that builds its pieces in place instead of handing
    // each over as a string of its own; after each piece, flushWhenFull() passes them on.
    std::string& pending() { return m_buffer; }
    // Writes the buffer once it holds the capacity or more. Returns 0, or the error of the first
    // failed write, after which what is added is dropped.
    std::int32_t flushWhenFull();

    // Writes what is left in the buffer and closes the file. Returns 0, or the first error of
    // a write or of the close.
    std::int32_t close();

private:
    std::int32_t flush();

    platform::OutputFile& m_file;
    std::string m_buffer;
    std::size_t m_capacity;
    std::int32_t m_error = 0;
};

} // namespace lumidex
