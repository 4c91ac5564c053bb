// Kinds by name. Messages gives a MIME type on most rows and a uniform type identifier on all of
// them; WhatsApp a MIME type or nothing; a file name's extension is the last resort.
#include "records/MessageAttachments.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lumidex {

namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char left, char right) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(left) == lower(right);
    });
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool containsIgnoringCase(std::string_view text, std::string_view part)
{
    for (std::size_t start = 0; start + part.size() <= text.size(); ++start) {
        if (equalIgnoringCase(text.substr(start, part.size()), part)) {
            return true;
        }
    }
    return false;
}

using NamedKind = std::pair<std::string_view, AttachmentKind>;

AttachmentKind kindInTable(std::string_view name, const auto& table)
{
    for (const NamedKind& entry : table) {
        if (equalIgnoringCase(name, entry.first)) {
            return entry.second;
        }
    }
    return AttachmentKind::Other;
}

// The identifiers that say nothing of their kind in their own words.
constexpr std::array<NamedKind, 12> knownUtis {{
    {"public.jpeg", AttachmentKind::Picture},
    {"public.png", AttachmentKind::Picture},
    {"public.heic", AttachmentKind::Picture},
    {"public.heif", AttachmentKind::Picture},
    {"public.tiff", AttachmentKind::Picture},
    {"com.compuserve.gif", AttachmentKind::Picture},
    {"org.webmproject.webp", AttachmentKind::Picture},
    {"public.mpeg-4", AttachmentKind::Video},
    {"public.3gpp", AttachmentKind::Video},
    {"public.avi", AttachmentKind::Video},
    {"com.apple.coreaudio-format", AttachmentKind::Sound},
    {"public.mp3", AttachmentKind::Sound},
}};

constexpr std::array<NamedKind, 22> knownExtensions {{
    {"jpg", AttachmentKind::Picture},  {"jpeg", AttachmentKind::Picture}, {"png", AttachmentKind::Picture},
    {"heic", AttachmentKind::Picture}, {"heif", AttachmentKind::Picture}, {"gif", AttachmentKind::Picture},
    {"tif", AttachmentKind::Picture},  {"tiff", AttachmentKind::Picture}, {"webp", AttachmentKind::Picture},
    {"mov", AttachmentKind::Video},    {"mp4", AttachmentKind::Video},    {"m4v", AttachmentKind::Video},
    {"3gp", AttachmentKind::Video},    {"avi", AttachmentKind::Video},    {"caf", AttachmentKind::Sound},
    {"m4a", AttachmentKind::Sound},    {"mp3", AttachmentKind::Sound},    {"aac", AttachmentKind::Sound},
    {"amr", AttachmentKind::Sound},    {"wav", AttachmentKind::Sound},    {"opus", AttachmentKind::Sound},
    {"aiff", AttachmentKind::Sound},
}};

} // namespace

const std::vector<MessageAttachment>& attachmentsOf(const AttachmentList& list)
{
    static const std::vector<MessageAttachment> none;
    return list ? *list : none;
}

std::string_view attachmentKindName(AttachmentKind kind)
{
    switch (kind) {
    case AttachmentKind::Picture:
        return "picture";
    case AttachmentKind::Video:
        return "video";
    case AttachmentKind::Sound:
        return "sound";
    case AttachmentKind::Location:
        return "location";
    case AttachmentKind::Contact:
        return "contact";
    case AttachmentKind::Other:
        break;
    }
    return "other";
}

AttachmentKind attachmentKindOfMimeType(std::string_view mimeType)
{
    if (startsWithIgnoringCase(mimeType, "image/")) {
        return AttachmentKind::Picture;
    }
    if (startsWithIgnoringCase(mimeType, "video/")) {
        return AttachmentKind::Video;
    }
    if (startsWithIgnoringCase(mimeType, "audio/")) {
        return AttachmentKind::Sound;
    }
    return AttachmentKind::Other;
}

AttachmentKind attachmentKindOfUti(std::string_view uti)
{
    if (const AttachmentKind known = kindInTable(uti, knownUtis); known != AttachmentKind::Other) {
        return known;
    }
    // public.image, public.camera-raw-image, com.apple.quicktime-movie, public.video,
    // com.apple.m4a-audio, public.aiff-audio and their like name their kind.
    if (containsIgnoringCase(uti, "image")) {
        return AttachmentKind::Picture;
    }
    if (containsIgnoringCase(uti, "movie") || containsIgnoringCase(uti, "video")) {
        return AttachmentKind::Video;
    }
    if (containsIgnoringCase(uti, "audio")) {
        return AttachmentKind::Sound;
    }
    return AttachmentKind::Other;
}

AttachmentKind attachmentKindOfFileName(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) {
        return AttachmentKind::Other;
    }
    return kindInTable(name.substr(dot + 1), knownExtensions);
}

} // namespace lumidex
