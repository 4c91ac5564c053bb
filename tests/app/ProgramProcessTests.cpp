// The program itself, run as a process on the offscreen platform: a second start ends at once
// and leaves the first running, damaged settings files are named on stderr and never stop it,
// and a termination request ends it through its end sequence.
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Processes.h"
#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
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

const std::string socketName = "Varnholt_iOS_Recovery_2022_For_Windows.socket";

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

    std::map<std::string, std::string> environment() const
    {
        return {{"XDG_RUNTIME_DIR", folder / "runtime"}, {"XDG_DATA_HOME", folder / "data"}};
    }

    // Runs the program until its window is up, then asks it to end.
    ProcessResult runUntilShownThenEnd() const
    {
        return runProcess(program, {}, environment(), [this](int process) {
            if (appears(folder / ("runtime/" + socketName))) {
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
    const std::map<std::string, std::string> environment = {{"XDG_RUNTIME_DIR", runtimeFolder.path()}};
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
        writeFile(copy.folder / (std::string("data/VarnholtiOSRecovery/") + name), "preview");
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
        EXPECT_FALSE(platform::pathExists(copy.folder / (std::string("data/VarnholtiOSRecovery/") + name)))
            << name;
    }
}

} // namespace
} // namespace lumidex::app
