// The names under which recover writes the recordings of voicemail and Voice Memos: who or what
// and when, so that a folder of them reads like a list. Every name is made safe and cut to fit
// as every recovered name is (export/RecoverNames.h).
#pragma once

#include "records/CategoryRecords.h"

#include <string>
#include <string_view>

namespace lumidex {

// Date text "2024-03-01 14:05:09" as "2024-03-01 14.05.09": colons are not allowed in file
// names on every file system the folder may be copied to.
std::string fileNameDate(std::string_view dateText);

// Who left a voicemail: the contact name, else the caller's number, else the callback number,
// else "Unknown".
std::string voicemailCaller(const VoicemailRecord& voicemail);

// "<date> <caller>.amr"; without a date, "<caller>.amr".
std::string voicemailFileName(const VoicemailRecord& voicemail);

// "<title> <date><extension>": the title (else "Voice Memo"), the date where known, and the
// extension of the memo's stored file name when it is a plain one of up to five letters or
// digits, else ".m4a".
std::string voiceMemoFileName(const VoiceMemoRecord& memo);

} // namespace lumidex
