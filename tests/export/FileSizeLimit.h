// Makes writes past a file size fail while the object lives, the way a full disk cuts a file
// short. The limit holds for root too, where permission bits would not stop a write, and for
// every thread of the test (a recover run's worker among them); SIGXFSZ is ignored meanwhile so
// that the write answers EFBIG instead of ending the process.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace lumidex {

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved {};
    void (*m_handler)(int) = nullptr;
};

} // namespace lumidex
