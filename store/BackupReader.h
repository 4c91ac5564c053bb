// The reader of backups on disk: where backups are, their summaries, the backup being read and
// its manifest, and the program's own work folders. One per main window (and one per
// command-line run).
#pragma once

#include "records/Progress.h"
#include "store/BackupSummary.h"
#include "store/Manifest.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lumidex {

// The folders a BackupReader works with; tests and the command line give their own.
struct BackupReaderFolders
{
    std::string workFolder;     // the program's work folder, made (private) when missing
    std::string backupRoot;     // where the sync software keeps its backups
    std::string tempBackupRoot; // empty: chosen on first use

    // The current user's work folder (platform/ProgramPaths.h; standard error is told when it
    // is not the usual one) and the sync software's backup root in the application data. The
    // first call on a machine also cleans what earlier builds left under their old folder names
    // (store/OldFolders.h).
    static BackupReaderFolders forCurrentUser();
};

class BackupReader
{
public:
    // Creates the work folder, removes the temporary files of an earlier run and lists the
    // backup root.
    explicit BackupReader(BackupReaderFolders folders = BackupReaderFolders::forCurrentUser());
    // Clears the lists and removes the temporary files again.
    ~BackupReader();
    BackupReader(const BackupReader&) = delete;
    BackupReader& operator=(const BackupReader&) = delete;

    // Lists every entry of the backup root whose name does not begin with "." (in name order).
    // A missing or unreadable root gives an empty list.
    void listBackupFolders();
    const std::vector<std::string>& backupFolders() const { return m_backupFolders; }

    // Summaries of the listed folders that have a readable Info.plist, newest backup first
    // (equal dates keep the listing order). Replaces `summaries`; returns 0.
    std::int32_t readBackupSummaries(std::vector<BackupSummary>& summaries) const;

    // Summary of a folder the user picked. Returns 0, or 87 when it has no readable Info.plist
    // (`target` is then unchanged).
    std::int32_t readBackupSummary(BackupSummary& target, const std::string& folder) const;

    // Makes `summary` the backup being read; its folder becomes the current folder.
    void setCurrentBackup(const BackupSummary& summary);
    const BackupSummary& currentBackup() const { return m_currentBackup; }
    const std::string& currentFolder() const { return m_currentFolder; }

    // Chooses (once, then always the same) and creates the temp backup root. Only a decryption
    // or a device backup calls it, when it first needs the room: listing and reading backups
    // never create anything outside the work folder. Safe to call from any thread (the scan's
    // worker and the window's thread both ask).
    std::string chooseTempBackupRoot();
    // Temp backup root + "lumidex_decrypted", where the decryption program writes; empty
    // without a work folder.
    std::string decryptionOutputFolder();

    // Deletes the files directly inside the decryption output folder, before a decryption.
    void emptyDecryptionOutputFolder();

    // Deletes the files directly inside the decryption output folder and the preview copies
    // of the work folder. Before the temp backup root is chosen, the decryption output folder
    // of every place it could be is cleaned where such a folder of the current user's exists;
    // nothing is created. Failures are ignored.
    void cleanTemporaryFiles();

    // Loads the manifest of `folder` (Manifest.db, its decrypted variant, or Manifest.mbdb)
    // into the manifest list, which is emptied first; the decrypted manifest of an encrypted
    // backup is read from `decryptedCopy` (loadManifestFromFolder). Returns the reader's result
    // code.
    std::int32_t loadManifest(const std::string& folder, const std::string& decryptedCopy = {});
    bool manifestDatabaseLayout() const { return m_manifestDatabaseLayout; }
    // Part of the last loaded manifest could not be read; the list holds what could.
    bool manifestDamaged() const { return m_manifestDamaged; }
    const std::vector<ManifestEntry>& manifest() const { return m_manifest; }

    // Copies a media file to the work folder's "tmp.jpg", "tmp.wav" or "tmp.avi" by its
    // recognised type, for the preview, and sets `previewPath` to the copy. A file whose type is
    // not an image, sound or video leaves `previewPath` empty and returns 0. Reports progress
    // after each 64 KiB and always 100 at the end; returns 87 when a file cannot be opened, a
    // read or write error code, or the answer that stopped it. A file larger than the free
    // space of the work folder's volume (an earlier copy of that name counted as free) is not
    // copied at all: ENOSPC, after the closing 100. A failed or stopped copy leaves no file.
    std::int32_t preparePreviewCopy(const std::string& source, std::string& previewPath,
                                    const ProgressCallback& progress) const;

    // The free bytes of the volume holding a folder; nothing when unknown. The volume's own
    // answer unless set (tests set a small one).
    using FreeSpaceQuery = std::function<std::optional<std::uint64_t>(const std::string& folder)>;
    void setFreeSpaceQuery(FreeSpaceQuery query) { m_freeSpace = std::move(query); }

    // The work folder, ending in the separator; empty when there is none.
    const std::string& workFolder() const { return m_workFolder; }

    // Deletes the preview copies "tmp.jpg", "tmp.wav" and "tmp.avi" of a work folder; a copy
    // that is missing or cannot be deleted is passed over, and so is an empty folder.
    static void removePreviewCopies(const std::string& workFolder);
    const std::string& backupRoot() const { return m_folders.backupRoot; }
    // The decryption program: "tool" in the helper folder (platform/ProgramPaths.h), unless set (tests set a
    // stand-in that keeps its contract).
    const std::string& decryptionProgram() const { return m_decryptionProgram; }
    void setDecryptionProgram(std::string program) { m_decryptionProgram = std::move(program); }

private:
    BackupReaderFolders m_folders;
    std::string m_workFolder;
    std::mutex m_tempBackupRootLock; // guards m_tempBackupRoot
    std::optional<std::string> m_tempBackupRoot;
    std::string m_decryptionProgram;
    FreeSpaceQuery m_freeSpace;
    std::vector<std::string> m_backupFolders;
    BackupSummary m_currentBackup;
    std::string m_currentFolder;
    bool m_manifestDatabaseLayout = false;
    bool m_manifestDamaged = false;
    std::vector<ManifestEntry> m_manifest;
};

} // namespace lumidex
