// The scratch folder is removed by an exit handler; a run that a crash ends leaves it behind,
// which is harmless, since it holds nothing but the last input.
#include "tools/fuzz/ScratchFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace lumidex::fuzz {

namespace {

std::string scratchBase()
{
    if (const char* temp = std::getenv("TMPDIR"); temp && temp[0] != '\0') {
        return temp;
    }
    if (::access("/dev/shm", W_OK) == 0) {
        return "/dev/shm";
    }
    return "/tmp";
}

// The folder's path as the exit handler sees it: exit handlers run after the destructors of
// statics made before them, so the handler must not rely on a std::string.
char removedAtExit[4096];

std::string makeScratchFolder()
{
    std::string pattern = scratchBase() + "/lumidex-fuzz-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) {
        std::perror("lumidex fuzz: cannot make a scratch folder");
        std::abort();
    }
    std::snprintf(removedAtExit, sizeof removedAtExit, "%s", buffer.data());
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(removedAtExit, ignored);
    });
    return buffer.data();
}

} // namespace

const std::string& scratchFolder()
{
    static const std::string folder = makeScratchFolder();
    return folder;
}

std::string writeScratchFile(std::string_view name, const std::uint8_t* data, std::size_t size)
{
    std::string path = scratchFolder() + "/" + std::string(name);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
        std::perror(("lumidex fuzz: cannot write " + path).c_str());
        std::abort();
    }
    return path;
}

} // namespace lumidex::fuzz
