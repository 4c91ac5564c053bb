// Recognises the reminder stores among a manifest's paths.
#include "records/CategoryLocations.h"

namespace lumidex {

bool isReminderStorePath(std::string_view relativePath)
{
    constexpr std::string_view folder = "Container_v1/Stores/";
    constexpr std::string_view prefix = "Data-";
    constexpr std::string_view suffix = ".sqlite";
    // Splitting at the last '/' means the name can never hold a '/', and the parent keeps its
    // trailing '/', so it can be compared with the folder directly.
    const std::size_t slash = relativePath.rfind('/');
    const std::string_view name =
        slash == std::string_view::npos ? relativePath : relativePath.substr(slash + 1);
    const std::string_view parent =
        slash == std::string_view::npos ? std::string_view() : relativePath.substr(0, slash + 1);
    // The folder must end the parent and begin either at the start of the path or right after a
    // '/', so "XContainer_v1/Stores/" is refused.
    const bool inStoresFolder = parent.size() >= folder.size() &&
        parent.substr(parent.size() - folder.size()) == folder &&
        (parent.size() == folder.size() || parent[parent.size() - folder.size() - 1] == '/');
    // The strict length test refuses "Data-.sqlite": its 12 characters are exactly the prefix and
    // suffix, leaving an empty name.
    return inStoresFolder && name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) &&
        name.ends_with(suffix);
}

} // namespace lumidex
