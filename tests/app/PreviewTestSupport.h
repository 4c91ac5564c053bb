// What the preview tests share: pictures of an exact size, and stand-ins for the players beside
// the program. Every stand-in writes its arguments, one a line, to "<its path>.arguments" first.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lumidex::app::testing {

// A JPEG picture (64 by 48) padded after its end to exactly `size` bytes.
std::string testJpeg(std::size_t size);

enum class TestPlayer
{
    Playing,  // prints a line with "%" and plays on until it is ended
    Silent,   // prints a line without "%" and exits
    Crashing, // ends by a crash before it prints anything
    Missing   // not there at all
};

// Makes the folder `folder` with a playing "Player" and a "Player1" that plays on; returns it
// with a trailing separator.
std::string writeTestPlayers(const std::string& folder);
// Makes the "Player" of `folder` the stand-in of `kind`.
void useTestPlayer(const std::string& folder, TestPlayer kind);
// The arguments the player `name` of `folder` was last started with.
std::vector<std::string> readArguments(const std::string& folder, const std::string& name = "Player");

} // namespace lumidex::app::testing
