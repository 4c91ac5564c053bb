// The walks over the manifest that fill the media categories: Camera Roll and Photo Stream,
// Messages Attachments, app files with the WhatsApp attachments, and the split of app files
// into App Photos and App Videos.
#pragma once

#include "records/PhotoLibraryReader.h"
#include "store/FileType.h"
#include "store/Manifest.h"
#include "store/MediaItems.h"
#include "store/StoredFiles.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace lumidex {

// Called after every manifest entry with its 1-based index and the number of entries. Answers
// 0 to go on; any other value ends the walk at once and becomes the walk's result.
using EntryProgress = std::function<std::int32_t(std::size_t index, std::size_t total)>;

// Entries containing "CameraRollDomain-Media/DCIM/" go to Camera Roll, others containing
// "MediaDomain-Media/PhotoStreamsData/" to Photo Stream, when their stored file has a known
// type. With the current rules a Live Photo's still and movie become one item, and the items
// take what `library` (the Photos library's rows, when it was read) says of their files. Both
// lists are appended to and then sorted by display name. Returns 0 or the answer that stopped
// the walk.
std::int32_t walkCameraRollAndPhotoStream(const std::vector<ManifestEntry>& manifest,
                                          const StoredFiles& files, std::vector<MediaFileItem>& cameraRoll,
                                          std::vector<MediaFileItem>& photoStream,
                                          const EntryProgress& progress, MediaRules rules = mediaRulesInUse(),
                                          std::vector<PhotoAsset> library = {});

// Entries containing "/Attachments/" with a typed, non-empty stored file; the display name
// takes the recognised type's extension in capitals.
std::int32_t walkMessageAttachments(const std::vector<ManifestEntry>& manifest, const StoredFiles& files,
                                    std::vector<AttachmentItem>& attachments, const EntryProgress& progress,
                                    MediaRules rules = mediaRulesInUse());

// Entries containing "AppDomain-" with a typed stored file: those of WhatsApp (non-empty only)
// become WhatsApp attachments, every other one an app file with its app name. With the current
// rules the media of WhatsApp's shared group containers (Message/ of
// AppDomainGroup-group.net.whatsapp.WhatsApp.shared and of the Business app's
// ...WhatsAppSMB.shared; not their ".thumb" previews) are WhatsApp attachments too. When
// `appDocuments` is given, the untyped files of an app's Documents folder
// ("AppDomain-<app>-Documents/...") that are documents (store/DocumentType.h) go there with their
// own name and app name, sorted by name.
std::int32_t walkAppFiles(const std::vector<ManifestEntry>& manifest, const StoredFiles& files,
                          std::vector<AppFileItem>& appFiles, std::vector<MediaFileItem>& whatsAppAttachments,
                          const EntryProgress& progress, MediaRules rules = mediaRulesInUse(),
                          std::vector<AppFileItem>* appDocuments = nullptr);

// Whether a manifest entry is a file of WhatsApp's shared group container that holds a chat's
// media ("AppDomainGroup-group.net.whatsapp.WhatsApp.shared-Message/Media/...").
bool isWhatsAppGroupMedia(std::string_view domainPath);

// Sorts app files into App Photos and App Videos by the extension of their display name
// (videos and sounds are App Videos), each kept in the given order.
void splitAppFiles(const std::vector<AppFileItem>& appFiles, std::vector<AppFileItem>& appPhotos,
                   std::vector<AppFileItem>& appVideos);

// The app name of an app domain: the text after the first "com." (else "net.") up to the next
// "-", or "other".
std::string appNameOf(std::string_view domainPath);

} // namespace lumidex
