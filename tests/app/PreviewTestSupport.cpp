// The preview tests' pictures and stand-in players.
#include "tests/app/PreviewTestSupport.h"

#include "tests/fixtures/TempFolder.h"

#include <QBuffer>
#include <QImage>

#include <filesystem>
#include <sstream>

namespace lumidex::app::testing {

namespace {

// Records the arguments, then does what the stand-in does.
std::string playerScript(const std::string& behaviour)
{
    return "#!/bin/sh\n"
           "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > \"$0.arguments.part\"\n"
           "mv \"$0.arguments.part\" \"$0.arguments\"\n" +
        behaviour;
}

void writeProgram(const std::string& path, const std::string& script)
{
    std::filesystem::remove(path);
    fixtures::writeFile(path, script);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

} // namespace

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

std::string writeTestPlayers(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    useTestPlayer(folder, TestPlayer::Playing);
    writeProgram(folder + "/Player1", playerScript("exec sleep 60\n"));
    return folder + "/";
}

void useTestPlayer(const std::string& folder, TestPlayer kind)
{
    const std::string path = folder + "/Player";
    switch (kind) {
    case TestPlayer::Playing:
        writeProgram(path, playerScript("echo 'A: 00:00:00 / 00:00:03 (0%)'\nexec sleep 60\n"));
        break;
    case TestPlayer::Silent:
        writeProgram(path, playerScript("echo 'Cannot open the file'\nexit 1\n"));
        break;
    case TestPlayer::Crashing:
        writeProgram(path, playerScript("kill -SEGV $$\n"));
        break;
    case TestPlayer::Missing:
        std::filesystem::remove(path);
        break;
    }
}

std::vector<std::string> readArguments(const std::string& folder, const std::string& name)
{
    const std::string path = folder + "/" + name + ".arguments";
    std::vector<std::string> arguments;
    if (!std::filesystem::exists(path)) {
        return arguments;
    }
    std::istringstream lines(fixtures::readFile(path));
    for (std::string line; std::getline(lines, line);) {
        arguments.push_back(line);
    }
    return arguments;
}

} // namespace lumidex::app::testing
