/*
 * Builds the names of recovered voicemail and voice memo recordings from a record's caller or
 * title, its date text with colons turned into dots, and an extension. Each name is joined in full
 * first and only then passed through safeName and fitFileName, so that any cut sees the
 * extension's dot and keeps the extension where it can.
 */
#include "export/RecordFileNames.h"

#include "export/RecoverNames.h"

#include <algorithm>
#include <cctype>

namespace lumidex {

namespace {

// The longest stored extension, counted without its dot, that a memo keeps: "m4a" or "flac" pass,
// while a six-character extension falls back to ".m4a".
constexpr std::size_t longestMemoExtension = 5;

// The name joined from its parts with blanks, made safe and cut to keep `extension`.
std::string recordingName(std::string_view who, std::string_view dateText, std::string_view extension)
{
    std::string name(who);
    const std::string date = fileNameDate(dateText);
    // The blank is added only when there is a date, so a memo without date text becomes
    // "<who><extension>" with no blank before the extension.
    if (!date.empty()) {
        name += " " + date;
    }
    // The extension is appended before safeName and fitFileName, so that a long title is shortened
    // while the extension survives. For example, "Lecture", "2024-03-01 14:05:09" and ".m4a" give
    // "Lecture 2024-03-01 14.05.09.m4a".
    return fitFileName(safeName(name + std::string(extension)));
}

std::string memoExtension(std::string_view fileName)
{
    // The last dot is taken, so "take.2.wav" gives "wav". A name without any dot, including an
    // empty one, gets ".m4a".
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) {
        return ".m4a";
    }
    const std::string_view extension = fileName.substr(dot + 1);
    // An empty extension (a name ending in a dot), one longer than five bytes, or one with any
    // byte that isalnum rejects falls back to ".m4a".
    const bool plain = !extension.empty() && extension.size() <= longestMemoExtension &&
        std::all_of(extension.begin(), extension.end(),
                    [](char character) { return std::isalnum(static_cast<unsigned char>(character)); });
    return plain ? "." + std::string(extension) : ".m4a";
}

} // namespace

std::string fileNameDate(std::string_view dateText)
{
    std::string date(dateText);
    // Only colons change here; every other character is left for safeName to deal with.
    std::replace(date.begin(), date.end(), ':', '.');
    return date;
}

std::string voicemailCaller(const VoicemailRecord& voicemail)
{
    // The first field that is not empty wins, in this order: contact name, sender, callback
    // number.
    for (const std::string* who : {&voicemail.contactName, &voicemail.sender, &voicemail.callbackNumber}) {
        if (!who->empty()) {
            return *who;
        }
    }
    return "Unknown";
}

std::string voicemailFileName(const VoicemailRecord& voicemail)
{
    const std::string date = fileNameDate(voicemail.dateText);
    const std::string caller = voicemailCaller(voicemail);
    // With an empty date, the caller alone is used, with no leading blank. For example,
    // "2024-03-01 14:05:09" and "Anna" give "2024-03-01 14.05.09 Anna.amr".
    return fitFileName(safeName((date.empty() ? caller : date + " " + caller) + ".amr"));
}

std::string voiceMemoFileName(const VoiceMemoRecord& memo)
{
    return recordingName(memo.title.empty() ? "Voice Memo" : memo.title, memo.dateText,
                         memoExtension(memo.fileName));
}

} // namespace lumidex
