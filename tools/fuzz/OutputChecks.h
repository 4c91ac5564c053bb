// Properties that a parser's output keeps whatever the input, checked by the fuzz targets after
// every run: texts are valid UTF-8 (pages and the JSON output are written from them), dates are
// empty or date text, lists are in their promised order, and stored records have what they
// promise to have. A broken property ends the run the way a crash does, so that the fuzzer
// keeps the input.
#pragma once

#include "records/Records.h"
#include "records/WhatsAppRecords.h"

#include <string_view>
#include <vector>

namespace lumidex::fuzz {

// Prints `what` and aborts when `condition` is false.
void expect(bool condition, const char* what);

// Valid UTF-8 by the rules that platform::toValidUtf8 enforces.
void expectValidText(std::string_view text, const char* what);

// Empty, or "YYYY-MM-DD hh:mm:ss" with digits in every place.
void expectDateText(std::string_view text, const char* what);

void expectValidMessages(const ConversationMap& conversations);
void expectValidContacts(const std::vector<ContactRecord>& contacts);
void expectValidCalls(const std::vector<CallRecord>& calls);
void expectValidNotes(const std::vector<NoteRecord>& notes);
void expectValidChats(const WhatsAppChatMap& chats);

} // namespace lumidex::fuzz
