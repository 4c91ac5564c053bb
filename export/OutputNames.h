// The free names of one recover run: every file the run writes goes to the name it wants or,
// when something is there already, to the first of "base(1).ext", "base(2).ext", ... that is
// free, so that nothing the user has is ever replaced. The run keeps one of these and hands it
// to every writer; it remembers per wanted name where the last search ended, so that thousands
// of files of one name cost one try each instead of a search from (1) every time. The names are
// the same as a search from (1) would give, as long as nothing is deleted meanwhile. One thread.
#pragma once

#include "platform/Files.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace lumidex {

class OutputNames
{
public:
    // The highest counter tried; past it a wanted name has no free name left.
    static constexpr int maxCounter = 1000000;

    // Creates a new file for `wanted` with OutputFile::createNew, so that even a file that
    // appears after the name was chosen is never opened: that name is passed over for the next.
    // Returns 0 with `file` open and `path` naming it. Otherwise returns the system's error of
    // creating the file at `path` (the name it tried), or EEXIST when every name is taken.
    std::int32_t createFile(const std::string& wanted, platform::OutputFile& file, std::string& path);

    // The unique path for a file that someone else creates (the data source's copies): the
    // first name for `wanted` at which nothing exists now, empty when every name is taken. The
    // creator must create it exclusively; when it finds the name taken after all, call
    // passOver(wanted) and ask again.
    std::string makeUniquePath(const std::string& wanted);
    // The name that makeUniquePath last gave for `wanted` is taken: the creator found it taken,
    // or wrote it (which saves the next file of that name one try).
    void passOver(const std::string& wanted);

private:
    int nextCounter(const std::string& wanted) const;
    void remember(const std::string& wanted, int counter);

    // Per wanted name the counter to try first (0: the name itself); names that were free at
    // their first try are not kept.
    std::unordered_map<std::string, int> m_next;
};

// `wanted` with "(counter)" before the extension of its last component (from its last dot), or
// `wanted` itself for counter 0.
std::string countedName(const std::string& wanted, int counter);

} // namespace lumidex
