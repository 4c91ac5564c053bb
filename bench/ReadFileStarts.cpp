// The floor of a scan's type checks: reads the first 512 bytes of every file named on standard
// input (one path a line, as often as it is named) with the fewest system calls: open, read, close.
//
//   read_file_starts < FILE_LIST
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int main()
{
    static char path[8192];
    char head[512];
    long files = 0;
    long bytes = 0;
    while (std::fgets(path, sizeof path, stdin)) {
        path[std::strcspn(path, "\n")] = '\0';
        const int descriptor = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0) {
            continue;
        }
        const ssize_t count = ::read(descriptor, head, sizeof head);
        bytes += count > 0 ? count : 0;
        ::close(descriptor);
        ++files;
    }
    std::fprintf(stderr, "%ld files, %ld bytes\n", files, bytes);
    return 0;
}
