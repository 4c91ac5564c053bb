// Where Lumidex finds what it ships and where it keeps what it makes. Every "where is X" of the
// programs is answered here, so that the installed layout and the build tree stay one contract:
//
// Installed (the executable lies in <prefix>/bin, e.g. /usr/bin/lumidex, /usr/bin/lumidex-cli):
//   read-only data   <prefix>/share/lumidex/   config.ini (the shipped default), Languages/,
//                                              template/, help/ (the skin is compiled in)
//   private helpers  <prefix>/lib/lumidex/     tool, Player, Player1
// The data folder counts as installed when <exe>/../share/lumidex/Languages is a folder, the
// helper folder when <exe>/../lib/lumidex is one. Otherwise (the build tree, build/bin/) both are
// the executable's own folder, which holds config.ini, Languages/, template/, help/ and the
// helpers beside the programs.
//
// Per user, after the XDG base-directory rules (a variable that is unset, empty or not an
// absolute path is ignored, and then $HOME/.config, $HOME/.cache, $HOME/.local/share apply):
//   settings  $XDG_CONFIG_HOME/lumidex/   config.ini (copied from the shipped one on first start),
//                                         layout.ini
//   work      $XDG_CACHE_HOME/lumidex/    mode 0700: preview copies, print page, decrypted
//                                         manifests, database and log copies
//   runtime   $XDG_RUNTIME_DIR/lumidex/   mode 0700: single-instance lock and socket; without a
//                                         runtime folder, "runtime/" in the work folder
//   backups   $XDG_DATA_HOME/Apple Computer/MobileSync/Backup/   (read, never written)
// Nothing is ever written into the executable's folder, the data folder or the helper folder.
#pragma once

#include <string>
#include <string_view>

namespace lumidex::platform {

// The name of the program's own folder in every per-user base folder.
inline constexpr std::string_view productFolderName = "lumidex";

// The folder of read-only data for an executable in `executableFolder`, ending in the separator;
// empty for an unknown (empty) executable folder, never a path relative to the current folder.
std::string dataFolderOf(const std::string& executableFolder);
// The folder of the private helper programs for an executable in `executableFolder`, ending in
// the separator; empty as above.
std::string helperFolderOf(const std::string& executableFolder);

// The two above for the running executable.
std::string programDataFolder();
std::string helperProgramFolder();

// An XDG base folder: the value of `variable` when it is an absolute path, else `belowHome`
// below the user's home ($HOME, else the password database). No trailing separator; empty when
// there is no home either.
std::string xdgBaseFolder(const char* variable, std::string_view belowHome);

// $XDG_DATA_HOME, else ~/.local/share: where the sync software keeps its backups.
std::string applicationDataFolder();

// A per-user folder of the program's, and what the user should be told about how it was found.
struct ClaimedFolder
{
    std::string path; // without a trailing separator; empty when none could be had
    std::string note; // empty, or one sentence for standard error
};

// The settings folder, made when missing: "lumidex" in the first of $XDG_CONFIG_HOME and
// ~/.config where it exists or can be made and may be written to. Empty (with a note) when
// neither will do: the settings then hold for one run only.
ClaimedFolder claimSettingsFolder();

// The work folder: "lumidex" in the first of $XDG_CACHE_HOME and ~/.cache where it can be made.
// It must be a real folder of the current user's, and is closed to others (0700). When it is a
// symbolic link or someone else's, a fresh private "lumidex-XXXXXX" beside it is used instead
// (one made by an earlier run is taken again). When no base folder will do, a fresh private
// folder below $TMPDIR or /tmp. Empty only when none of these can be made.
ClaimedFolder claimWorkFolder();

// The runtime folder for the single-instance lock: "lumidex" in $XDG_RUNTIME_DIR when that names
// a folder, else "runtime" in `workFolder`, both private (0700) and refused when a link or
// someone else's. Empty (with a note) when neither will do.
ClaimedFolder claimRuntimeFolder(const std::string& workFolder);

} // namespace lumidex::platform
