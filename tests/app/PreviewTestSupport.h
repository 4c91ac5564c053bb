// What the preview tests share: pictures of an exact size, and stand-ins for the players beside
// the program. Every stand-in writes its arguments, one a line, to "<its path>.arguments" first;
// a playing one then answers the pane's commands as the real players do and writes each command
// it was sent, one a line, to "<its path>.commands".
#pragma once

#include <QImage>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace lumidex::app::testing {

// A JPEG picture (64 by 48) padded after its end to exactly `size` bytes.
std::string testJpeg(std::size_t size);

enum class TestPlayer
{
    Playing,  // reports a 12.5 s file playing, answers commands, plays on until it is ended
    Ending,   // writes its process id to "<its path>.pid", prints a line with "%" and exits by itself
    Silent,   // prints a line without "%" and exits
    Crashing, // ends by a crash before it prints anything
    Missing   // not there at all
};

// Makes the folder `folder` with a playing "Player" and "Player1"; returns it with a trailing
// separator.
std::string writeTestPlayers(const std::string& folder);
// Makes the "Player" of `folder` the stand-in of `kind`.
void useTestPlayer(const std::string& folder, TestPlayer kind);
// Makes "Player" and "Player1" of `folder` the real players of the build.
void useBuiltPlayers(const std::string& folder);
// Whether `picture` holds a pixel that is clearly not grey (a movie's picture, not black).
bool hasColour(const QImage& picture);

// Sets an environment variable for as long as it lives (the players read it when they start).
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_before;
};

// The arguments the player `name` of `folder` was last started with.
std::vector<std::string> readArguments(const std::string& folder, const std::string& name = "Player");
// The commands the player `name` of `folder` was sent so far.
std::vector<std::string> readCommands(const std::string& folder, const std::string& name = "Player");

} // namespace lumidex::app::testing
