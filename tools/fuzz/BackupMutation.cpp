#include "tools/fuzz/BackupMutation.h"

#include "tools/fuzz/FileMutations.h"
#include "tools/fuzz/RandomChoice.h"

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
    std::error_code error;
    // The error-code forms throughout: a link to itself must not end the walk.
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::directory_entry& entry = *it;
        if (!fs::is_regular_file(entry.symlink_status(error))) {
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
const char* changeFileKind(const fs::path& path, Random& random, bool knownFaults)
{
    if (knownFaults && below(random, 3) == 0) {
        static constexpr const char* targets[] = {"../../../../outside-the-backup", "/dev/zero",
                                                  "/etc/hostname"};
        const char* target = targets[below(random, std::size(targets))];
        fs::remove(path);
        fs::create_symlink(below(random, 4) == 0 ? path.filename().string() : target, path);
        return "replaced-by-symbolic-link";
    }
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

std::vector<std::string> mutateBackupFolder(const std::string& folder, Random& random, bool knownFaults)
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
                log.push_back(file.path.lexically_relative(folder).string() + ": " +
                              changeFileKind(file.path, random, knownFaults));
            }
            continue;
        }
        auto& candidates = byClass[static_cast<int>(wanted)];
        const std::vector<const BackupFile*>& pool = candidates.empty() ? byClass[0] : candidates;
        if (pool.empty()) {
            continue;
        }
        const BackupFile& file = *pool[below(random, pool.size())];
        const std::string relative = file.path.lexically_relative(folder).string();
        std::string bytes = readBytes(file.path);
        const char* applied = nullptr;
        switch (file.kind) {
        case FileClass::Database: {
            const std::size_t limit = std::max<std::size_t>(bytes.size() * 4, 1 << 20);
            const std::size_t times = 1 + below(random, 3);
            std::string names;
            for (std::size_t time = 0; time < times; ++time) {
                if (const char* name = mutateDatabase(bytes, random, limit, knownFaults)) {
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
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(from, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (error) {
            throw fs::filesystem_error("cannot copy", from, error);
        }
        const fs::directory_entry& entry = *it;
        const fs::path target = fs::path(to) / entry.path().lexically_relative(from);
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
