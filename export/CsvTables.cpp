/*
 * Builds the voicemail and Safari history CSV rows. Each row's fields pass through csvField, are
 * joined by commas and end in CR LF. The two start constants hold the byte-order mark and header
 * line that go before the rows.
 */
#include "export/CsvTables.h"

#include "export/PageText.h"
#include "records/Records.h"

#include <initializer_list>

namespace lumidex {

namespace {

// For two fields this gives the first field, a comma, the second field and CR LF. An empty list
// gives CR LF alone.
std::string csvLine(std::initializer_list<std::string_view> fields)
{
    std::string line;
    bool first = true;
    for (const std::string_view field : fields) {
        if (!first) {
            line += ',';
        }
        first = false;
        line += csvField(field);
    }
    return line + "\r\n";
}

} // namespace

const std::string_view voicemailCsvStart = "\xEF\xBB\xBF"
                                           "From,Number,Date,Duration,Status,File\r\n";
const std::string_view safariHistoryCsvStart = "\xEF\xBB\xBF"
                                               "Title,URL,Last visit,Visits\r\n";

std::string voicemailCsvRow(const VoicemailRecord& voicemail, const RecordingCopy& copy)
{
    // An empty sender falls back to the callback number.
    const std::string& number = voicemail.sender.empty() ? voicemail.callbackNumber : voicemail.sender;
    // A negative duration leaves the field empty instead of writing the number.
    const std::string seconds = voicemail.duration >= 0 ? std::to_string(voicemail.duration) : std::string();
    return csvLine({voicemail.contactName, number, voicemail.dateText, seconds,
                    keptOrDeleted(voicemail.isDeleted), recordingFileText(copy)});
}

std::string safariHistoryCsvRow(const SafariHistoryRecord& visit)
{
    return csvLine({visit.title, visit.url, visit.lastVisitText, std::to_string(visit.visitCount)});
}

} // namespace lumidex
