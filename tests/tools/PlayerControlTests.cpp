// The video player as the preview pane drives it: commands on its input, its pictures in the
// frame buffer handed over by descriptor, its state on its output.
#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/TempFolder.h"
#include "tests/tools/PlayerMedia.h"
#include "tools/player/ControlChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace lumidex::player {
namespace {

struct CommandCase
{
    const char* line;
    std::optional<ControlCommand::Kind> kind; // none: refused
    int width = 0;
    int height = 0;
};

TEST(ControlChannel, readsTheFrameCommandsAndRefusesSizesNoScreenHas)
{
    const CommandCase cases[] = {
        {"size 640 360", ControlCommand::Kind::Size, 640, 360},
        {"size 8192 8192", ControlCommand::Kind::Size, 8192, 8192},
        {"shown", ControlCommand::Kind::Shown},
        {"pause yes", ControlCommand::Kind::Pause},
        {"size 0 360", std::nullopt},
        {"size 8193 10", std::nullopt},
        {"size -4 10", std::nullopt},
        {"size 640", std::nullopt},
        {"size 640 360 1", std::nullopt},
        {"size 6x0 360", std::nullopt},
        {"size 99999999999 1", std::nullopt},
        {"shown now", std::nullopt},
    };
    for (const CommandCase& command : cases) {
        const std::optional<ControlCommand> read = parseControlCommand(command.line);
        ASSERT_EQ(read.has_value(), command.kind.has_value()) << command.line;
        if (read) {
            EXPECT_EQ(read->kind, *command.kind) << command.line;
            EXPECT_EQ(read->width, command.width) << command.line;
            EXPECT_EQ(read->height, command.height) << command.line;
        }
    }
}

// The player as the pane starts it: a sealed memory file as its frame buffer, pipes for its
// input and output.
class DrivenPlayer
{
public:
    DrivenPlayer(const std::string& file, std::size_t capacity)
    {
        m_frames = memfd_create("frames", MFD_ALLOW_SEALING);
        if (m_frames < 0 || ftruncate(m_frames, static_cast<off_t>(capacity)) != 0) {
            throw std::runtime_error("no memory file");
        }
        m_capacity = capacity;
        m_pixels =
            static_cast<const unsigned char*>(mmap(nullptr, capacity, PROT_READ, MAP_SHARED, m_frames, 0));
        int input[2];
        int output[2];
        if (pipe(input) != 0 || pipe(output) != 0) {
            throw std::runtime_error("no pipes");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, input[1]);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        const std::string program = fixtures::builtProgram("Player");
        const std::string descriptor = std::to_string(m_frames);
        std::vector<char*> arguments = {
            const_cast<char*>(program.c_str()), const_cast<char*>("-control"),
            const_cast<char*>("-frames"),       const_cast<char*>(descriptor.c_str()),
            const_cast<char*>(file.c_str()),    nullptr};
        setenv("LUMIDEX_PLAYER_NULL_OUTPUT", "1", 1);
        const int spawned =
            posix_spawn(&m_process, program.c_str(), &actions, nullptr, arguments.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        m_input = input[1];
        m_output = output[0];
        if (spawned != 0) {
            throw std::runtime_error("the player does not start");
        }
    }
    ~DrivenPlayer()
    {
        if (m_input >= 0) {
            close(m_input);
        }
        if (m_process > 0) {
            kill(m_process, SIGKILL);
            waitpid(m_process, nullptr, 0);
        }
        close(m_output);
        munmap(const_cast<unsigned char*>(m_pixels), m_capacity);
        close(m_frames);
    }

    void send(const std::string& line) const
    {
        const std::string text = line + "\n";
        ASSERT_EQ(write(m_input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // The next line of the player within 20 s; empty when none comes.
    std::string nextLine()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (const std::size_t end = m_pending.find('\n'); end != std::string::npos) {
                std::string line = m_pending.substr(0, end);
                m_pending.erase(0, end + 1);
                return line;
            }
            pollfd wanted {m_output, POLLIN, 0};
            if (poll(&wanted, 1, 100) > 0) {
                char buffer[256];
                const ssize_t count = read(m_output, buffer, sizeof buffer);
                if (count <= 0) {
                    return {};
                }
                m_pending.append(buffer, static_cast<std::size_t>(count));
            }
        }
        return {};
    }

    // Reads lines until one starts with `prefix` (answering each picture), or none comes.
    std::string lineStartingWith(const std::string& prefix)
    {
        for (std::string line = nextLine(); !line.empty(); line = nextLine()) {
            if (line.rfind(prefix, 0) == 0) {
                return line;
            }
            if (line.rfind("Frame: ", 0) == 0) {
                send("shown");
            }
        }
        return {};
    }

    // Closes its input: the player ends. Its exit status.
    int endByClosingInput()
    {
        close(m_input);
        m_input = -1;
        int status = 0;
        waitpid(m_process, &status, 0);
        m_process = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    const unsigned char* pixels() const { return m_pixels; }

private:
    int m_frames = -1;
    std::size_t m_capacity = 0;
    const unsigned char* m_pixels = nullptr;
    pid_t m_process = 0;
    int m_input = -1;
    int m_output = -1;
    std::string m_pending;
};

class DrivenVideoPlayer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new fixtures::TempFolder;
        fixtures::writePlayerMedia(s_folder->path(), 2);
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }
    static std::string movie() { return *s_folder / "IMG_0001.MOV"; }

    static fixtures::TempFolder* s_folder;
};

fixtures::TempFolder* DrivenVideoPlayer::s_folder = nullptr;

TEST_F(DrivenVideoPlayer, drawsPicturesOfTheAskedSizeAndFollowsItsControls)
{
    DrivenPlayer player(movie(), 320 * 240 * 4);
    player.send("size 160 90");
    bool coloured = false;
    for (int picture = 0; picture < 10 && !coloured; ++picture) {
        ASSERT_EQ(player.lineStartingWith("Frame: "), "Frame: 160 90");
        coloured = std::any_of(player.pixels(), player.pixels() + 160 * 90 * 4,
                               [](unsigned char byte) { return byte > 60; });
        player.send("shown");
    }
    EXPECT_TRUE(coloured) << "the movie's picture, not only black";

    // A size beyond the buffer keeps its shape and fits.
    player.send("size 1280 720");
    const std::string larger = player.lineStartingWith("Frame: ");
    int width = 0;
    int height = 0;
    ASSERT_EQ(std::sscanf(larger.c_str(), "Frame: %d %d", &width, &height), 2) << larger;
    EXPECT_LE(width * height * 4, 320 * 240 * 4);
    EXPECT_NEAR(static_cast<double>(width) / height, 16.0 / 9.0, 0.05);
    player.send("shown");

    player.send("pause yes");
    EXPECT_EQ(player.lineStartingWith("Paused: yes"), "Paused: yes");
    EXPECT_EQ(player.endByClosingInput(), 0);
}

// Paused right after its first picture: it stays, paused, instead of ending by itself (the
// library once quit before it had been handed the file, in about one start in three).
TEST_F(DrivenVideoPlayer, aPauseAtTheFirstPictureLeavesItPaused)
{
    for (int start = 0; start < 8; ++start) {
        DrivenPlayer player(movie(), 64 * 64 * 4);
        player.send("size 64 36");
        ASSERT_FALSE(player.lineStartingWith("Frame: ").empty()) << "start " << start;
        player.send("pause yes");
        player.send("shown");
        ASSERT_EQ(player.lineStartingWith("Paused: yes"), "Paused: yes") << "start " << start;
        EXPECT_EQ(player.endByClosingInput(), 0);
    }
}

// A descriptor that is not open (or no memory file) is refused before anything is played.
TEST_F(DrivenVideoPlayer, refusesADescriptorThatIsNoFrameBuffer)
{
    const fixtures::ProcessResult result =
        fixtures::runProcess(fixtures::builtProgram("Player"), {"-control", "-frames", "57", movie()},
                             {{"LUMIDEX_PLAYER_NULL_OUTPUT", "1"}});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "Error: the frame buffer handed over is not usable\n");
}

} // namespace
} // namespace lumidex::player
