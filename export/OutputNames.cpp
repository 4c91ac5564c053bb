// Free names by trying them: createNew for the files the run creates itself, lstat for the
// names it hands to the data source's copies.
#include "export/OutputNames.h"

#include "platform/Folders.h"
#include "platform/Paths.h"

#include <cerrno>

namespace lumidex {

std::string countedName(const std::string& wanted, int counter)
{
    if (counter == 0) {
        return wanted;
    }
    const std::size_t separator = wanted.rfind(platform::pathSeparator);
    const std::size_t componentStart = separator == std::string::npos ? 0 : separator + 1;
    std::size_t dot = wanted.rfind('.');
    if (dot == std::string::npos || dot < componentStart) {
        dot = wanted.size();
    }
    std::string name = wanted.substr(0, dot);
    name.append("(").append(std::to_string(counter)).append(")").append(wanted, dot);
    return name;
}

int OutputNames::nextCounter(const std::string& wanted) const
{
    const auto found = m_next.find(wanted);
    return found == m_next.end() ? 0 : found->second;
}

void OutputNames::remember(const std::string& wanted, int counter)
{
    if (counter > 0) {
        m_next[wanted] = counter;
    }
}

std::int32_t OutputNames::createFile(const std::string& wanted, platform::OutputFile& file, std::string& path)
{
    for (int counter = nextCounter(wanted); counter <= maxCounter; ++counter) {
        path = countedName(wanted, counter);
        const std::int32_t error = file.createNew(path);
        if (error == 0) {
            // A name taken at its first try is not kept: the next file of that name pays one
            // more try and is remembered then.
            remember(wanted, counter == 0 ? 0 : counter + 1);
            return 0;
        }
        if (error != EEXIST) {
            remember(wanted, counter);
            return error;
        }
    }
    path = countedName(wanted, maxCounter);
    remember(wanted, maxCounter + 1);
    return EEXIST;
}

std::string OutputNames::makeUniquePath(const std::string& wanted)
{
    for (int counter = nextCounter(wanted); counter <= maxCounter; ++counter) {
        std::string candidate = countedName(wanted, counter);
        if (!platform::entryExists(candidate)) {
            // Kept at this counter, not past it: a copy that fails before creating the file
            // leaves the name free for the next one, as a fresh search would find it.
            remember(wanted, counter);
            return candidate;
        }
    }
    remember(wanted, maxCounter + 1);
    return {};
}

void OutputNames::passOver(const std::string& wanted)
{
    remember(wanted, nextCounter(wanted) + 1);
}

} // namespace lumidex
