// Takes the files named on standard input (one path a line) out of the page cache, so that the
// next reading of them comes from the disk: a cold-cache run without root and without touching
// any other file of the machine. Pages that are dirty or mapped stay; the benchmark's files are
// neither.
//
//   evict_files < FILE_LIST
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int main()
{
    static char path[8192];
    long files = 0;
    long failed = 0;
    while (std::fgets(path, sizeof path, stdin)) {
        path[std::strcspn(path, "\n")] = '\0';
        const int descriptor = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0) {
            continue;
        }
        if (::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED) == 0) {
            ++files;
        } else {
            ++failed;
        }
        ::close(descriptor);
    }
    std::fprintf(stderr, "%ld files evicted, %ld refused\n", files, failed);
    return failed == 0 ? 0 : 1;
}
