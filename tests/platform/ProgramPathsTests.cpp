// Where the program finds its data and helpers (installed or in the build tree) and where it
// keeps its settings, work files and lock, over the XDG variables set, unset, relative or
// unusable.
#include "platform/Folders.h"
#include "platform/ProgramPaths.h"
#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace lumidex::platform {
namespace {

using fixtures::TempFolder;
using fixtures::writeFile;

// Sets an environment variable for one scope (nullptr: unset) and puts the old value back.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const char* value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

unsigned modeOf(const std::string& path)
{
    struct stat status
    { };
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The current folder for one scope: a relative path in a variable would land here.
class ScopedCurrentFolder
{
public:
    explicit ScopedCurrentFolder(const std::string& folder)
        : m_old(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~ScopedCurrentFolder() { std::filesystem::current_path(m_old); }
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    std::filesystem::path m_old;
};

TEST(ProgramPaths, DataAndHelpersFromTheInstallPrefixElseBesideTheExecutable)
{
    TempFolder temp;
    const std::string build = temp / "build/bin/";
    createFolderWithParents(build);
    EXPECT_EQ(dataFolderOf(build), build);
    EXPECT_EQ(helperFolderOf(build), build);

    const std::string installed = temp / "usr/bin/";
    createFolderWithParents(installed);
    createFolderWithParents(temp / "usr/share/lumidex");
    EXPECT_EQ(dataFolderOf(installed), installed) << "a share folder without languages is no install";
    createFolderWithParents(temp / "usr/share/lumidex/Languages");
    createFolderWithParents(temp / "usr/lib/lumidex");
    EXPECT_EQ(dataFolderOf(installed), temp / "usr/share/lumidex/");
    EXPECT_EQ(helperFolderOf(installed), temp / "usr/lib/lumidex/");
    EXPECT_EQ(dataFolderOf(temp / "usr/bin"), temp / "usr/share/lumidex/")
        << "without the trailing separator";
}

TEST(ProgramPaths, XdgVariablesCountOnlyWhenAbsolute)
{
    const ScopedVariable home("HOME", "/home/someone");
    struct Case
    {
        const char* value; // nullptr: unset
        const char* expected;
    };
    for (const Case& c :
         {Case {"/srv/config", "/srv/config"}, Case {nullptr, "/home/someone/.config"},
          Case {"", "/home/someone/.config"}, Case {"relative/config", "/home/someone/.config"},
          Case {"~/config", "/home/someone/.config"}}) {
        const ScopedVariable config("XDG_CONFIG_HOME", c.value);
        EXPECT_EQ(xdgBaseFolder("XDG_CONFIG_HOME", ".config"), c.expected) << (c.value ? c.value : "unset");
    }
    const ScopedVariable data("XDG_DATA_HOME", "relative/is/ignored");
    EXPECT_EQ(applicationDataFolder(), "/home/someone/.local/share");
}

// The work and settings folders over the variable set, unset, empty and relative: the home
// folder's default stands in for all but the first, and nothing is made relative to the current
// folder.
TEST(ProgramPaths, WorkAndSettingsFoldersFallBackToTheHomeDefaults)
{
    TempFolder temp;
    const ScopedVariable home("HOME", (temp / "home").c_str());
    const ScopedCurrentFolder current(temp.path());
    struct Case
    {
        const char* what;
        std::optional<std::string> value;
        std::string workFolder;
        std::string settingsFolder;
    };
    const Case cases[] = {
        {"set", temp / "xdg", temp / "xdg/lumidex", temp / "xdg/lumidex"},
        {"unset", std::nullopt, temp / "home/.cache/lumidex", temp / "home/.config/lumidex"},
        {"empty", std::string(), temp / "home/.cache/lumidex", temp / "home/.config/lumidex"},
        {"relative", std::string("relative"), temp / "home/.cache/lumidex", temp / "home/.config/lumidex"},
    };
    for (const Case& c : cases) {
        const ScopedVariable cache("XDG_CACHE_HOME", c.value ? c.value->c_str() : nullptr);
        const ScopedVariable config("XDG_CONFIG_HOME", c.value ? c.value->c_str() : nullptr);
        const ClaimedFolder work = claimWorkFolder();
        EXPECT_EQ(work.path, c.workFolder) << c.what;
        EXPECT_EQ(modeOf(work.path), 0700u) << c.what;
        EXPECT_EQ(work.note, "") << c.what;
        const ClaimedFolder settings = claimSettingsFolder();
        EXPECT_EQ(settings.path, c.settingsFolder) << c.what;
        EXPECT_TRUE(isWritableFolder(settings.path)) << c.what;
        EXPECT_EQ(settings.note, "") << c.what;
    }
    EXPECT_FALSE(entryExists(temp / "relative")) << "a relative variable made a folder where the program ran";
}

// Run without root's rights, for whom a read-only folder is no obstacle.
TEST(ProgramPaths, AnUnwritableXdgFolderGivesWayToTheHomeDefault)
{
    TempFolder temp;
    ::chmod(temp.path().c_str(), 0755);
    createFolderWithParents(temp / "readonly");
    ::chmod((temp / "readonly").c_str(), 0555);
    createFolderWithParents(temp / "home");
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((temp / "home").c_str(), 65534, 65534), 0);
    }
    // Codes: 0 as expected, 1 the wrong work folder, 2 the wrong settings folder, 3 nothing said.
    const int outcome = fixtures::runUnprivileged([&] {
        ::setenv("HOME", (temp / "home").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (temp / "readonly").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (temp / "readonly").c_str(), 1);
        const ClaimedFolder work = claimWorkFolder();
        const ClaimedFolder settings = claimSettingsFolder();
        if (work.path != temp / "home/.cache/lumidex" || modeOf(work.path) != 0700) {
            return 1;
        }
        if (settings.path != temp / "home/.config/lumidex") {
            return 2;
        }
        const std::string refused = temp / "readonly/lumidex";
        return work.note.find(refused) == std::string::npos ||
                settings.note.find(refused) == std::string::npos
            ? 3
            : 0;
    });
    EXPECT_EQ(outcome, 0);
    EXPECT_FALSE(entryExists(temp / "readonly/lumidex"));
}

TEST(ProgramPaths, WithoutAnyUsableBaseTheWorkFolderIsAFreshTemporaryOneAndSettingsAreNone)
{
    TempFolder temp;
    writeFile(temp / "file", "a file where folders would go");
    const ScopedVariable home("HOME", (temp / "file").c_str());
    const ScopedVariable cache("XDG_CACHE_HOME", (temp / "file/cache").c_str());
    const ScopedVariable config("XDG_CONFIG_HOME", (temp / "file/config").c_str());
    const ScopedVariable tmpdir("TMPDIR", (temp / "tmp/").c_str());
    createFolderWithParents(temp / "tmp");
    const ClaimedFolder work = claimWorkFolder();
    EXPECT_TRUE(work.path.starts_with(temp / "tmp/lumidex-")) << work.path;
    EXPECT_EQ(modeOf(work.path), 0700u);
    EXPECT_NE(work.note.find("for this run"), std::string::npos) << work.note;
    const ClaimedFolder settings = claimSettingsFolder();
    EXPECT_EQ(settings.path, "");
    EXPECT_NE(settings.note.find(temp / "file/config/lumidex"), std::string::npos) << settings.note;
}

// A work folder that is a link, or someone else's, could lead copies of a person's data to places
// others read: a fresh private folder beside it is used, the same one on every later start.
TEST(ProgramPaths, AWorkFolderThatIsALinkIsRefusedForAFreshOne)
{
    TempFolder temp;
    const ScopedVariable cache("XDG_CACHE_HOME", (temp / "cache").c_str());
    createFolderWithParents(temp / "cache");
    createFolderWithParents(temp / "elsewhere");
    ::chmod((temp / "elsewhere").c_str(), 0755);
    std::filesystem::create_symlink(temp / "elsewhere", temp / "cache/lumidex");

    const ClaimedFolder first = claimWorkFolder();
    EXPECT_TRUE(first.path.starts_with(temp / "cache/lumidex-")) << first.path;
    EXPECT_EQ(first.path.size(), (temp / "cache/lumidex-").size() + freshFolderSuffixLength);
    EXPECT_EQ(modeOf(first.path), 0700u);
    EXPECT_NE(first.note.find("is a link or belongs to someone else"), std::string::npos) << first.note;
    EXPECT_EQ(claimWorkFolder().path, first.path) << "taken again, not one more each start";
    EXPECT_EQ(modeOf(temp / "elsewhere"), 0755u) << "the link's target is left as it was";

    // A folder that only looks like a fresh one, open to others, is not taken.
    std::filesystem::remove(first.path);
    createFolderWithParents(temp / "cache/lumidex-Ab12Cd");
    ::chmod((temp / "cache/lumidex-Ab12Cd").c_str(), 0755);
    const ClaimedFolder again = claimWorkFolder();
    EXPECT_NE(again.path, temp / "cache/lumidex-Ab12Cd");
    EXPECT_EQ(modeOf(again.path), 0700u);
}

TEST(ProgramPaths, AWorkFolderOfAnotherUserIsRefusedForAFreshOne)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "handing a folder to another user takes root's rights";
    }
    TempFolder temp;
    const ScopedVariable cache("XDG_CACHE_HOME", (temp / "cache").c_str());
    createFolderWithParents(temp / "cache/lumidex");
    ::chmod((temp / "cache/lumidex").c_str(), 0700);
    ASSERT_EQ(::chown((temp / "cache/lumidex").c_str(), 65534, 65534), 0);
    const ClaimedFolder work = claimWorkFolder();
    EXPECT_TRUE(work.path.starts_with(temp / "cache/lumidex-")) << work.path;
    EXPECT_TRUE(isOwnFolder(work.path));
    EXPECT_NE(work.note.find("belongs to someone else"), std::string::npos) << work.note;
}

TEST(ProgramPaths, AnOpenWorkFolderOfOursIsClosedToOthers)
{
    TempFolder temp;
    const ScopedVariable cache("XDG_CACHE_HOME", (temp / "cache").c_str());
    createFolderWithParents(temp / "cache/lumidex");
    ::chmod((temp / "cache/lumidex").c_str(), 0777);
    const ClaimedFolder work = claimWorkFolder();
    EXPECT_EQ(work.path, temp / "cache/lumidex");
    EXPECT_EQ(work.note, "");
    EXPECT_EQ(modeOf(work.path), 0700u);
}

TEST(ProgramPaths, TheRuntimeFolderIsTheSessionsElseAPrivateOneInTheWorkFolder)
{
    TempFolder temp;
    const std::string work = temp / "work";
    createFolderWithParents(work);
    createFolderWithParents(temp / "runtime");
    {
        const ScopedVariable runtime("XDG_RUNTIME_DIR", (temp / "runtime").c_str());
        const ClaimedFolder claimed = claimRuntimeFolder(work);
        EXPECT_EQ(claimed.path, temp / "runtime/lumidex");
        EXPECT_EQ(modeOf(claimed.path), 0700u);
    }
    struct Case
    {
        const char* what;
        const char* runtime;
        bool toldWhy;
    };
    std::filesystem::remove(temp / "runtime/lumidex");
    createFolderWithParents(temp / "other");
    std::filesystem::create_symlink(temp / "other", temp / "runtime/lumidex");
    const std::string linked = temp / "runtime";
    const std::string missing = temp / "missing";
    for (const Case& c :
         {Case {"unset", nullptr, false}, Case {"missing", missing.c_str(), false},
          Case {"relative", "runtime", false}, Case {"a link in our place", linked.c_str(), true}}) {
        const ScopedVariable runtime("XDG_RUNTIME_DIR", c.runtime);
        const ClaimedFolder claimed = claimRuntimeFolder(work);
        EXPECT_EQ(claimed.path, work + "/runtime") << c.what;
        EXPECT_EQ(modeOf(claimed.path), 0700u) << c.what;
        EXPECT_EQ(!claimed.note.empty(), c.toldWhy) << c.what << ": " << claimed.note;
    }
    EXPECT_FALSE(entryExists(missing)) << "a missing runtime folder is not made";
    const ScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(claimRuntimeFolder("").path, "") << "no work folder, no fallback";
}

} // namespace
} // namespace lumidex::platform
