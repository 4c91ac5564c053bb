// Each walk tests an entry's domain-and-path text, then the stored file's type, and reports
// after every entry so that a scan can be paused or stopped anywhere in a long manifest.
#include "store/MediaWalks.h"

#include "platform/Text.h"
#include "store/DocumentType.h"
#include "store/FileType.h"
#include "store/LivePhotos.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace lumidex {

namespace {

// The text after the last "/" of an entry, as valid UTF-8.
std::string displayNameOf(std::string_view domainPath)
{
    const std::size_t slash = domainPath.rfind('/');
    return platform::toValidUtf8(slash == std::string_view::npos ? domainPath : domainPath.substr(slash + 1));
}

// "IMG_4711.jpeg" recognised as jpg becomes "IMG_4711.JPG"; "photo" as png "photo.PNG".
std::string withTypeExtension(const std::string& name, std::string_view type)
{
    std::string renamed = name.substr(0, name.rfind('.'));
    renamed += '.';
    for (const char character : type) {
        renamed += static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    }
    return renamed;
}

bool lessIgnoringCase(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char left, char right) {
        return std::tolower(static_cast<unsigned char>(left)) <
            std::tolower(static_cast<unsigned char>(right));
    });
}

template <typename Item>
void sortByName(std::vector<Item>& items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return lessIgnoringCase(a.name, b.name); });
}

// A manifest entry whose stored file was recognised, with the size of the file that was read.
struct TypedFile
{
    std::string path;
    std::string_view type;
    std::uint64_t size = 0;
};

// A stored file that no media rule recognised: its size and the bytes that were read of it.
struct UntypedFile
{
    std::uint64_t size = 0;
    FileStart start;
};

std::optional<TypedFile> typedStoredFile(const ManifestEntry& entry, ReachablePaths& paths, MediaRules rules,
                                         UntypedFile* untyped = nullptr)
{
    TypedFile file {paths.pathOf(entry.fileId), {}, 0};
    if (file.path.empty()) {
        return std::nullopt;
    }
    file.type = untyped ? detectFileType(file.path, file.size, untyped->start, rules)
                        : detectFileType(file.path, file.size, rules);
    if (file.type.empty()) {
        if (untyped) {
            untyped->size = file.size;
        }
        return std::nullopt;
    }
    return file;
}

// A file of an app's Documents folder ("AppDomain-<app>-Documents/...").
bool isAppDocumentsEntry(std::string_view domainPath)
{
    return domainPath.starts_with("AppDomain-") && domainPath.find("-Documents/") != std::string_view::npos;
}

// Hands every entry to `visit` and reports after each one.
template <typename Visit>
std::int32_t walk(const std::vector<ManifestEntry>& manifest, const EntryProgress& progress, Visit visit)
{
    const std::size_t total = manifest.size();
    for (std::size_t index = 0; index < total; ++index) {
        visit(manifest[index]);
        if (progress) {
            if (const std::int32_t answer = progress(index + 1, total); answer != 0) {
                return answer;
            }
        }
    }
    return 0;
}

bool contains(const std::string& text, std::string_view part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

bool isWhatsAppGroupMedia(std::string_view domainPath)
{
    for (const std::string_view container :
         {std::string_view("AppDomainGroup-group.net.whatsapp.WhatsApp.shared-"),
          std::string_view("AppDomainGroup-group.net.whatsapp.WhatsAppSMB.shared-")}) {
        if (domainPath.starts_with(container)) {
            const std::string_view path = domainPath.substr(container.size());
            // A ".thumb" is the chat's small preview of a picture or video listed already.
            return path.starts_with("Message/Media/") && !path.ends_with(".thumb");
        }
    }
    return false;
}

std::int32_t walkCameraRollAndPhotoStream(const std::vector<ManifestEntry>& manifest,
                                          const StoredFiles& files, std::vector<MediaFileItem>& cameraRoll,
                                          std::vector<MediaFileItem>& photoStream,
                                          const EntryProgress& progress, MediaRules rules,
                                          std::vector<PhotoAsset> library)
{
    // The walk's own camera-roll items, with what pairing and the library need to know of them.
    std::vector<MediaFileItem> walked;
    std::vector<CameraRollFile> walkedFiles;
    ReachablePaths paths(files);
    const std::int32_t result = walk(manifest, progress, [&](const ManifestEntry& entry) {
        const bool inCameraRoll = contains(entry.domainPath, "CameraRollDomain-Media/DCIM/");
        if (!inCameraRoll && !contains(entry.domainPath, "MediaDomain-Media/PhotoStreamsData/")) {
            return;
        }
        if (auto file = typedStoredFile(entry, paths, rules)) {
            MediaFileItem item {file->size, displayNameOf(entry.domainPath), std::move(file->path)};
            if (inCameraRoll) {
                walked.push_back(std::move(item));
                walkedFiles.push_back({entry.domainPath, file->type});
            } else {
                photoStream.push_back(std::move(item));
            }
        }
    });
    if (rules == MediaRules::Current) {
        pairLivePhotos(walked, walkedFiles);
        applyPhotoLibrary(walked, walkedFiles, std::move(library));
    }
    cameraRoll.insert(cameraRoll.end(), std::make_move_iterator(walked.begin()),
                      std::make_move_iterator(walked.end()));
    sortByName(cameraRoll);
    sortByName(photoStream);
    return result;
}

std::int32_t walkMessageAttachments(const std::vector<ManifestEntry>& manifest, const StoredFiles& files,
                                    std::vector<AttachmentItem>& attachments, const EntryProgress& progress,
                                    MediaRules rules)
{
    ReachablePaths paths(files);
    const std::int32_t result = walk(manifest, progress, [&](const ManifestEntry& entry) {
        if (!contains(entry.domainPath, "/Attachments/")) {
            return;
        }
        auto file = typedStoredFile(entry, paths, rules);
        if (!file || file->size == 0) {
            return;
        }
        attachments.push_back({0, file->size, withTypeExtension(displayNameOf(entry.domainPath), file->type),
                               std::move(file->path)});
    });
    sortByName(attachments);
    return result;
}

std::int32_t walkAppFiles(const std::vector<ManifestEntry>& manifest, const StoredFiles& files,
                          std::vector<AppFileItem>& appFiles, std::vector<MediaFileItem>& whatsAppAttachments,
                          const EntryProgress& progress, MediaRules rules,
                          std::vector<AppFileItem>* appDocuments)
{
    ReachablePaths paths(files);
    const std::int32_t result = walk(manifest, progress, [&](const ManifestEntry& entry) {
        const bool groupMedia = rules == MediaRules::Current && isWhatsAppGroupMedia(entry.domainPath);
        if (!groupMedia && !contains(entry.domainPath, "AppDomain-")) {
            return;
        }
        const bool inDocuments = appDocuments && isAppDocumentsEntry(entry.domainPath);
        UntypedFile untyped;
        auto file = typedStoredFile(entry, paths, rules, inDocuments ? &untyped : nullptr);
        if (!file) {
            // Not a picture, video or sound: a document of the app's Documents folder, by the
            // bytes the type check has read already.
            if (!inDocuments) {
                return;
            }
            std::string name = displayNameOf(entry.domainPath);
            if (documentTypeOf(untyped.start.view(), untyped.size, name) != DocumentType::None) {
                appDocuments->push_back(
                    {untyped.size, appNameOf(entry.domainPath), std::move(name), paths.pathOf(entry.fileId)});
            }
            return;
        }
        std::string name = withTypeExtension(displayNameOf(entry.domainPath), file->type);
        if (groupMedia || contains(entry.domainPath, "net.whatsapp.WhatsApp")) {
            if (file->size != 0) {
                whatsAppAttachments.push_back({file->size, std::move(name), std::move(file->path)});
            }
            return;
        }
        appFiles.push_back({file->size, appNameOf(entry.domainPath), std::move(name), std::move(file->path)});
    });
    sortByName(appFiles);
    sortByName(whatsAppAttachments);
    if (appDocuments) {
        sortByName(*appDocuments);
    }
    return result;
}

void splitAppFiles(const std::vector<AppFileItem>& appFiles, std::vector<AppFileItem>& appPhotos,
                   std::vector<AppFileItem>& appVideos)
{
    for (const AppFileItem& item : appFiles) {
        const std::size_t dot = item.name.rfind('.');
        const std::string_view extension =
            dot == std::string::npos ? std::string_view() : std::string_view(item.name).substr(dot + 1);
        const bool isVideo = !extensionListContains(ExtensionList::Images, extension) &&
            (extensionListContains(ExtensionList::Videos, extension) ||
             extensionListContains(ExtensionList::Sounds, extension));
        (isVideo ? appVideos : appPhotos).push_back(item);
    }
}

std::string appNameOf(std::string_view domainPath)
{
    for (const std::string_view prefix : {std::string_view("com."), std::string_view("net.")}) {
        const std::size_t start = domainPath.find(prefix);
        if (start == std::string_view::npos) {
            continue;
        }
        const std::size_t nameStart = start + prefix.size();
        const std::size_t dash = domainPath.find('-', nameStart);
        if (dash == std::string_view::npos) {
            return "other";
        }
        return platform::toValidUtf8(domainPath.substr(nameStart, dash - nameStart));
    }
    return "other";
}

} // namespace lumidex
