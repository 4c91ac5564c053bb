// The CSV tables a recover run writes beside the voicemail and Safari history pages: UTF-8 with
// a byte-order mark, CR LF line ends and every field quoted as RFC 4180 does where it needs it
// (export/PageText.h), the way the WhatsApp CSV is written.
#pragma once

#include "export/TableRows.h"
#include "records/CategoryRecords.h"

#include <string>
#include <string_view>

namespace lumidex {

// The byte-order mark and the header line.
extern const std::string_view voicemailCsvStart;
extern const std::string_view safariHistoryCsvStart;

// From, Number, Date, Duration (seconds; empty when not known), Status (kept/deleted), File.
std::string voicemailCsvRow(const VoicemailRecord& voicemail, const RecordingCopy& copy);
// Title, URL, Last visit, Visits.
std::string safariHistoryCsvRow(const SafariHistoryRecord& visit);

} // namespace lumidex
