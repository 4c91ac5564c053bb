// The program itself, run as a process on the offscreen platform: a second start ends at once
// and leaves the first running, damaged settings files are named on stderr and never stop it,
// it keeps its files in its own per-user folders and never beside itself, and a termination
// request ends it through its end sequence.
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Processes.h"
#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <regex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace lumidex::app {
namespace {

using fixtures::builtProgram;
using fixtures::ProcessResult;
using fixtures::runProcess;
using fixtures::TempFolder;
using fixtures::writeFile;

// The socket in the runtime folder ($XDG_RUNTIME_DIR) that a second start connects to.
const std::string socketName = "lumidex/lumidex.socket";

// The names in a folder and below it, with their modes: what a run must leave as it was.
std::map<std::string, unsigned> treeOf(const std::string& folder)
{
    std::map<std::string, unsigned> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        tree[entry.path().string()] = static_cast<unsigned>(entry.symlink_status().permissions());
    }
    return tree;
}

unsigned modeOf(const std::string& path)
{
    struct stat status
    { };
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Waits until `path` exists (the program listens once its window is up); false after 60 s,
// which leaves room for a sanitized build.
bool appears(const std::string& path)
{
    for (int step = 0; step < 6000; ++step) {
        if (platform::pathExists(path)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A program folder of its own: a copy of the program with the settings files a test writes.
struct CopiedProgram
{
    explicit CopiedProgram(const std::string& original = builtProgram("lumidex"))
    {
        platform::createFolderWithParents(folder / "bin/Languages");
        program = folder / "bin/lumidex";
        EXPECT_EQ(platform::copyFile(original, program), 0);
        ::chmod(program.c_str(), 0755);
        platform::createFolderWithParents(folder / "runtime");
        ::chmod((folder / "runtime").c_str(), 0700);
    }

    // The user's folders, all below the test's own folder.
    std::map<std::string, std::string> environment() const
    {
        return {{"XDG_RUNTIME_DIR", folder / "runtime"},
                {"XDG_DATA_HOME", folder / "data"},
                {"XDG_CONFIG_HOME", folder / "config"},
                {"XDG_CACHE_HOME", folder / "cache"}};
    }

    // Runs the program until its window is up, then asks it to end. The socket is looked for in
    // `runtimeFolder`, the runtime folder the program is expected to take.
    ProcessResult runUntilShownThenEnd(const std::map<std::string, std::string>& changes = {},
                                       const std::string& runtimeFolder = {}) const
    {
        std::map<std::string, std::string> variables = environment();
        for (const auto& [name, value] : changes) {
            variables[name] = value;
        }
        const std::string socket =
            (runtimeFolder.empty() ? folder / "runtime/lumidex" : runtimeFolder) + "/lumidex.socket";
        return runProcess(program, {}, variables, [&socket](int process) {
            if (appears(socket)) {
                ::kill(process, SIGTERM);
            } else {
                ::kill(process, SIGKILL);
            }
        });
    }

    TempFolder folder;
    std::string program;
};

TEST(ProgramProcesses, ASecondStartEndsAtOnceAndTheFirstRunsOn)
{
    TempFolder runtimeFolder;
    ::chmod(runtimeFolder.path().c_str(), 0700);
    const std::map<std::string, std::string> environment = {{"XDG_RUNTIME_DIR", runtimeFolder.path()},
                                                            {"XDG_DATA_HOME", runtimeFolder / "data"},
                                                            {"XDG_CONFIG_HOME", runtimeFolder / "config"},
                                                            {"XDG_CACHE_HOME", runtimeFolder / "cache"}};
    ProcessResult second;
    bool firstRanOn = false;
    const ProcessResult first = runProcess(builtProgram("lumidex"), {}, environment, [&](int process) {
        if (!appears(runtimeFolder / socketName)) {
            ::kill(process, SIGKILL);
            return;
        }
        second = runProcess(builtProgram("lumidex"), {}, environment);
        firstRanOn = ::kill(process, 0) == 0;
        ::kill(process, SIGTERM);
    });
    EXPECT_EQ(second.exitStatus, 0) << second.standardError;
    EXPECT_EQ(second.standardError, "");
    EXPECT_TRUE(firstRanOn);
    EXPECT_EQ(first.exitStatus, 0) << first.standardError;
    EXPECT_FALSE(platform::pathExists(runtimeFolder / socketName));
}

TEST(ProgramProcesses, DamagedSettingsFilesAreNamedAndTheProgramStillStarts)
{
    struct Case
    {
        const char* name;
        std::function<void(const CopiedProgram&)> damage;
        const char* said;
    };
    const Case cases[] = {
        {"nothing beside the program", [](const CopiedProgram&) {}, "config.ini: cannot be read"},
        {"a damaged config.ini of the user's",
         [](const CopiedProgram& copy) {
             writeFile(copy.folder / "bin/config.ini", "[DefaultLanguage]\nDefault=English\n");
             writeFile(copy.folder / "bin/Languages/English.ini", "[Messages]\nMSG1209=Lumidex\n");
             writeFile(copy.folder / "config/lumidex/config.ini", std::string("\xFF\xFE[\0D\0e\0", 9));
         },
         "config/lumidex/config.ini: ends in the middle of a character"},
        {"an empty config.ini",
         [](const CopiedProgram& copy) {
             writeFile(copy.folder / "bin/config.ini", "");
             writeFile(copy.folder / "bin/Languages/English.ini", "[Messages]\nMSG1209=Lumidex\n");
         },
         "config.ini: is empty"},
        {"a truncated UTF-16 language file",
         [](const CopiedProgram& copy) {
             writeFile(copy.folder / "bin/config.ini", "[DefaultLanguage]\nDefault=English\n");
             writeFile(copy.folder / "bin/Languages/English.ini",
                       std::string("\xFF\xFE[\0M\0a\0i\0n\0W", 13));
         },
         "English.ini: ends in the middle of a character"},
        {"a language that has no file",
         [](const CopiedProgram& copy) {
             writeFile(copy.folder / "bin/config.ini", "[DefaultLanguage]\nDefault=Klingon\n");
         },
         "Klingon.ini: cannot be read"},
    };
    for (const Case& damaged : cases) {
        CopiedProgram copy;
        damaged.damage(copy);
        const ProcessResult result = copy.runUntilShownThenEnd();
        EXPECT_EQ(result.exitStatus, 0) << damaged.name << "\n" << result.standardError;
        EXPECT_NE(result.standardError.find(damaged.said), std::string::npos) << damaged.name << "\n"
                                                                              << result.standardError;
        // Only the settings are wrong: the skin's layouts say nothing.
        EXPECT_EQ(result.standardError.find("layout xml"), std::string::npos) << result.standardError;
    }
}

TEST(ProgramProcesses, ASpoiledLayoutIsNamedAndTheProgramStillStarts)
{
    CopiedProgram copy(LUMIDEX_DAMAGED_SKIN_PROGRAM);
    writeFile(copy.folder / "bin/config.ini",
              "[DefaultLanguage]\nDefault=English\n[Languages]\nEnglish=English\n");
    writeFile(copy.folder / "bin/Languages/English.ini", "[Messages]\nMSG1209=Lumidex\n");
    const ProcessResult result = copy.runUntilShownThenEnd();
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    for (const char* said :
         {"unknown control class 'FancyGauge'", "NoSuchPicture.png", "include 'xml\\NoSuchPart.xml'"}) {
        EXPECT_NE(result.standardError.find(said), std::string::npos) << said << "\n" << result.standardError;
    }
}

TEST(ProgramProcesses, ATerminationRequestEndsTheProgramThroughItsEndSequence)
{
    CopiedProgram copy;
    writeFile(copy.folder / "bin/config.ini", "[DefaultLanguage]\nDefault=English\n");
    writeFile(copy.folder / "bin/Languages/English.ini", "[Messages]\nMSG1209=Lumidex\n");
    for (const char* name : {"tmp.jpg", "tmp.wav", "tmp.avi"}) {
        writeFile(copy.folder / (std::string("cache/lumidex/") + name), "preview");
    }
    const std::string player = copy.folder / "bin/Player";
    ASSERT_EQ(platform::copyFile("/bin/sleep", player), 0);
    ::chmod(player.c_str(), 0755);
    std::string playerPath = player;
    std::string seconds = "60";
    char* arguments[] = {playerPath.data(), seconds.data(), nullptr};
    pid_t playing = 0;
    ASSERT_EQ(::posix_spawn(&playing, player.c_str(), nullptr, nullptr, arguments, environ), 0);

    const ProcessResult result = copy.runUntilShownThenEnd();
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    int status = 0;
    EXPECT_EQ(::waitpid(playing, &status, 0), playing);
    EXPECT_TRUE(WIFSIGNALED(status));
    for (const char* name : {"tmp.jpg", "tmp.wav", "tmp.avi"}) {
        EXPECT_FALSE(platform::pathExists(copy.folder / (std::string("cache/lumidex/") + name))) << name;
    }
}

// An installed program's folder is read-only: the program runs from it all the same, copies the
// shipped settings into the user's settings folder on its first start and writes nothing beside
// itself. Without a runtime folder, the lock goes into a private folder of the work folder.
TEST(ProgramProcesses, ItKeepsItsFilesInItsOwnFoldersAndNothingBesideItself)
{
    CopiedProgram copy;
    const std::string shipped = "[DefaultLanguage]\nDefault=English\n[Languages]\nEnglish=English\n";
    writeFile(copy.folder / "bin/config.ini", shipped);
    writeFile(copy.folder / "bin/Languages/English.ini", "[Messages]\nMSG1209=Lumidex\n");
    ::chmod((copy.folder / "bin/Languages").c_str(), 0555);
    ::chmod((copy.folder / "bin").c_str(), 0555);
    const std::map<std::string, unsigned> before = treeOf(copy.folder / "bin");

    struct Case
    {
        const char* what;
        std::map<std::string, std::string> changes;
        std::string runtimeFolder;
    };
    const Case cases[] = {
        {"a runtime folder", {}, copy.folder / "runtime/lumidex"},
        {"no runtime folder", {{"XDG_RUNTIME_DIR", ""}}, copy.folder / "cache/lumidex/runtime"},
    };
    for (const Case& run : cases) {
        const ProcessResult result = copy.runUntilShownThenEnd(run.changes, run.runtimeFolder);
        EXPECT_EQ(result.exitStatus, 0) << run.what << "\n" << result.standardError;
        EXPECT_EQ(treeOf(copy.folder / "bin"), before) << run.what;
        EXPECT_EQ(fixtures::readFile(copy.folder / "config/lumidex/config.ini"), shipped) << run.what;
        EXPECT_EQ(modeOf(copy.folder / "cache/lumidex"), 0700u) << run.what;
        EXPECT_EQ(modeOf(run.runtimeFolder), 0700u) << run.what;
    }
    ::chmod((copy.folder / "bin").c_str(), 0755);
    ::chmod((copy.folder / "bin/Languages").c_str(), 0755);
}

TEST(ProgramProcesses, VersionAndHelpAnswerWithoutAWindow)
{
    TempFolder home;
    const std::map<std::string, std::string> environment = {{"HOME", home.path()},
                                                            {"QT_QPA_PLATFORM", "none"}};
    const ProcessResult version = runProcess(builtProgram("lumidex"), {"--version"}, environment);
    EXPECT_EQ(version.exitStatus, 0) << version.standardError;
    EXPECT_TRUE(std::regex_match(version.standardOutput, std::regex("lumidex [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.standardOutput;
    const ProcessResult help = runProcess(builtProgram("lumidex"), {"--help"}, environment);
    EXPECT_EQ(help.exitStatus, 0) << help.standardError;
    for (const char* option : {"usage: lumidex", "--version", "--help"}) {
        EXPECT_NE(help.standardOutput.find(option), std::string::npos) << option;
    }
    // Nothing is made for an answer that needs no folder.
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

} // namespace
} // namespace lumidex::app
