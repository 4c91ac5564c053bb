// Earlier builds kept their files under placeholder names: the work folder "VarnholtiOSRecovery"
// in the application-data folder, temp backup roots "Varnholt_tmp_backup" (and fresh ones with
// six more characters) in it and at volume roots with decrypted manifests in
// "VarnholtBackupPath", and the single-instance lock and socket
// "Varnholt_iOS_Recovery_2022_For_Windows.lock/.socket" in $XDG_RUNTIME_DIR or in
// "lumidex-runtime-<uid>" below the temporary folder. These are cleaned once per user.
#pragma once

#include <string>
#include <vector>

namespace lumidex {

// Marks in the work folder that the old folders were cleaned.
constexpr const char* oldFoldersCleanedMark = ".old-folders-cleaned";

// Where to look for the old folders; the current user's by default.
struct OldFolderPlaces
{
    std::string applicationData;             // held the old work folder
    std::vector<std::string> volumeRoots;    // may hold old temp backup roots
    std::vector<std::string> runtimeFolders; // may hold the old lock and socket

    static OldFolderPlaces forCurrentUser(const std::string& applicationData);
};

// Cleans what the program itself left in the old folders, only in real folders (never through a
// symbolic link) of the current user's: the preview copies, the print page, abandoned database
// copies, decrypted manifests, the old lock and socket. A device's encryption note is moved into
// `workFolder`, so that a backup password set for a backup is still taken off. Anything else
// (a device backup among it) stays, and so do the folders that hold it; emptied folders go.
void cleanOldFolders(const OldFolderPlaces& places, const std::string& workFolder);

// Runs cleanOldFolders for the current user unless the mark in `workFolder` says it ran, then
// sets the mark.
void cleanOldFoldersOnce(const std::string& applicationData, const std::string& workFolder);

} // namespace lumidex
