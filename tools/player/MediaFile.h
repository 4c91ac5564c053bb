// The checks a player makes on its file before handing it to the library.
#pragma once

#include <string>

namespace lumidex::player {

// Returns an empty text when `path` names a regular, non-empty file that can be read, otherwise
// why it cannot be played ("no such file", "the file is empty", ...).
std::string mediaFileProblem(const std::string& path);

// The file's name without its folders, for the window's title and the error lines.
std::string fileNameOf(const std::string& path);

// `path` made absolute, so that the library never reads it as a URL or a protocol prefix
// ("http://", "av://", "ytdl://").
std::string absoluteMediaPath(const std::string& path);

} // namespace lumidex::player
