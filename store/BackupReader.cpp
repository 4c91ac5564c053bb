#include "store/BackupReader.h"

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/ProgramPaths.h"
#include "platform/ResultCodes.h"
#include "platform/Volumes.h"
#include "store/DatabaseWithLog.h"
#include "store/FileCopy.h"
#include "store/FileType.h"
#include "store/InfoPlist.h"
#include "store/OldFolders.h"
#include "store/TempBackupRoot.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iostream>

namespace lumidex {

namespace {

constexpr const char* decryptionFolderName = "lumidex_decrypted";
constexpr const char* decryptionProgramName = "tool";
constexpr const char* previewCopyNames[] = {"tmp.jpg", "tmp.avi", "tmp.wav"};

std::string withTrailingSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != platform::pathSeparator) {
        folder += platform::pathSeparator;
    }
    return folder;
}

// Case-insensitive "a is newer than b" for date texts, newest first.
bool isLaterDate(const BackupSummary& a, const BackupSummary& b)
{
    return std::lexicographical_compare(b.lastBackupDate.begin(), b.lastBackupDate.end(),
                                        a.lastBackupDate.begin(), a.lastBackupDate.end(),
                                        [](char left, char right) {
                                            return std::tolower(static_cast<unsigned char>(left)) <
                                                std::tolower(static_cast<unsigned char>(right));
                                        });
}

// Volumes where a temporary backup can go: writable mount points of real storage.
std::vector<VolumeSpace> candidateVolumes()
{
    std::vector<VolumeSpace> candidates;
    for (const platform::Volume& volume : platform::mountedVolumes()) {
        if (volume.kind == platform::VolumeKind::Other || !platform::isWritableFolder(volume.rootPath)) {
            continue;
        }
        candidates.push_back({volume.rootPath, volume.kind, platform::freeBytes(volume.rootPath)});
    }
    return candidates;
}

// Deletes the files directly inside a folder of ours; subfolders and their contents stay.
void deleteFilesIn(const std::string& folder)
{
    if (!platform::isOwnFolder(folder)) {
        return;
    }
    std::vector<platform::FolderEntry> entries;
    platform::listFolder(folder, entries);
    for (const platform::FolderEntry& entry : entries) {
        if (!entry.isFolder) {
            platform::deleteFile(platform::joinPath(folder, entry.name));
        }
    }
}

// Cleans the usual temp backup root in `parent` and the fresh ones made beside it when that was
// not ours; a fresh one left empty is removed.
void cleanTempBackupRootsIn(const std::string& parent)
{
    const std::string_view usualName = tempBackupFolderName;
    std::vector<platform::FolderEntry> entries;
    platform::listFolder(parent, entries);
    for (const platform::FolderEntry& entry : entries) {
        const bool usual = entry.name == usualName;
        const bool fresh = entry.name.size() == usualName.size() + platform::freshFolderSuffixLength &&
            entry.name.starts_with(usualName);
        const std::string root = platform::joinPath(parent, entry.name);
        if (!entry.isFolder || (!usual && !fresh) || !platform::isOwnFolder(root)) {
            continue;
        }
        const std::string decrypted = platform::joinPath(root, decryptionFolderName);
        deleteFilesIn(decrypted);
        if (fresh) {
            // A fresh folder is made anew when needed; an empty one is only clutter.
            platform::removeEmptyFolder(decrypted);
            platform::removeEmptyFolder(root);
        }
    }
}

} // namespace

BackupReaderFolders BackupReaderFolders::forCurrentUser()
{
    BackupReaderFolders folders;
    const platform::ClaimedFolder work = platform::claimWorkFolder();
    if (!work.note.empty()) {
        std::cerr << "lumidex: " << work.note << '\n';
    }
    folders.workFolder = work.path;
    const std::string applicationData = platform::applicationDataFolder();
    if (!applicationData.empty()) {
        folders.backupRoot = platform::joinPath(applicationData, "Apple Computer/MobileSync/Backup/");
    }
    if (!work.path.empty()) {
        cleanOldFoldersOnce(applicationData, work.path);
    }
    return folders;
}

BackupReader::BackupReader(BackupReaderFolders folders)
    : m_folders(std::move(folders))
    , m_workFolder(withTrailingSeparator(m_folders.workFolder))
    , m_decryptionProgram(platform::joinPath(platform::helperProgramFolder(), decryptionProgramName))
{
    if (!m_folders.tempBackupRoot.empty()) {
        m_tempBackupRoot = m_folders.tempBackupRoot;
    }
    if (!m_workFolder.empty()) {
        // It receives copies of a person's data: no one else may enter it.
        platform::createPrivateFolder(m_folders.workFolder);
    }
    cleanTemporaryFiles();
    listBackupFolders();
}

BackupReader::~BackupReader()
{
    m_backupFolders.clear();
    m_manifest.clear();
    cleanTemporaryFiles();
}

void BackupReader::listBackupFolders()
{
    m_backupFolders.clear();
    std::vector<platform::FolderEntry> entries;
    if (platform::listFolder(m_folders.backupRoot, entries) != 0) {
        return;
    }
    for (const platform::FolderEntry& entry : entries) {
        if (!entry.name.starts_with('.')) {
            m_backupFolders.push_back(platform::joinPath(m_folders.backupRoot, entry.name));
        }
    }
}

std::int32_t BackupReader::readBackupSummaries(std::vector<BackupSummary>& summaries) const
{
    summaries.clear();
    for (const std::string& folder : m_backupFolders) {
        BackupSummary summary;
        if (readInfoPlist(folder, summary) == result::Success) {
            summaries.push_back(std::move(summary));
        }
    }
    std::stable_sort(summaries.begin(), summaries.end(), isLaterDate);
    return result::Success;
}

std::int32_t BackupReader::readBackupSummary(BackupSummary& target, const std::string& folder) const
{
    return readInfoPlist(folder, target);
}

void BackupReader::setCurrentBackup(const BackupSummary& summary)
{
    m_currentBackup = summary;
    m_currentFolder = summary.folderPath;
}

std::string BackupReader::chooseTempBackupRoot()
{
    const std::lock_guard<std::mutex> lock(m_tempBackupRootLock);
    if (m_workFolder.empty() && !m_tempBackupRoot) {
        // Without a work folder there is no place of ours to fall back on.
        return {};
    }
    // Claimed again on every call: a folder that went away is made again, and one that someone
    // else has put in its place is not used.
    m_tempBackupRoot = claimTempBackupRoot(
        m_tempBackupRoot
            ? *m_tempBackupRoot
            : pickTempBackupRoot(m_workFolder, platform::freeBytes(m_workFolder), candidateVolumes()),
        m_workFolder);
    platform::setHiddenAttribute(*m_tempBackupRoot);
    return *m_tempBackupRoot;
}

std::string BackupReader::decryptionOutputFolder()
{
    const std::string root = chooseTempBackupRoot();
    return root.empty() ? std::string() : platform::joinPath(root, decryptionFolderName);
}

void BackupReader::emptyDecryptionOutputFolder()
{
    deleteFilesIn(decryptionOutputFolder());
}

void BackupReader::cleanTemporaryFiles()
{
    // The temp backup root is only looked for here, never chosen or made: an earlier run may
    // have left decrypted files in any of the places it could have chosen, under the usual name
    // or in a fresh folder made beside a shared one that was not ours.
    std::optional<std::string> chosen;
    {
        const std::lock_guard<std::mutex> lock(m_tempBackupRootLock);
        chosen = m_tempBackupRoot;
    }
    if (chosen) {
        deleteFilesIn(platform::joinPath(*chosen, decryptionFolderName));
    } else {
        std::vector<std::string> parents;
        if (!m_workFolder.empty()) {
            parents.push_back(m_workFolder);
        }
        for (const VolumeSpace& volume : candidateVolumes()) {
            parents.push_back(volume.rootPath);
        }
        for (const std::string& parent : parents) {
            cleanTempBackupRootsIn(parent);
        }
    }
    removePreviewCopies(m_workFolder);
    DatabaseWithLog::removeAbandonedCopies(m_workFolder);
}

void BackupReader::removePreviewCopies(const std::string& workFolder)
{
    if (workFolder.empty()) {
        return;
    }
    for (const char* name : previewCopyNames) {
        platform::deleteFile(platform::joinPath(workFolder, name));
    }
}

std::int32_t BackupReader::loadManifest(const std::string& folder, const std::string& decryptedCopy)
{
    LoadedManifest loaded;
    const std::int32_t loadResult = loadManifestFromFolder(folder, loaded, decryptedCopy);
    m_manifestDatabaseLayout = loaded.databaseLayout;
    m_manifestDamaged = loaded.damaged;
    m_manifest = std::move(loaded.entries);
    return loadResult;
}

std::int32_t BackupReader::preparePreviewCopy(const std::string& source, std::string& previewPath,
                                              const ProgressCallback& progress) const
{
    previewPath.clear();
    const std::string_view type = detectFileType(source);
    const char* copyName = nullptr;
    if (extensionListContains(ExtensionList::Images, type)) {
        copyName = "tmp.jpg";
    } else if (extensionListContains(ExtensionList::Sounds, type)) {
        copyName = "tmp.wav";
    } else if (extensionListContains(ExtensionList::Videos, type)) {
        copyName = "tmp.avi";
    }
    if (!copyName) {
        if (progress) {
            progress(100);
        }
        return result::Success;
    }
    if (m_workFolder.empty()) {
        if (progress) {
            progress(100);
        }
        return ENOENT;
    }
    previewPath = platform::joinPath(m_workFolder, copyName);
    const std::optional<std::uint64_t> sourceSize = platform::fileSize(source);
    const std::optional<std::uint64_t> free =
        m_freeSpace ? m_freeSpace(m_workFolder) : platform::freeBytes(m_workFolder);
    if (sourceSize && free && *sourceSize > *free + platform::fileSize(previewPath).value_or(0)) {
        // Checked first, so that the volume never fills up with a copy that could not be played.
        if (progress) {
            progress(100);
        }
        return ENOSPC;
    }
    return copyFileForPreview(source, previewPath, progress);
}

} // namespace lumidex
