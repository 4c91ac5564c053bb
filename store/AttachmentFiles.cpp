// The index holds views into the manifest's own texts; the stored file of a found entry is checked
// with lstat-like calls only, never opened here.
#include "store/AttachmentFiles.h"

#include "platform/Files.h"

#include <memory>
#include <unordered_map>

namespace lumidex {

namespace {

constexpr std::string_view messagesAttachmentFolder = "MediaDomain-Library/SMS/Attachments/";
constexpr std::string_view whatsAppGroup = "AppDomainGroup-group.net.whatsapp.WhatsApp.shared-";
constexpr std::string_view whatsAppBusinessGroup = "AppDomainGroup-group.net.whatsapp.WhatsAppSMB.shared-";

// The app group that holds the media of the chat database named `chatDatabaseDomainPath`.
std::string_view whatsAppGroupOf(std::string_view chatDatabaseDomainPath)
{
    // Any other database, including one outside both groups, maps to the WhatsApp group.
    return chatDatabaseDomainPath.starts_with(whatsAppBusinessGroup) ? whatsAppBusinessGroup : whatsAppGroup;
}

// Whether every "/"-separated part of a relative path names something below its folder.
bool hasOnlyPlainParts(std::string_view path)
{
    if (path.empty()) {
        return false;
    }
    // Each slash ends a part, so "/x" (absolute), "a//b" and "a/" each give an empty part and
    // fail. With no further slash, substr takes the rest of the path.
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        const std::string_view part =
            path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        start = slash + 1;
    }
}

// Manifest entries by name, for the entries whose names start with one folder's prefix.
class ManifestFolderIndex
{
public:
    ManifestFolderIndex(const std::vector<ManifestEntry>& manifest, const StoredFiles& files,
                        std::string_view prefix)
        : m_files(files)
    {
        for (const ManifestEntry& entry : manifest) {
            if (entry.domainPath.starts_with(prefix)) {
                // Keys view the entries' own domainPath strings, so the index is only valid while
                // `manifest` is.
                m_entries.emplace(entry.domainPath, &entry); // the first entry of a name counts
            }
        }
    }

    bool empty() const { return m_entries.empty(); }

    // On every failed check the attachment is left as it was, which means it is not in the backup.
    void locate(MessageAttachment& attachment, const std::string& domainPath) const
    {
        if (domainPath.empty()) {
            return;
        }
        const auto found = m_entries.find(domainPath);
        if (found == m_entries.end()) {
            return;
        }
        const std::string& fileId = found->second->fileId;
        const std::string path = m_files.reachablePathOf(fileId);
        // The link check comes before the size is read, so fileSize is never asked about a link.
        if (path.empty() || platform::isSymbolicLink(path)) {
            return;
        }
        const std::optional<std::uint64_t> size = platform::fileSize(path);
        if (!size) {
            return; // missing, or a folder
        }
        attachment.fileId = fileId;
        attachment.path = path;
        // A size the database gave is kept; only 0 is replaced.
        if (attachment.size == 0) {
            attachment.size = *size;
        }
    }

private:
    StoredFiles m_files;
    std::unordered_map<std::string_view, const ManifestEntry*> m_entries;
};

} // namespace

std::string messagesAttachmentDomainPath(std::string_view filename)
{
    // The first matching home decides the result. "/private/var/mobile/" does not start with
    // "/var/mobile/", so the order does not matter.
    for (const std::string_view home : {std::string_view("~/"), std::string_view("/var/mobile/"),
                                        std::string_view("/private/var/mobile/")}) {
        if (!filename.starts_with(home)) {
            continue;
        }
        const std::string_view relative = filename.substr(home.size());
        constexpr std::string_view folder =
            messagesAttachmentFolder.substr(std::string_view("MediaDomain-").size());
        if (!relative.starts_with(folder) || !hasOnlyPlainParts(relative)) {
            return {};
        }
        return "MediaDomain-" + std::string(relative);
    }
    return {};
}

std::string whatsAppMediaDomainPath(std::string_view localPath, std::string_view chatDatabaseDomainPath)
{
    if (!hasOnlyPlainParts(localPath)) {
        return {};
    }
    // With a non-Business database, "Media/x.jpg" becomes
    // "AppDomainGroup-group.net.whatsapp.WhatsApp.shared-Message/Media/x.jpg".
    return std::string(whatsAppGroupOf(chatDatabaseDomainPath)) + "Message/" + std::string(localPath);
}

AttachmentLocator messagesAttachmentLocator(const std::vector<ManifestEntry>& manifest,
                                            const StoredFiles& files)
{
    // The index is shared and const, so copies of the locator share one index and building it
    // happens once.
    auto index = std::make_shared<const ManifestFolderIndex>(manifest, files, messagesAttachmentFolder);
    return [index](MessageAttachment& attachment) {
        // With no entries under the folder, the name is not even built.
        if (!index->empty()) {
            index->locate(attachment, messagesAttachmentDomainPath(attachment.devicePath));
        }
    };
}

AttachmentLocator whatsAppMediaLocator(const std::vector<ManifestEntry>& manifest, const StoredFiles& files,
                                       std::string_view chatDatabaseDomainPath)
{
    const std::string folder = std::string(whatsAppGroupOf(chatDatabaseDomainPath)) + "Message/";
    auto index = std::make_shared<const ManifestFolderIndex>(manifest, files, folder);
    // The database name is copied into the closure because the view passed in need not outlive the
    // locator.
    return [index, database = std::string(chatDatabaseDomainPath)](MessageAttachment& attachment) {
        if (!index->empty()) {
            index->locate(attachment, whatsAppMediaDomainPath(attachment.devicePath, database));
        }
    };
}

} // namespace lumidex
