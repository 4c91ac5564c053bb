// Where the attachments of messages and WhatsApp messages are stored in a backup: the path a
// message database gives is turned into a manifest name, and the manifest's entry of that name
// gives the stored file. A path on disk is never built from the database's text, and a path the
// manifest does not name is "not in the backup".
#pragma once

#include "records/MessageAttachments.h"
#include "store/Manifest.h"
#include "store/StoredFiles.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumidex {

// The manifest name (domain, "-", relative path) of an attachment of sms.db from its filename
// column: "~/Library/SMS/Attachments/…", "/var/mobile/Library/SMS/Attachments/…" or
// "/private/var/mobile/Library/SMS/Attachments/…" become "MediaDomain-Library/SMS/Attachments/…".
// Empty for any other path: one outside that folder (stickers, /var/tmp), or one with an empty,
// "." or ".." part.
std::string messagesAttachmentDomainPath(std::string_view filename);

// The manifest name of a WhatsApp media file from ZMEDIALOCALPATH, which is relative to the
// "Message/" folder of the app group whose chat database is `chatDatabaseDomainPath`: the Business
// app's group when the database is in it, else WhatsApp's. Empty for an absolute path or one with
// an empty, "." or ".." part.
std::string whatsAppMediaDomainPath(std::string_view localPath, std::string_view chatDatabaseDomainPath);

// A locator for the attachments of sms.db, and one for the media of the WhatsApp chat database
// named `chatDatabaseDomainPath`. Each keeps an index of the manifest entries below its folder
// (built once, here), so a scan looks every attachment up in constant time; `manifest` must
// outlive the locator. An entry whose stored file is missing, a folder, a symbolic link, or in a
// two-level folder that is a link, leaves the attachment not in the backup. Where the database
// gave no size, the stored file's size is taken.
AttachmentLocator messagesAttachmentLocator(const std::vector<ManifestEntry>& manifest,
                                            const StoredFiles& files);
AttachmentLocator whatsAppMediaLocator(const std::vector<ManifestEntry>& manifest, const StoredFiles& files,
                                       std::string_view chatDatabaseDomainPath);

} // namespace lumidex
