#include "tools/fuzz/BackupMutation.h"

#include "tools/fuzz/FileMutations.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>

namespace lumidex::fuzz {

namespace fs = std::filesystem;

namespace {

std::size_t below(Random& random, std::size_t count)
{
    return count == 0 ? 0 : static_cast<std::size_t>(random() % count);
}

std::string readBytes(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!stream) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

enum class FileClass
{
    Database,
    Mbdb,
    InfoPlist,
    Other
};

struct BackupFile
{
    fs::path path;
    FileClass kind;
};

std::vector<BackupFile> regularFiles(const std::string& folder)
{
    std::vector<BackupFile> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.is_symlink()) {
            continue;
        }
        const std::string name = entry.path().filename().string();
        FileClass kind = FileClass::Other;
        if (name == "Manifest.mbdb") {
            kind = FileClass::Mbdb;
        } else if (name == "Info.plist") {
            kind = FileClass::InfoPlist;
        } else {
            std::ifstream stream(entry.path(), std::ios::binary);
            char magic[16] = {};
            stream.read(magic, sizeof magic);
            if (std::string_view(magic, sizeof magic) == std::string_view("SQLite format 3\0", 16)) {
                kind = FileClass::Database;
            }
        }
        files.push_back({entry.path(), kind});
    }
    // Directory order differs between file systems; the same seed must give the same changes.
    std::sort(files.begin(), files.end(),
              [](const BackupFile& left, const BackupFile& right) { return left.path < right.path; });
    return files;
}

// Replaces a file by something that is no regular file, or deletes or empties it.
const char* changeFileKind(const fs::path& path, Random& random)
{
    switch (below(random, 4)) {
    case 0:
        fs::remove(path);
        return "deleted";
    case 1:
        fs::resize_file(path, 0);
        return "emptied";
    case 2:
        fs::remove(path);
        fs::create_directory(path);
        return "replaced-by-folder";
    default:
        fs::remove(path);
        if (::mkfifo(path.c_str(), 0644) != 0) {
            throw std::runtime_error("cannot make a FIFO at " + path.string());
        }
        return "replaced-by-fifo";
    }
}

} // namespace

std::vector<std::string> mutateBackupFolder(const std::string& folder, Random& random)
{
    std::vector<std::string> log;
    const std::size_t rounds = 1 + below(random, 3);
    for (std::size_t round = 0; round < rounds; ++round) {
        const std::vector<BackupFile> files = regularFiles(folder);
        std::vector<const BackupFile*> byClass[4];
        for (const BackupFile& file : files) {
            byClass[static_cast<int>(file.kind)].push_back(&file);
        }
        // Databases hold most of what a backup gives, so most changes go to them.
        const std::size_t point = below(random, 100);
        FileClass wanted = point < 55 ? FileClass::Database
            : point < 65              ? FileClass::Mbdb
            : point < 73              ? FileClass::InfoPlist
                                      : FileClass::Other;
        if (point >= 90) {
            // Any file but Info.plist, without which the backup is not even opened.
            std::vector<const BackupFile*> pool;
            for (const BackupFile& file : files) {
                if (file.kind != FileClass::InfoPlist) {
                    pool.push_back(&file);
                }
            }
            if (!pool.empty()) {
                const BackupFile& file = *pool[below(random, pool.size())];
                log.push_back(fs::relative(file.path, folder).string() + ": " +
                              changeFileKind(file.path, random));
            }
            continue;
        }
        auto& candidates = byClass[static_cast<int>(wanted)];
        const std::vector<const BackupFile*>& pool = candidates.empty() ? byClass[0] : candidates;
        if (pool.empty()) {
            continue;
        }
        const BackupFile& file = *pool[below(random, pool.size())];
        const std::string relative = fs::relative(file.path, folder).string();
        std::string bytes = readBytes(file.path);
        const char* applied = nullptr;
        switch (file.kind) {
        case FileClass::Database: {
            const std::size_t limit = std::max<std::size_t>(bytes.size() * 4, 1 << 20);
            const std::size_t times = 1 + below(random, 3);
            std::string names;
            for (std::size_t time = 0; time < times; ++time) {
                if (const char* name = mutateDatabase(bytes, random, limit)) {
                    names += (names.empty() ? "" : ", ") + std::string(name);
                }
            }
            if (!names.empty()) {
                log.push_back(relative + ": " + names);
            }
            break;
        }
        case FileClass::Mbdb:
            applied = mutateMbdb(bytes, random);
            break;
        case FileClass::InfoPlist:
            applied = mutateInfoPlist(bytes, random);
            break;
        case FileClass::Other:
            applied = mutateMediaFile(bytes, random);
            break;
        }
        if (applied) {
            log.push_back(relative + ": " + applied);
        }
        writeBytes(file.path, bytes);
    }
    return log;
}

void copyTree(const std::string& from, const std::string& to)
{
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
        const fs::path target = fs::path(to) / fs::relative(entry.path(), from);
        const fs::file_status status = entry.symlink_status();
        if (fs::is_symlink(status)) {
            fs::copy_symlink(entry.path(), target);
        } else if (fs::is_directory(status)) {
            fs::create_directories(target);
        } else if (fs::is_fifo(status)) {
            if (::mkfifo(target.c_str(), 0644) != 0) {
                throw std::runtime_error("cannot make a FIFO at " + target.string());
            }
        } else if (fs::is_regular_file(status)) {
            fs::copy_file(entry.path(), target);
        }
    }
}

} // namespace lumidex::fuzz
