#include "tools/decrypt/ProgressLines.h"

namespace lumidex::decrypt {

void ProgressLines::writeLocked(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), m_stream);
    std::fputc('\n', m_stream);
    std::fflush(m_stream);
}

void ProgressLines::line(std::string_view text)
{
    std::lock_guard lock(m_mutex);
    writeLocked(text);
}

void ProgressLines::fileHandled()
{
    std::lock_guard lock(m_mutex);
    ++m_count;
    writeLocked("Count: " + std::to_string(m_count));
}

void ProgressLines::skipped(std::string_view fileId, std::string_view reason)
{
    const std::string text = "Skipped: " + printableFileId(fileId) + " (" + std::string(reason) + ")";
    std::lock_guard lock(m_mutex);
    ++m_skipped;
    writeLocked(text);
}

void ProgressLines::failed(std::string_view fileId, std::string_view reason)
{
    std::string text = "Failed: " + printableFileId(fileId) + " (";
    // Reasons may carry paths; line breaks in them would start lines of their own.
    for (const char letter : reason) {
        text += letter == '\n' || letter == '\r' ? ' ' : letter;
    }
    std::lock_guard lock(m_mutex);
    ++m_failed;
    writeLocked(text + ")");
}

void ProgressLines::summary()
{
    std::lock_guard lock(m_mutex);
    const std::uint64_t notDecrypted = m_skipped + m_failed;
    writeLocked("Decrypted: " + std::to_string(m_count > notDecrypted ? m_count - notDecrypted : 0) +
                ", skipped: " + std::to_string(m_skipped) + ", failed: " + std::to_string(m_failed));
}

std::string printableFileId(std::string_view fileId)
{
    std::string text;
    for (const char letter : fileId.substr(0, 64)) {
        const bool plain = (letter >= '0' && letter <= '9') || (letter >= 'a' && letter <= 'z') ||
            (letter >= 'A' && letter <= 'Z');
        text += plain ? letter : '?';
    }
    return text.empty() ? "?" : text;
}

} // namespace lumidex::decrypt
