// The program's folders over the XDG base-directory rules and the executable's own place.
#include "platform/ProgramPaths.h"

#include "platform/Folders.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace lumidex::platform {

namespace {

// Joined to productFolderName it forms the fresh-folder prefix "lumidex-".
constexpr std::string_view freshPrefixSuffix = "-";

std::string homeFolder()
{
    // An empty HOME counts as unset; the password database is the fallback, and an empty result
    // means no home.
    if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
        return home;
    }
    const passwd* user = ::getpwuid(::getuid());
    return user && user->pw_dir ? user->pw_dir : std::string();
}

// The base folders to try in order: the variable's absolute value, then the default below the
// home folder (once, when the two are the same).
std::vector<std::string> baseCandidates(const char* variable, std::string_view belowHome)
{
    std::vector<std::string> bases;
    // Only absolute values count; an empty or relative variable is skipped, as the XDG rules ask.
    if (const char* value = std::getenv(variable); value && value[0] == '/') {
        bases.emplace_back(value);
    }
    if (const std::string home = homeFolder(); !home.empty()) {
        std::string fallback = joinPath(home, belowHome);
        // Comparing with the first entry keeps one folder from being tried twice when the variable
        // names the default.
        if (bases.empty() || bases.front() != fallback) {
            bases.push_back(std::move(fallback));
        }
    }
    return bases;
}

std::string errorText(std::int32_t error)
{
    return std::generic_category().message(error);
}

// Sentences are joined by one space, so the note reads as one line.
void addNote(std::string& note, const std::string& sentence)
{
    note += note.empty() ? sentence : " " + sentence;
}

bool isPrivateOwnFolder(const std::string& path)
{
    struct stat status
    { };
    // Besides being a real folder of the current user's, its permission bits, special bits
    // included, must be exactly 0700, so a folder since opened to others is not taken again.
    return isOwnFolder(path) && ::lstat(path.c_str(), &status) == 0 && (status.st_mode & 07777) == 0700;
}

// A private "lumidex-XXXXXX" in `base`: the first an earlier run left, else a new one.
std::int32_t freshWorkFolderIn(const std::string& base, std::string& folder)
{
    const std::string prefix = std::string(productFolderName) + std::string(freshPrefixSuffix);
    std::vector<FolderEntry> entries;
    // A base that cannot be listed goes straight to making a new folder.
    if (listFolder(base, entries) == 0) {
        for (const FolderEntry& entry : entries) {
            const std::string path = joinPath(base, entry.name);
            // Only names of the shape createFreshPrivateFolder makes match: "lumidex-" plus six
            // characters, 14 in all.
            if (entry.name.size() == prefix.size() + freshFolderSuffixLength &&
                entry.name.starts_with(prefix) && isPrivateOwnFolder(path)) {
                // Taking an earlier run's folder keeps repeated runs from piling up new folders in
                // the base.
                folder = path;
                return 0;
            }
        }
    }
    return createFreshPrivateFolder(base, prefix, folder);
}

std::string temporaryBase()
{
    const char* temporary = std::getenv("TMPDIR");
    // TMPDIR must be absolute, like the XDG variables; trailing separators go, so "/tmp//" becomes
    // "/tmp" while "/" stays.
    std::string base = temporary && temporary[0] == '/' ? temporary : "/tmp";
    while (base.size() > 1 && base.back() == pathSeparator) {
        base.pop_back();
    }
    return base;
}

} // namespace

std::string dataFolderOf(const std::string& executableFolder)
{
    if (executableFolder.empty()) {
        return {};
    }
    // Example: "/usr/bin/" gives "/usr/share/lumidex/"; without a Languages folder there, as in
    // the build tree, the executable's folder is used.
    const std::string installed =
        joinPath(joinPath(parentPath(executableFolder), "share"), productFolderName) + pathSeparator;
    return isFolder(installed + "Languages") ? installed : executableFolder;
}

std::string helperFolderOf(const std::string& executableFolder)
{
    if (executableFolder.empty()) {
        return {};
    }
    const std::string installed =
        joinPath(joinPath(parentPath(executableFolder), "lib"), productFolderName) + pathSeparator;
    return isFolder(installed) ? installed : executableFolder;
}

std::string programDataFolder()
{
    return dataFolderOf(programFolder());
}

std::string helperProgramFolder()
{
    return helperFolderOf(programFolder());
}

std::string xdgBaseFolder(const char* variable, std::string_view belowHome)
{
    // Unlike baseCandidates, this gives one answer and never checks that the folder exists.
    if (const char* value = std::getenv(variable); value && value[0] == '/') {
        return value;
    }
    const std::string home = homeFolder();
    return home.empty() ? std::string() : joinPath(home, belowHome);
}

std::string applicationDataFolder()
{
    return xdgBaseFolder("XDG_DATA_HOME", ".local/share");
}

ClaimedFolder claimSettingsFolder()
{
    ClaimedFolder claimed;
    // Each base is tried in turn; every refused one adds a sentence, so the note names all folders
    // that failed.
    for (const std::string& base : baseCandidates("XDG_CONFIG_HOME", ".config")) {
        const std::string folder = joinPath(base, productFolderName);
        std::int32_t error = createFolderWithParents(folder);
        // A folder that exists but cannot be written gets EACCES and is reported like a failed
        // creation.
        if (error == 0 && !isWritableFolder(folder)) {
            error = EACCES;
        }
        if (error == 0) {
            claimed.path = folder;
            return claimed;
        }
        addNote(claimed.note, folder + ": cannot be used for the settings (" + errorText(error) + ").");
    }
    // Every base failed: the path stays empty and the note says so.
    addNote(claimed.note, "Settings hold until the program ends.");
    return claimed;
}

ClaimedFolder claimWorkFolder()
{
    ClaimedFolder claimed;
    for (const std::string& base : baseCandidates("XDG_CACHE_HOME", ".cache")) {
        const std::string folder = joinPath(base, productFolderName);
        const std::int32_t error = createPrivateFolder(folder);
        if (error == 0) {
            claimed.path = folder;
            return claimed;
        }
        // EPERM is the ownership test's answer for a link or another user's folder; only then is a
        // fresh folder beside it tried.
        if (error == EPERM) {
            // A link or a folder of someone else's could lead our copies of a person's data to
            // places others can read: a folder only we can enter takes its place.
            std::string fresh;
            if (freshWorkFolderIn(base, fresh) == 0) {
                addNote(claimed.note,
                        folder + ": is a link or belongs to someone else; the work folder is " + fresh + ".");
                claimed.path = fresh;
                return claimed;
            }
        }
        // Any other error, or EPERM with no fresh folder, moves on to the next base.
        addNote(claimed.note, folder + ": cannot be made (" + errorText(error) + ").");
    }
    std::string fresh;
    // Here a new folder is made each time rather than reused, so its path goes into the note.
    if (createFreshPrivateFolder(
            temporaryBase(), std::string(productFolderName) + std::string(freshPrefixSuffix), fresh) == 0) {
        addNote(claimed.note, "The work folder is " + fresh + " for this run.");
        claimed.path = fresh;
        return claimed;
    }
    addNote(claimed.note, "There is no work folder: previews and decryption cannot work.");
    return claimed;
}

ClaimedFolder claimRuntimeFolder(const std::string& workFolder)
{
    ClaimedFolder claimed;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime && runtime[0] == '/' && isFolder(runtime)) {
        const std::string folder = joinPath(runtime, productFolderName);
        const std::int32_t error = createPrivateFolder(folder);
        if (error == 0) {
            claimed.path = folder;
            return claimed;
        }
        addNote(claimed.note, folder + ": cannot be used (" + errorText(error) + ").");
    }
    // Without a work folder there is no fallback, so the path stays empty with whatever note the
    // runtime variable left.
    if (workFolder.empty()) {
        return claimed;
    }
    const std::string folder = joinPath(workFolder, "runtime");
    // Both choices go through createPrivateFolder, so neither is accepted as a link or another
    // user's folder.
    if (const std::int32_t error = createPrivateFolder(folder); error != 0) {
        addNote(claimed.note, folder + ": cannot be used (" + errorText(error) + ").");
        return claimed;
    }
    claimed.path = folder;
    return claimed;
}

} // namespace lumidex::platform
