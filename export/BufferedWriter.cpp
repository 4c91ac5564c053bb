// Pieces at least as large as the buffer go to the file directly after what is buffered, so
// that no byte is copied twice for nothing and the order is kept.
#include "export/BufferedWriter.h"

namespace lumidex {

BufferedWriter::BufferedWriter(platform::OutputFile& file, std::size_t capacity)
    : m_file(file)
    , m_capacity(capacity == 0 ? 1 : capacity)
{
    m_buffer.reserve(m_capacity);
}

std::int32_t BufferedWriter::flush()
{
    if (m_error == 0 && !m_buffer.empty()) {
        m_error = m_file.write(m_buffer.data(), m_buffer.size());
    }
    m_buffer.clear();
    return m_error;
}

std::int32_t BufferedWriter::write(std::string_view bytes)
{
    if (m_error != 0) {
        return m_error;
    }
    if (m_buffer.size() + bytes.size() > m_capacity && flush() != 0) {
        return m_error;
    }
    if (bytes.size() >= m_capacity) {
        m_error = m_file.write(bytes.data(), bytes.size());
        return m_error;
    }
    m_buffer.append(bytes);
    return 0;
}

std::int32_t BufferedWriter::flushWhenFull()
{
    return m_buffer.size() >= m_capacity || m_error != 0 ? flush() : 0;
}

std::int32_t BufferedWriter::close()
{
    flush();
    const std::int32_t closed = m_file.close();
    if (m_error == 0) {
        m_error = closed;
    }
    return m_error;
}

} // namespace lumidex
