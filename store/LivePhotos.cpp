// Pairing goes by folder and stem only: the phone numbers its captures per folder, so a still
// and a movie that share both were taken together. The library adds its marks by exact path.
#include "store/LivePhotos.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace lumidex {

namespace {

// "CameraRollDomain-Media/DCIM/100APPLE/" + the lower-case stem of the file name.
std::string stillKey(std::string_view domainPath)
{
    const std::size_t slash = domainPath.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    std::string_view name = domainPath.substr(nameStart);
    name = name.substr(0, name.rfind('.'));
    std::string key(domainPath.substr(0, nameStart));
    for (const char character : name) {
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    }
    return key;
}

// Which stills a movie joins, the better first; 0 for a file that is no still.
int stillRank(std::string_view type)
{
    if (type == "heic" || type == "heif") {
        return 2;
    }
    return type == "jpg" ? 1 : 0;
}

} // namespace

void pairLivePhotos(std::vector<MediaFileItem>& items, std::vector<CameraRollFile>& files)
{
    std::unordered_map<std::string, std::size_t> stills;
    for (std::size_t index = 0; index < files.size(); ++index) {
        const int rank = stillRank(files[index].type);
        if (rank == 0) {
            continue;
        }
        const auto [found, added] = stills.emplace(stillKey(files[index].domainPath), index);
        if (!added && stillRank(files[found->second].type) < rank) {
            found->second = index;
        }
    }
    if (stills.empty()) {
        return;
    }
    std::vector<bool> joined(items.size(), false);
    bool anyJoined = false;
    for (std::size_t index = 0; index < files.size(); ++index) {
        if (files[index].type != "mov") {
            continue;
        }
        const auto still = stills.find(stillKey(files[index].domainPath));
        if (still == stills.end() || items[still->second].isLivePhoto()) {
            continue;
        }
        MediaFileItem& photo = items[still->second];
        photo.motionName = items[index].name;
        photo.motionPath = items[index].path;
        photo.motionSize = items[index].size;
        joined[index] = true;
        anyJoined = true;
    }
    if (!anyJoined) {
        return;
    }
    std::size_t kept = 0;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (!joined[index]) {
            if (kept != index) {
                items[kept] = std::move(items[index]);
                files[kept] = std::move(files[index]);
            }
            ++kept;
        }
    }
    items.resize(kept);
    files.resize(kept);
}

void applyPhotoLibrary(std::vector<MediaFileItem>& items, const std::vector<CameraRollFile>& files,
                       std::vector<PhotoAsset>&& library)
{
    if (library.empty() || items.empty()) {
        return;
    }
    std::unordered_map<std::string_view, std::size_t> byPath;
    byPath.reserve(files.size());
    for (std::size_t index = 0; index < files.size(); ++index) {
        byPath.emplace(files[index].domainPath, index);
    }
    std::string domainPath;
    for (PhotoAsset& asset : library) {
        domainPath = "CameraRollDomain-Media/";
        domainPath += asset.directory;
        domainPath += '/';
        domainPath += asset.fileName;
        const auto found = byPath.find(domainPath);
        if (found == byPath.end() || items[found->second].library) {
            continue;
        }
        MediaFileItem& item = items[found->second];
        const bool trashed = asset.trashed;
        item.library = std::make_shared<const PhotoAsset>(std::move(asset));
        if (trashed) {
            item.isDeleted = 1;
            item.deletedSource = DeletedSource::RecentlyDeleted;
        }
    }
}

} // namespace lumidex
