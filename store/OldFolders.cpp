// Cleaning the folders of earlier builds. Names are matched exactly; every folder is checked with
// lstat() to be the current user's own before anything in it is touched.
#include "store/OldFolders.h"

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/Volumes.h"
#include "store/DatabaseWithLog.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace lumidex {

namespace {

constexpr std::string_view oldWorkFolderName = "VarnholtiOSRecovery";
constexpr std::string_view oldTempRootName = "Varnholt_tmp_backup";
constexpr std::string_view oldDecryptionFolderName = "VarnholtBackupPath";
constexpr std::string_view oldInstanceName = "Varnholt_iOS_Recovery_2022_For_Windows";
constexpr std::string_view notePrefix = "device-encryption-";
constexpr std::string_view noteSuffix = ".note";
constexpr const char* previewCopyNames[] = {"tmp.jpg", "tmp.avi", "tmp.wav"};

// Deletes `path` when it is a regular file or a socket of the current user's (a link is not
// followed, and not deleted either: it is not ours to judge).
void deleteOwnEntry(const std::string& path)
{
    struct stat status
    { };
    if (::lstat(path.c_str(), &status) == 0 && status.st_uid == ::getuid() &&
        (S_ISREG(status.st_mode) || S_ISSOCK(status.st_mode))) {
        platform::deleteFile(path);
    }
}

void deleteOwnFilesIn(const std::string& folder)
{
    if (!platform::isOwnFolder(folder)) {
        return;
    }
    std::vector<platform::FolderEntry> entries;
    platform::listFolder(folder, entries);
    for (const platform::FolderEntry& entry : entries) {
        deleteOwnEntry(platform::joinPath(folder, entry.name));
    }
}

void cleanOldTempRootsIn(const std::string& parent)
{
    // A volume root is seldom the user's own: its temp backup roots are checked one by one.
    std::vector<platform::FolderEntry> entries;
    platform::listFolder(parent, entries);
    for (const platform::FolderEntry& entry : entries) {
        const bool usual = entry.name == oldTempRootName;
        const bool fresh = entry.name.size() == oldTempRootName.size() + platform::freshFolderSuffixLength &&
            entry.name.starts_with(oldTempRootName);
        const std::string root = platform::joinPath(parent, entry.name);
        if ((!usual && !fresh) || !platform::isOwnFolder(root)) {
            continue;
        }
        const std::string decrypted = platform::joinPath(root, oldDecryptionFolderName);
        deleteOwnFilesIn(decrypted);
        if (platform::isOwnFolder(decrypted)) {
            platform::removeEmptyFolder(decrypted);
        }
        platform::removeEmptyFolder(root);
    }
}

// Moves the encryption notes of the old work folder into the new one; a note already there wins.
void moveEncryptionNotes(const std::string& oldWork, const std::string& workFolder)
{
    std::vector<platform::FolderEntry> entries;
    platform::listFolder(oldWork, entries);
    for (const platform::FolderEntry& entry : entries) {
        if (!entry.name.starts_with(notePrefix) || !entry.name.ends_with(noteSuffix)) {
            continue;
        }
        const std::string from = platform::joinPath(oldWork, entry.name);
        const std::string to = platform::joinPath(workFolder, entry.name);
        struct stat status
        { };
        if (::lstat(from.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::getuid()) {
            continue;
        }
        if (platform::entryExists(to) || std::rename(from.c_str(), to.c_str()) == 0) {
            continue;
        }
        // Another file system: copied, and the old one goes only once the copy is whole.
        if (platform::copyToNewFile(from, to, platform::LinkPolicy::Refuse) == 0) {
            ::chmod(to.c_str(), 0600);
            platform::deleteFile(from);
        }
    }
}

void cleanOldWorkFolder(const std::string& oldWork, const std::string& workFolder)
{
    if (!platform::isOwnFolder(oldWork)) {
        return;
    }
    if (!workFolder.empty()) {
        moveEncryptionNotes(oldWork, workFolder);
    }
    for (const char* name : previewCopyNames) {
        deleteOwnEntry(platform::joinPath(oldWork, name));
    }
    const std::string print = platform::joinPath(oldWork, "Print");
    if (platform::isOwnFolder(print)) {
        deleteOwnEntry(platform::joinPath(print, "page"));
        platform::removeEmptyFolder(print);
    }
    DatabaseWithLog::removeAbandonedCopies(oldWork);
    cleanOldTempRootsIn(oldWork);
    platform::removeEmptyFolder(oldWork);
}

} // namespace

OldFolderPlaces OldFolderPlaces::forCurrentUser(const std::string& applicationData)
{
    OldFolderPlaces places;
    places.applicationData = applicationData;
    for (const platform::Volume& volume : platform::mountedVolumes()) {
        if (volume.kind != platform::VolumeKind::Other) {
            places.volumeRoots.push_back(volume.rootPath);
        }
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        places.runtimeFolders.emplace_back(runtime);
    }
    const char* temporary = std::getenv("TMPDIR");
    const std::string temporaryBase = temporary && temporary[0] == '/' ? temporary : "/tmp";
    places.runtimeFolders.push_back(
        platform::joinPath(temporaryBase, "lumidex-runtime-" + std::to_string(::geteuid())));
    return places;
}

void cleanOldFolders(const OldFolderPlaces& places, const std::string& workFolder)
{
    if (!places.applicationData.empty()) {
        cleanOldWorkFolder(platform::joinPath(places.applicationData, oldWorkFolderName), workFolder);
    }
    for (const std::string& root : places.volumeRoots) {
        cleanOldTempRootsIn(root);
    }
    for (const std::string& runtime : places.runtimeFolders) {
        if (!platform::isFolder(runtime)) {
            continue;
        }
        for (const char* suffix : {".lock", ".socket"}) {
            deleteOwnEntry(platform::joinPath(runtime, std::string(oldInstanceName) + suffix));
        }
        // The old private runtime folder below the temporary folder goes when nothing else is in it.
        if (platform::fileName(runtime).starts_with("lumidex-runtime-") && platform::isOwnFolder(runtime)) {
            platform::removeEmptyFolder(runtime);
        }
    }
}

void cleanOldFoldersOnce(const std::string& applicationData, const std::string& workFolder)
{
    const std::string mark = platform::joinPath(workFolder, oldFoldersCleanedMark);
    if (workFolder.empty() || platform::entryExists(mark)) {
        return;
    }
    cleanOldFolders(OldFolderPlaces::forCurrentUser(applicationData), workFolder);
    platform::replaceFileAtomically(mark, "");
}

} // namespace lumidex
