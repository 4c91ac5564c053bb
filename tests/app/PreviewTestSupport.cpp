// The preview tests' pictures and stand-in players.
#include "tests/app/PreviewTestSupport.h"

#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/TempFolder.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace lumidex::app::testing {

namespace {

// Records the arguments, then does what the stand-in does.
std::string playerScript(const std::string& behaviour)
{
    // The generated shell script writes each argument on its own line to "<player>.arguments.part"
    // next to the script ($0 is its path). It then renames the file to "<player>.arguments", so a
    // reader sees either no file or a whole one, never a half-written list. The given behaviour
    // runs after that.
    return "#!/bin/sh\n"
           "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > \"$0.arguments.part\"\n"
           "mv \"$0.arguments.part\" \"$0.arguments\"\n" +
        behaviour;
}

// A player under control: reports its state, then answers each command line until its input
// closes.
const char* const controlledPlayer = "echo 'Paused: no'\n"
                                     "echo 'Time: 0.0 12.5'\n"
                                     "echo 'Started'\n"
                                     "echo 'Playing: 1%'\n"
                                     "while IFS= read -r line; do\n"
                                     "  printf '%s\\n' \"$line\" >> \"$0.commands\"\n"
                                     "  case \"$line\" in\n"
                                     "  'pause yes') echo 'Paused: yes' ;;\n"
                                     "  'pause no') echo 'Paused: no' ;;\n"
                                     "  seek\\ *) echo \"Time: ${line#seek } 12.5\" ;;\n"
                                     "  esac\n"
                                     "done\n";

// A missing file gives an empty list, so reading before the player has ever run returns nothing
// instead of failing. Lines are split on '\n', and a final newline adds no empty line.
std::vector<std::string> linesOf(const std::string& path)
{
    std::vector<std::string> lines;
    if (!std::filesystem::exists(path)) {
        return lines;
    }
    std::istringstream text(fixtures::readFile(path));
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The old file is removed first. If it is a link made by useBuiltPlayers, writing through it would
// overwrite the built program. owner_all makes the script readable, writable and executable by its
// owner only.
void writeProgram(const std::string& path, const std::string& script)
{
    std::filesystem::remove(path);
    fixtures::writeFile(path, script);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

} // namespace

// Saves a 64 by 48 picture of one colour as JPEG. The first resize pads with zero bytes up to
// `size`, and the second cuts the data when the JPEG was already longer. If the JPEG were 700
// bytes, testJpeg(8000) would append 7300 zero bytes; with a size below 700 the JPEG itself is
// truncated.
std::string testJpeg(std::size_t size)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(0x3A, 0x7B, 0xD5));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    std::string jpeg(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    jpeg.resize(std::max(size, jpeg.size()), '\0');
    jpeg.resize(size);
    return jpeg;
}

// "Player" gets its commands file removed by useTestPlayer. "Player1" has its commands file
// removed here before the same playing script is written, so readCommands sees only commands from
// this run.
std::string writeTestPlayers(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    useTestPlayer(folder, TestPlayer::Playing);
    std::filesystem::remove(folder + "/Player1.commands");
    writeProgram(folder + "/Player1", playerScript(controlledPlayer));
    return folder + "/";
}

// Each kind first removes "<path>.commands", so commands from a player used earlier are not read
// back.
void useTestPlayer(const std::string& folder, TestPlayer kind)
{
    const std::string path = folder + "/Player";
    std::filesystem::remove(path + ".commands");
    switch (kind) {
    case TestPlayer::Playing:
        writeProgram(path, playerScript(controlledPlayer));
        break;
    case TestPlayer::Ending:
        // The pid file is removed before the new script is written, so a test waiting for it sees
        // the new process's id. The script writes it through a ".part" file and a rename.
        std::filesystem::remove(path + ".pid");
        writeProgram(path,
                     playerScript("echo $$ > \"$0.pid.part\"\nmv \"$0.pid.part\" \"$0.pid\"\n"
                                  "echo 'Playing: 100%'\nexit 0\n"));
        break;
    case TestPlayer::Silent:
        writeProgram(path, playerScript("echo 'Cannot open the file'\nexit 1\n"));
        break;
    case TestPlayer::Crashing:
        // The script's argument lines are still written first, because playerScript puts them
        // before the behaviour.
        writeProgram(path, playerScript("kill -SEGV $$\n"));
        break;
    case TestPlayer::Missing:
        // Only the program is removed, and an ".arguments" file from an earlier start stays in
        // place.
        std::filesystem::remove(path);
        break;
    }
}

// create_symlink fails if the path already exists, so any earlier script or link is removed first.
void useBuiltPlayers(const std::string& folder)
{
    for (const char* name : {"Player", "Player1"}) {
        const std::string path = folder + "/" + name;
        std::filesystem::remove(path);
        std::filesystem::create_symlink(fixtures::builtProgram(name), path);
    }
}

// Checks every third pixel in both directions. A pixel counts when its strongest and weakest
// channels differ by more than 60; black, white and greys have equal channels, so they never
// count. testJpeg's colour (58, 123, 213) differs by 155 and would count. An empty picture returns
// false.
bool hasColour(const QImage& picture)
{
    constexpr int clearly = 60;
    for (int y = 0; y < picture.height(); y += 3) {
        for (int x = 0; x < picture.width(); x += 3) {
            const QColor colour = picture.pixelColor(x, y);
            if (std::max({colour.red(), colour.green(), colour.blue()}) -
                    std::min({colour.red(), colour.green(), colour.blue()}) >
                clearly) {
                return true;
            }
        }
    }
    return false;
}

// The earlier value is kept only when the variable was set, even if set to an empty string, and is
// then overwritten.
ScopedEnvironment::ScopedEnvironment(const char* name, const char* value)
    : m_name(name)
{
    if (const char* before = std::getenv(name)) {
        m_before = before;
    }
    setenv(name, value, 1);
}

// Puts back the value found by the constructor, or removes the variable if it had none.
ScopedEnvironment::~ScopedEnvironment()
{
    if (m_before) {
        setenv(m_name.c_str(), m_before->c_str(), 1);
    } else {
        unsetenv(m_name.c_str());
    }
}

// Reads the lines written by playerScript for the last start of that player.
std::vector<std::string> readArguments(const std::string& folder, const std::string& name)
{
    return linesOf(folder + "/" + name + ".arguments");
}

// Reads the lines the playing script appended, one per command received.
std::vector<std::string> readCommands(const std::string& folder, const std::string& name)
{
    return linesOf(folder + "/" + name + ".commands");
}

} // namespace lumidex::app::testing
