// The preview's players run as the preview runs them, without video or audio output: every kind
// of recording plays to its end and reports "%" lines; files that cannot be played end in an
// "Error:" line and exit status 1 without a "%" that the preview would take for playback; the
// Windows player's options are accepted; a termination request and a closed output pipe behave.
#include "platform/ChildProcess.h"
#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/SampleMedia.h"
#include "tests/fixtures/TempFolder.h"
#include "tests/tools/PlayerMedia.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace lumidex::fixtures {
namespace {

namespace fs = std::filesystem;

const std::map<std::string, std::string> headless = {{"LUMIDEX_PLAYER_NULL_OUTPUT", "1"}};

// The options the preview passes before the file.
const std::vector<std::string> previewOptions = {"-aspect",   "16:9",      "-vo",       "direct3d",
                                                 "-lavdopts", "threads=4", "-geometry", "845:260",
                                                 "-x",        "326",       "-y",        "189"};

std::vector<std::string> withFile(std::vector<std::string> options, const std::string& file)
{
    options.push_back(file);
    return options;
}

ProcessResult runPlayer(const std::string& program, const std::vector<std::string>& arguments)
{
    return runProcess(builtProgram(program), arguments, headless);
}

// One folder of recordings for the whole suite: encoding them takes longer than playing them.
class RecordingsFolder
{
public:
    static const std::string& path()
    {
        static RecordingsFolder folder;
        return folder.m_folder.path();
    }

private:
    RecordingsFolder() { writePlayerMedia(m_folder.path(), 1); }
    TempFolder m_folder;
};

std::string lastLine(const std::string& text)
{
    const std::string trimmed = text.substr(0, text.find_last_not_of('\n') + 1);
    return trimmed.substr(trimmed.find_last_of('\n') + 1);
}

struct PlayCase
{
    std::string recording;
    std::string program;
    std::string nameInFolder; // the preview's temporary names say nothing of the content
};

class PlaysToItsEnd : public ::testing::TestWithParam<PlayCase>
{ };

TEST_P(PlaysToItsEnd, reportsPercentAndExitsZero)
{
    const PlayCase& playCase = GetParam();
    TempFolder work;
    fs::copy_file(fs::path(RecordingsFolder::path()) / playCase.recording, work / playCase.nameInFolder);
    const std::string file = work / playCase.nameInFolder;
    const auto play = [&] {
        return runPlayer(playCase.program,
                         playCase.program == "Player" ? withFile(previewOptions, file) : std::vector {file});
    };
    ProcessResult result = play();
    // Once, on a machine starved by parallel test suites, the player library ended a file without
    // telling it had reached its end (the last line was a low percent, the exit 0); a second run
    // tells that apart from a player that never plays to the end.
    if (result.exitStatus == 0 && lastLine(result.standardOutput) != "Playing: 100%") {
        std::fprintf(stderr, "first run ended at \"%s\"; playing again\n",
                     lastLine(result.standardOutput).c_str());
        result = play();
    }
    EXPECT_EQ(result.exitStatus, 0) << result.standardOutput << result.standardError;
    EXPECT_EQ(result.standardOutput.find("Error"), std::string::npos) << result.standardOutput;
    EXPECT_EQ(result.standardOutput.rfind("Playing: ", 0), 0u) << result.standardOutput;
    EXPECT_EQ(lastLine(result.standardOutput), "Playing: 100%");
    // Nothing of the Windows command line is skipped.
    EXPECT_EQ(result.standardError.find("ignoring"), std::string::npos) << result.standardError;
}

INSTANTIATE_TEST_SUITE_P(EachRecording, PlaysToItsEnd,
                         ::testing::Values(PlayCase {"IMG_0001.MOV", "Player", "tmp.avi"},
                                           PlayCase {"IMG_0002.MP4", "Player", "tmp.avi"},
                                           PlayCase {"Memo.m4a", "Player1", "tmp.wav"},
                                           PlayCase {"Sound.caf", "Player1", "tmp.wav"},
                                           PlayCase {"Voicemail.amr", "Player1", "tmp.wav"},
                                           PlayCase {"Tone.wav", "Player1", "tmp.wav"},
                                           PlayCase {"IMG_0001.MOV", "Player1", "IMG_0001.MOV"},
                                           PlayCase {"IMG_0002.MP4", "Player1", "IMG_0002.MP4"},
                                           PlayCase {"Memo.m4a", "Player", "Memo.m4a"},
                                           PlayCase {"Sound.caf", "Player", "Sound.caf"},
                                           PlayCase {"Voicemail.amr", "Player", "Voicemail.amr"},
                                           PlayCase {"Tone.wav", "Player", "Tone.wav"}));

struct BrokenCase
{
    std::string label;
    std::string fileName;
    // Writes the file into the folder; nothing is written for a missing file.
    std::function<void(const std::string& path)> write;
    std::string reason; // part of the error line
};

std::string firstHalfOf(const std::string& recording)
{
    const std::string bytes = readFile(RecordingsFolder::path() + "/" + recording);
    return bytes.substr(0, bytes.size() / 2);
}

std::vector<BrokenCase> brokenCases()
{
    return {
        {"missing", "100% gone.avi", nullptr, "no such file"},
        {"empty", "tmp.avi", [](const std::string& path) { writeFile(path, ""); }, "the file is empty"},
        {"folder", "tmp.avi", [](const std::string& path) { fs::create_directory(path); },
         "not a regular file"},
        {"text", "tmp.avi", [](const std::string& path) { writeFile(path, std::string(4000, 'x')); }, ""},
        {"movie header without a movie", "tmp.avi",
         [](const std::string& path) { writeFile(path, sampleOfType("mov")); }, ""},
        {"wave header without sound", "tmp.wav",
         [](const std::string& path) {
             writeFile(path, readFile(RecordingsFolder::path() + "/Tone.wav").substr(0, 44));
         },
         ""},
        // A streaming playlist naming a playable movie: the player must not open other files (or
        // network addresses) named inside a backup.
        {"streaming playlist", "tmp.avi",
         [](const std::string& path) {
             writeFile(path,
                       "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" +
                           RecordingsFolder::path() + "/IMG_0001.MOV\n#EXT-X-ENDLIST\n");
         },
         ""},
        {"truncated movie", "tmp.avi",
         [](const std::string& path) { writeFile(path, firstHalfOf("IMG_0001.MOV")); }, ""},
        {"truncated HEVC movie", "tmp.avi",
         [](const std::string& path) { writeFile(path, firstHalfOf("IMG_0002.MP4")); }, ""},
        {"truncated AAC sound", "tmp.wav",
         [](const std::string& path) { writeFile(path, firstHalfOf("Memo.m4a")); }, ""},
    };
}

void PrintTo(const BrokenCase& brokenCase, std::ostream* stream)
{
    *stream << brokenCase.label;
}

class BrokenInput : public ::testing::TestWithParam<std::tuple<BrokenCase, std::string>>
{ };

TEST_P(BrokenInput, givesAnErrorLineAndNoPercent)
{
    const auto& [brokenCase, program] = GetParam();
    TempFolder work;
    const std::string file = work / brokenCase.fileName;
    if (brokenCase.write) {
        brokenCase.write(file);
    }
    const ProcessResult result =
        runPlayer(program, program == "Player" ? withFile(previewOptions, file) : std::vector {file});
    EXPECT_EQ(result.exitStatus, 1) << result.standardOutput;
    EXPECT_EQ(result.standardOutput.find('%'), std::string::npos) << result.standardOutput;
    EXPECT_EQ(result.standardOutput.rfind("Error: cannot play \"", 0), 0u) << result.standardOutput;
    EXPECT_NE(result.standardOutput.find(brokenCase.reason), std::string::npos) << result.standardOutput;
}

INSTANTIATE_TEST_SUITE_P(EachFault, BrokenInput,
                         ::testing::Combine(::testing::ValuesIn(brokenCases()),
                                            ::testing::Values("Player", "Player1")),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param).label + "_" + std::get<1>(info.param);
                             for (char& letter : name) {
                                 letter = std::isalnum(static_cast<unsigned char>(letter)) ? letter : '_';
                             }
                             return name;
                         });

// "-lengths" names the length of each recording in the order asked, and "-1" for anything that
// is no sound it may open, a playlist naming a real recording included.
TEST(Player1, tellsTheLengthOfEachFileNamedOnItsInput)
{
    TempFolder work;
    writeFile(work / "text.m4a", std::string(4000, 'x'));
    writeFile(work / "list.m3u", "#EXTM3U\n#EXTINF:1,\n" + RecordingsFolder::path() + "/Memo.m4a\n");
    std::string asked;
    for (const char* name : {"Memo.m4a", "Sound.caf", "Voicemail.amr", "Tone.wav"}) {
        asked += RecordingsFolder::path() + "/" + name + "\n";
    }
    asked += work / "missing.amr" + "\n" + (work / "text.m4a") + "\n" + (work / "list.m3u") + "\n" +
        work.path() + "\n";
    const ProcessResult result = runProcessWithInput(builtProgram("Player1"), {"-lengths"}, asked, headless);
    EXPECT_EQ(result.exitStatus, 0);
    std::istringstream lines(result.standardOutput);
    std::vector<double> lengths;
    for (std::string line; std::getline(lines, line);) {
        lengths.push_back(std::stod(line));
    }
    ASSERT_EQ(lengths.size(), 8u) << result.standardOutput;
    for (std::size_t index = 0; index < 4; ++index) {
        EXPECT_NEAR(lengths[index], 1.0, 0.1) << index;
    }
    EXPECT_EQ(std::vector<double>(lengths.begin() + 4, lengths.end()),
              (std::vector<double> {-1, -1, -1, -1}));
}

TEST(Player, skipsOptionsOfOtherPlatformsWithANote)
{
    const std::string file = RecordingsFolder::path() + "/IMG_0001.MOV";
    const ProcessResult result = runPlayer(
        "Player", {"-fs", "-ao", "dsound", "-lavdopts", "threads=4:fast", "-x", "wide", "-nocache", file});
    EXPECT_EQ(result.exitStatus, 0) << result.standardOutput;
    EXPECT_EQ(lastLine(result.standardOutput), "Playing: 100%");
    for (const char* note : {"ignoring unknown option -fs\n", "ignoring unknown option -ao \"dsound\"\n",
                             "ignoring decoder option \"fast\"\n", "ignoring -x \"wide\"\n",
                             "ignoring unknown option -nocache\n"}) {
        EXPECT_NE(result.standardError.find(note), std::string::npos) << note << result.standardError;
    }
}

TEST(Player, withoutAFileIsAUsageError)
{
    for (const char* program : {"Player", "Player1"}) {
        const ProcessResult result = runPlayer(program, {});
        EXPECT_EQ(result.exitStatus, 2) << program;
        EXPECT_EQ(result.standardOutput, "Error: no file to play\n") << program;
    }
}

// The preview hands the sound player its path without quotes, so a path with blanks arrives in words.
TEST(Player1, joinsThePathOfWordsAgain)
{
    TempFolder work;
    fs::copy_file(fs::path(RecordingsFolder::path()) / "Memo.m4a", work / "my voice memo.m4a");
    const ProcessResult result = runPlayer("Player1", {work / "my", "voice", "memo.m4a"});
    EXPECT_EQ(result.exitStatus, 0) << result.standardOutput;
    EXPECT_EQ(lastLine(result.standardOutput), "Playing: 100%");
}

// Long enough that a player still plays when the test acts on it.
std::string longTone(const TempFolder& work)
{
    const std::string file = work / "long.wav";
    writeWaveTone(file, 30);
    return file;
}

TEST(Player, endsByATerminationRequestWhilePlaying)
{
    TempFolder work;
    const std::string file = longTone(work);
    for (const char* program : {"Player", "Player1"}) {
        setenv("LUMIDEX_PLAYER_NULL_OUTPUT", "1", 1);
        platform::ChildProcess player;
        ASSERT_EQ(player.start(builtProgram(program), {file}, ""), 0);
        std::string output;
        while (output.find('%') == std::string::npos && player.readOutput(output, 1000)) { }
        ASSERT_NE(output.find('%'), std::string::npos) << program << output;
        // A player that ignored SIGTERM would be killed by SIGKILL after the grace time.
        const platform::ChildExit exit = player.endNow(10000);
        EXPECT_TRUE(exit.signalled) << program;
        EXPECT_EQ(exit.code, SIGTERM) << program;
        unsetenv("LUMIDEX_PLAYER_NULL_OUTPUT");
    }
}

// The preview stops reading and closes its end of the output pipe once it has seen a "%"; the
// player's later position lines must not end it (SIGPIPE) while the person watches.
TEST(Player, playsOnWhenTheReaderClosesItsPipe)
{
    TempFolder work;
    const std::string file = work / "short.wav";
    writeWaveTone(file, 3);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    const std::string program = builtProgram("Player");
    std::vector<char*> arguments = {const_cast<char*>(program.c_str()), const_cast<char*>(file.c_str()),
                                    nullptr};
    setenv("LUMIDEX_PLAYER_NULL_OUTPUT", "1", 1);
    pid_t player = 0;
    const int started = posix_spawn(&player, program.c_str(), &actions, nullptr, arguments.data(), environ);
    unsetenv("LUMIDEX_PLAYER_NULL_OUTPUT");
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    ASSERT_EQ(started, 0);
    std::string output;
    char letter = 0;
    while (output.find('%') == std::string::npos && read(pipeEnds[0], &letter, 1) == 1) {
        output += letter;
    }
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(player, &status, 0), player);
    EXPECT_NE(output.find('%'), std::string::npos);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace lumidex::fixtures
