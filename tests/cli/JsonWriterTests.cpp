// Tests of the streamed JSON of lumidex-cli: byte for byte the text that nlohmann's
// dump(2, ' ', false, replace) gives for the same data, which is what --json printed when it
// built the whole tree first.
#include "cli/JsonWriter.h"
#include "cli/ScanJson.h"
#include "export/CallStatus.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>

namespace lumidex::cli {
namespace {

using nlohmann::json;

// What nlohmann printed for a value, with the line break that ended the output.
std::string dumped(const json& value)
{
    return value.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// The bytes a JsonWriter gives when `write` drives it.
std::string streamed(const std::function<void(JsonWriter&)>& write)
{
    // open_memstream keeps `data` and `size` up to date only on fflush or fclose, so both are read
    // only after the stream is closed below.
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* memory = ::open_memstream(&data, &size);
    {
        // The inner block ends the writer's lifetime before the stream is closed, so nothing the
        // writer does on destruction can reach a closed stream.
        JsonWriter writer(memory);
        write(writer);
        // Every caller's `write` stops short of finishing, so the final line break and any bytes
        // still in the writer's buffer come out here.
        writer.finish();
    }
    // Closing the memory stream sets `data` and `size` to the whole output; before this they may
    // lag behind what was written.
    std::fclose(memory);
    // The size is passed explicitly because the output can hold NUL bytes (texts with "\0" are
    // escaped, but a failing writer could emit them), so the text must not stop at the first one.
    std::string text(data, size);
    // The buffer of open_memstream comes from malloc and belongs to the caller, so it is released
    // with free once it has been copied.
    std::free(data);
    return text;
}

// Where two long outputs part, with a few bytes around it; empty when they are the same. A
// failure then prints a line instead of a diff of megabytes.
std::string firstDifference(const std::string& actual, const std::string& expected)
{
    // An empty result is what the callers compare against "", so equal outputs pass with no
    // message.
    if (actual == expected) {
        return {};
    }
    // The four-iterator mismatch stops at the end of the shorter text, so when one output is a
    // prefix of the other `at` is that prefix's length: "abc" against "abcd" gives 3.
    const std::size_t at = static_cast<std::size_t>(
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first - actual.begin());
    // The window starts up to 40 bytes before the difference: at 100 it shows bytes 60 to 139 of
    // each text. Since `from` never exceeds `at`, which never exceeds either length, substr cannot
    // throw and simply stops at a text's end.
    const std::size_t from = at < 40 ? 0 : at - 40;
    return "at byte " + std::to_string(at) + ": " + testing::PrintToString(actual.substr(from, 80)) +
        " instead of " + testing::PrintToString(expected.substr(from, 80));
}

// Feeds a parsed document to the writer, in the order nlohmann keeps its keys.
void writeValue(JsonWriter& writer, const json& value)
{
    // nlohmann's default object is a std::map, so items() yields keys in byte order. The writer
    // therefore receives exactly the key order that dump prints.
    if (value.is_object()) {
        writer.beginObject();
        for (const auto& [key, member] : value.items()) {
            writer.key(key);
            writeValue(writer, member);
        }
        writer.endObject();
    } else if (value.is_array()) {
        writer.beginArray();
        for (const json& element : value) {
            writeValue(writer, element);
        }
        writer.endArray();
    } else if (value.is_string()) {
        // The reference avoids a copy of long texts. nlohmann stores string bytes without checking
        // them, so invalid UTF-8 reaches the writer as it is, just as it reaches dump.
        writer.string(value.get_ref<const std::string&>());
    } else if (value.is_boolean()) {
        writer.boolean(value.get<bool>());
    } else if (value.is_number_unsigned()) {
        // Unsigned is tested before signed because a value such as UINT64_MAX does not fit an
        // int64_t. Every value that falls through to the last branch in these tests is a signed
        // integer.
        writer.unsignedInteger(value.get<std::uint64_t>());
    } else {
        writer.integer(value.get<std::int64_t>());
    }
}

// Texts that need escaping, replacing or neither, in every way nlohmann treats them.
std::vector<std::string> trickyTexts()
{
    // Each entry exercises one rule of dump: escapes for quote, backslash and controls, bytes kept
    // as they are, and the places where bad UTF-8 becomes U+FFFD. The trailing comments give the
    // expected outcome for the less obvious cases.
    std::vector<std::string> texts = {
        "",
        "plain",
        "say \"hi\"",
        "back\\slash and /slash",
        "\b\f\n\r\t",
        std::string("nul\0inside", 10),
        "\x7F del and \x1B[2J escape",
        "Zo\xC3\xAB \xE2\x98\x8E \xF0\x9F\x93\xB1 \xE2\x80\xAE \xE2\x80\xA8 \xC2\x9B", // kept as they are
        "\xFF lone byte",
        "cut at the end \xF0\x9F\x93",
        "cut short \xE2\x82( then more",      // one U+FFFD for both bytes, "(" kept
        "\xE2(\xA1 reread",                   // the byte after a bad start is read again
        "overlong \xC0\xAF and \xE0\x80\xAF", // no overlong forms
        "surrogate \xED\xA0\x80",
        "above U+10FFFF \xF4\x90\x80\x80",
        "bad \xFF with \"quote\" and \n",
        "\x80\x80\x80",
    };
    for (char byte = 0; byte < 0x20; ++byte) {
        texts.push_back(std::string("control ") + byte);
    }
    return texts;
}

TEST(JsonWriter, TrickyTextsAreEscapedAndReplacedAsNlohmannDoes)
{
    for (const std::string& text : trickyTexts()) {
        // Each text is used as a value and also as a key, so escaping and replacement are checked
        // on both paths. With the empty text, the key "" sorts before "text".
        const json value = {{"text", text}, {text, "as a key"}};
        EXPECT_EQ(streamed([&](JsonWriter& writer) { writeValue(writer, value); }), dumped(value))
            << testing::PrintToString(text);
    }
}

// The UTF-8 check looks at each run of non-ASCII bytes on its own: a byte that needs escaping or
// checking is found at the start, the end or inside a text, next to neighbours close to it in
// value, and a sequence that is whole in one run but cut by an ASCII byte is bad.
TEST(JsonWriter, EveryRunOfNonAsciiBytesIsCheckedWhereverItSits)
{
    // The pieces are NUL, the last control, the space, quote, backslash, DEL, a lone continuation
    // byte, a lone two-byte start, whole sequences of two, three and four bytes, and 0xFF, which
    // never appears in UTF-8.
    const std::vector<std::string> pieces = {
        std::string(1, '\0'), "\x1F", " ", "\"", "\\", "\x7F", "\x80", "\xC3", "\xC3\xA9", "\xE2\x98\x8E",
        "\xF0\x9F\x93\xB1",   "\xFF"};
    const auto expectAsNlohmann = [](const std::string& text) {
        const json value = {{"text", text}};
        EXPECT_EQ(streamed([&](JsonWriter& writer) { writeValue(writer, value); }), dumped(value))
            << testing::PrintToString(text);
    };
    for (const std::string& piece : pieces) {
        // This slides the piece through eleven places inside ten ASCII bytes. Place 0 puts it
        // first and place 10 puts it last; place 3 gives "aaa" + piece + "bbbbbbb".
        for (std::size_t place = 0; place <= 10; ++place) {
            expectAsNlohmann(std::string(place, 'a') + piece + std::string(10 - place, 'b'));
        }
        // Each pair is tried split by an ASCII "x" and joined. Joined, "\xC3" followed by "\x80"
        // becomes a valid two-byte sequence made of two pieces; split by "x", each half is a bad
        // run of its own.
        for (const std::string& second : pieces) {
            expectAsNlohmann(piece + "x" + second);
            expectAsNlohmann(piece + second);
        }
    }
    // The three bytes of U+260E are split as E2 98, "x", 8E, so both runs are bad on their own
    // even though together they would be valid.
    expectAsNlohmann("\xE2\x98x\x8E"); // each run a piece of one sequence
}

// Bytes that each play a part in escaping or in UTF-8: controls, quote, backslash, DEL, the
// edges of the continuation ranges and every kind of start byte, good and bad.
const std::vector<char> edgeBytes = {'\0',   '\b',   '\x1F', ' ',    '"',    '\\',   'a',    '\x7F',
                                     '\x80', '\x8F', '\x90', '\x9F', '\xA0', '\xBF', '\xC0', '\xC1',
                                     '\xC2', '\xDF', '\xE0', '\xE1', '\xEC', '\xED', '\xEE', '\xEF',
                                     '\xF0', '\xF1', '\xF3', '\xF4', '\xF5', '\xFF'};

// Every text of one or two bytes, every text of three edge bytes, texts of four bytes from the
// bytes that start or continue the longest sequences, and longer texts of edge bytes and ASCII
// runs at random: each written as nlohmann writes it.
TEST(JsonWriter, TextsOfEveryShortShapeAreWrittenAsNlohmannWritesThem)
{
    // This builds all 256 one-byte texts and all 65536 two-byte texts.
    std::vector<std::string> texts;
    for (int first = 0; first < 256; ++first) {
        texts.emplace_back(1, static_cast<char>(first));
        for (int second = 0; second < 256; ++second) {
            texts.push_back({static_cast<char>(first), static_cast<char>(second)});
        }
    }
    // With 30 edge bytes this gives 27000 three-byte texts, every mix of controls, ASCII and start
    // and continuation bytes at their range edges.
    for (const char first : edgeBytes) {
        for (const char second : edgeBytes) {
            for (const char third : edgeBytes) {
                texts.push_back({first, second, third});
            }
        }
    }
    // These 12 bytes cover the four-byte starts (F0, F4), the bad F5, E0 and ED with their
    // narrowed second-byte ranges, and the continuation edges. All 12^4 = 20736 four-byte mixes
    // are added below.
    const std::string longestSequenceBytes = "a\n\x80\x8F\x90\xBF\xC2\xE0\xED\xF0\xF4\xF5";
    for (const char first : longestSequenceBytes) {
        for (const char second : longestSequenceBytes) {
            for (const char third : longestSequenceBytes) {
                for (const char fourth : longestSequenceBytes) {
                    texts.push_back({first, second, third, fourth});
                }
            }
        }
    }
    // A fixed seed makes the random texts the same on every run, so a failure can be reproduced.
    std::mt19937 random(2024);
    for (int count = 0; count < 20000; ++count) {
        std::string text;
        // Each random text has zero to seven pieces. Each piece is either a run of 0 to 19 'x'
        // bytes or one edge byte, so long ASCII runs sit between edge bytes.
        const std::size_t pieces = random() % 8;
        for (std::size_t piece = 0; piece < pieces; ++piece) {
            if (random() % 2 == 0) {
                text.append(random() % 20, 'x');
            } else {
                text += edgeBytes[random() % edgeBytes.size()];
            }
        }
        texts.push_back(std::move(text));
    }
    // All texts go into one array and are compared once; firstDifference keeps a failure to one
    // short line instead of a diff of the whole array.
    const json value = texts;
    EXPECT_EQ(
        firstDifference(streamed([&](JsonWriter& writer) { writeValue(writer, value); }), dumped(value)), "");
}

// The writer hands its buffer to the stream whenever it fills: an escape, a character of several
// bytes, a bad sequence, a text cut inside a character and a line break with its indentation
// each come out whole wherever the edge of the buffer falls in them, and a text several
// buffers long comes out whole.
TEST(JsonWriter, WhatStraddlesTheEdgeOfTheBufferComesOutWhole)
{
    const std::vector<std::string> pieces = {"\"",        "\n",   std::string(1, '\x01'), "\xF0\x9F\x93\xB1",
                                             "\xE2\x82(", "\xFF", "\xF0\x9F\x93"};
    for (const std::string& piece : pieces) {
        // Eleven positions, from 8 bytes before the buffer's edge to 2 bytes past it, make each
        // byte of every piece (at most four bytes, or six as an escape) fall on the edge at least
        // once.
        for (std::size_t before = JsonWriter::bufferSize - 8; before <= JsonWriter::bufferSize + 2;
             ++before) {
            // The text starts after the opening quote: its byte `before` lands on the edge.
            const std::string text = std::string(before - 1, 'a') + piece + "b";
            // A bare string is a whole document on its own, so dump gives just the quoted text and
            // a line break.
            const json value = text;
            EXPECT_EQ(
                firstDifference(streamed([&](JsonWriter& writer) { writer.string(text); }), dumped(value)),
                "")
                << testing::PrintToString(piece) << " after " << before;
            // This cut ends the text right after the piece, so the piece is directly followed by
            // the closing quote. A cut character such as "\xF0\x9F\x93" is then also tested at the
            // very end of a text.
            const json cut = text.substr(0, before - 1 + piece.size());
            EXPECT_EQ(firstDifference(streamed([&](JsonWriter& writer) {
                                          writer.string(cut.get_ref<const std::string&>());
                                      }),
                                      dumped(cut)),
                      "")
                << testing::PrintToString(piece) << " ending the text after " << before;
        }
    }

    // Each line carries quotes, a two-byte character, a tab, a lone 0xFF and a line break. The
    // text grows past three buffer lengths, so escapes and replacements land on several buffer
    // edges.
    std::string longText;
    while (longText.size() < 3 * JsonWriter::bufferSize) {
        longText += "line \"" + std::to_string(longText.size()) + "\" \xC3\xA9\t\xFF\n";
    }
    json document = {{"long", longText}, {"numbers", json::array()}, {"deep", json::array()}};
    json& numbers = document["numbers"];
    // The numbers run from -300000 up to 99999 * 7919 - 300000 = 791592081, so signs and digit
    // counts vary across many buffer fills.
    for (std::int64_t number = 0; number < 100000; ++number) {
        numbers.push_back(number * 7919 - 300000);
    }
    // The pointer walks down: each level appends its number and then a fresh empty array, and
    // moves into that array. The result is 40 nested levels whose indentation grows by two spaces
    // each. The pointer stays valid because no array is touched again after the walk leaves it.
    json* deep = &document["deep"];
    for (int level = 0; level < 40; ++level) {
        deep->push_back(level);
        deep = &deep->emplace_back(json::array());
    }
    EXPECT_EQ(firstDifference(streamed([&](JsonWriter& writer) { writeValue(writer, document); }),
                              dumped(document)),
              "");
}

TEST(JsonWriter, NestingEmptyContainersAndNumbersLookAsNlohmannPrintsThem)
{
    // The object's keys contain spaces and are printed in byte order. The numbers cover the int32
    // and int64 limits, UINT64_MAX, which only the unsigned path can print, and 2^32 as an
    // unsigned value. Empty containers print as [] and {} with no inner line break.
    const json document = {
        {"empty object", json::object()},
        {"empty array", json::array()},
        {"nested",
         {{"a", json::array({json::array(), json::object(), json::array({1, 2})})},
          {"b", {{"c", json::object()}}}}},
        {"numbers",
         {0, -1, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int64_t>::min(),
          std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::uint64_t>::max(),
          std::uint64_t {4'294'967'296}}},
        {"flags", {true, false}},
    };
    EXPECT_EQ(streamed([&](JsonWriter& writer) { writeValue(writer, document); }), dumped(document));
    // An empty top-level array ends on the same line, followed only by the final line break.
    EXPECT_EQ(streamed([](JsonWriter& writer) {
                  writer.beginArray();
                  writer.endArray();
              }),
              "[]\n");
    // A top-level scalar has no indentation around it.
    EXPECT_EQ(streamed([](JsonWriter& writer) { writer.string("top"); }), "\"top\"\n");
    // A default string_view has a null data pointer and size zero; the writer must still print an
    // empty quoted text.
    EXPECT_EQ(streamed([](JsonWriter& writer) { writer.string(std::string_view()); }), "\"\"\n");
}

TEST(JsonWriter, ObjectMembersComeInNlohmannsKeyOrderWhateverOrderTheyAreGivenIn)
{
    const auto write = [](JsonWriter& writer) {
        // The members are given in no sorted order. writeObject must put "Zebra" first (0x5A is
        // below every lower-case letter), then "categories" before "categoriesDamaged" (a prefix
        // sorts first), then "progress" and "result".
        writeObject(writer,
                    {{"result", [](JsonWriter& out) { out.integer(0); }},
                     {"Zebra", [](JsonWriter& out) { out.string("upper case first"); }},
                     {"progress",
                      [](JsonWriter& out) {
                          // writeIntegers prints the vector as an array of numbers, here expected
                          // as [0, 12].
                          writeIntegers(out, std::vector<int> {0, 12});
                      }},
                     {"categories", [](JsonWriter& out) { writeObject(out, {}); }},
                     {"categoriesDamaged", [](JsonWriter& out) { out.boolean(false); }}});
    };
    // Built as a json object, this sorts its keys, so dump gives the order that the streamed text
    // must match.
    const json expected = {{"result", 0},
                           {"Zebra", "upper case first"},
                           {"progress", {0, 12}},
                           {"categories", json::object()},
                           {"categoriesDamaged", false}};
    EXPECT_EQ(streamed(write), dumped(expected));
}

// The document that --json printed for scan results when it built them as a tree.
json categoriesTree(const ScanResults& results)
{
    // This lambda is generic so one body serves each media item type. The requires-expression adds
    // "appName" only for item types that have that member.
    const auto media = [](const auto& items) {
        json list = json::array();
        for (const auto& item : items) {
            json object = {{"name", item.name}, {"size", item.size}, {"path", item.path}};
            if constexpr (requires { item.appName; }) {
                object["appName"] = item.appName;
            }
            list.push_back(std::move(object));
        }
        return list;
    };
    const auto cameraRoll = [](const std::vector<MediaFileItem>& items) {
        json list = json::array();
        for (const MediaFileItem& item : items) {
            json object = {{"name", item.name},
                           {"size", item.size},
                           {"path", item.path},
                           {"isDeleted", item.isDeleted},
                           {"live", item.isLivePhoto()}};
            // A source is named only for a deleted item whose source is known; live items and
            // deleted items with DeletedSource::None carry no "deletedSource" key.
            if (item.isDeleted != 0 && item.deletedSource != DeletedSource::None) {
                object["deletedSource"] = deletedSourceName(item.deletedSource);
            }
            if (item.isLivePhoto()) {
                object["motionName"] = item.motionName;
                object["motionPath"] = item.motionPath;
                object["motionSize"] = item.motionSize;
            }
            // Items without a photo-library record leave out every library field; "deletedDate"
            // and the coordinates are added only when trashed or when both coordinates are
            // present.
            if (const PhotoAsset* library = item.library.get()) {
                object["albums"] = library->albums;
                object["dateTaken"] = library->dateTaken;
                object["favorite"] = library->favorite;
                object["hidden"] = library->hidden;
                object["width"] = library->width;
                object["height"] = library->height;
                object["originalFileName"] = library->originalFileName;
                if (library->trashed) {
                    object["deletedDate"] = library->trashedDate;
                }
                if (library->latitude && library->longitude) {
                    object["latitude"] = *library->latitude;
                    object["longitude"] = *library->longitude;
                }
            }
            list.push_back(std::move(object));
        }
        return list;
    };
    const auto attachments = [](const AttachmentList& list) {
        json array = json::array();
        // "fileId" is null for an attachment that is not in the backup. The coordinates need both
        // values, and "contactCard" appears only for contact attachments.
        for (const MessageAttachment& attachment : attachmentsOf(list)) {
            json object = {{"name", attachment.name},
                           {"kind", attachmentKindName(attachment.kind)},
                           {"size", attachment.size},
                           {"fileId", attachment.inBackup() ? json(attachment.fileId) : json(nullptr)}};
            if (attachment.latitude && attachment.longitude) {
                object["latitude"] = *attachment.latitude;
                object["longitude"] = *attachment.longitude;
            }
            if (attachment.kind == AttachmentKind::Contact) {
                object["contactCard"] = attachment.contactCard;
            }
            array.push_back(std::move(object));
        }
        return array;
    };
    json messages = json::array();
    // Each entry of results.messages heads a conversation; its messages are looked up by handleId.
    // A conversation with no entry in the map gets "messages": [] instead of being dropped.
    for (const MessageRecord& conversation : results.messages) {
        json list = json::array();
        if (const auto found = results.conversations.find(conversation.handleId);
            found != results.conversations.end()) {
            for (const MessageRecord& message : found->second) {
                list.push_back({{"isDeleted", message.isDeleted},
                                {"isFromMe", message.isFromMe},
                                {"rowId", message.rowId},
                                {"dateText", message.dateText},
                                {"handle", message.handle},
                                {"contactName", message.contactName},
                                {"text", message.text},
                                {"attachments", attachments(message.attachments)}});
            }
        }
        messages.push_back({{"handleId", conversation.handleId},
                            {"handle", conversation.handle},
                            {"contactName", conversation.contactName},
                            {"chatName", conversation.chatName},
                            {"isGroup", conversation.isGroup},
                            {"isDeleted", conversation.isDeleted},
                            {"messages", list}});
    }
    json whatsApp = json::array();
    for (const WhatsAppMessage& chat : results.whatsAppConversations) {
        json list = json::array();
        // WhatsApp chats follow the same pattern as Messages, keyed by chatSession; a missing chat
        // gives an empty message list.
        if (const auto found = results.whatsAppChats.find(chat.chatSession);
            found != results.whatsAppChats.end()) {
            for (const WhatsAppMessage& message : found->second) {
                list.push_back({{"isDeleted", message.isDeleted},
                                {"isFromMe", message.isFromMe},
                                {"pk", message.pk},
                                {"dateText", message.dateText},
                                {"senderName", message.senderName},
                                {"pushName", message.pushName},
                                {"text", message.text},
                                {"attachments", attachments(message.attachments)}});
            }
        }
        whatsApp.push_back({{"chatSession", chat.chatSession},
                            {"partnerName", chat.partnerName()},
                            {"memberNames", chat.memberNames()},
                            {"memberJids", chat.memberJids()},
                            {"isDeleted", chat.isDeleted},
                            {"messages", list}});
    }
    json contacts = json::array();
    for (const ContactRecord& contact : results.contacts) {
        contacts.push_back({{"name", contact.name},
                            {"phone", contact.phone},
                            {"email", contact.email},
                            {"homePage", contact.homePage},
                            {"organization", contact.organization},
                            {"isDeleted", contact.isDeleted}});
    }
    json calls = json::array();
    for (const CallRecord& call : results.calls) {
        calls.push_back({{"contactName", call.contactName},
                         {"address", call.address},
                         {"dateText", call.dateText},
                         {"answered", call.answered},
                         {"duration", call.duration},
                         {"isDeleted", call.isDeleted},
                         {"outgoing", shownAsOutgoing(call)}});
    }
    json notes = json::array();
    for (const NoteRecord& note : results.notes) {
        notes.push_back({{"title", note.title},
                         {"dateText", note.dateText},
                         {"body", note.body},
                         {"isDeleted", note.isDeleted}});
    }
    // The object is taken by value, so the braced list from the caller is built in place, extended
    // with "deletedSource" when the record is deleted with a known source, and returned.
    const auto withSource = [](json object, const auto& record) {
        if (record.isDeleted != 0 && record.deletedSource != DeletedSource::None) {
            object["deletedSource"] = deletedSourceName(record.deletedSource);
        }
        return object;
    };
    json voicemails = json::array();
    for (const VoicemailRecord& voicemail : results.voicemails) {
        voicemails.push_back(withSource({{"rowId", voicemail.rowId},
                                         {"dateText", voicemail.dateText},
                                         {"sender", voicemail.sender},
                                         {"callbackNumber", voicemail.callbackNumber},
                                         {"contactName", voicemail.contactName},
                                         {"duration", voicemail.duration},
                                         {"trashedDateText", voicemail.trashedDateText},
                                         {"flags", voicemail.flags},
                                         {"audioFileName", voicemail.audioFileName},
                                         {"audioPath", voicemail.audioPath},
                                         {"isDeleted", voicemail.isDeleted}},
                                        voicemail));
    }
    json reminders = json::array();
    for (const ReminderRecord& reminder : results.reminders) {
        reminders.push_back(withSource({{"title", reminder.title},
                                        {"notes", reminder.notes},
                                        {"dueText", reminder.dueText},
                                        {"dueAllDay", reminder.dueAllDay},
                                        {"completed", reminder.completed},
                                        {"completedText", reminder.completedText},
                                        {"createdText", reminder.createdText},
                                        {"listName", reminder.listName},
                                        {"priority", reminder.priority},
                                        {"flagged", reminder.flagged},
                                        {"isDeleted", reminder.isDeleted}},
                                       reminder));
    }
    json events = json::array();
    for (const CalendarEventRecord& event : results.calendarEvents) {
        json attendees = json::array();
        for (const CalendarAttendee& attendee : event.attendees) {
            attendees.push_back(
                {{"name", attendee.name}, {"address", attendee.address}, {"status", attendee.status}});
        }
        const CalendarRecurrence& rule = event.recurrence;
        // An empty frequency stands for "no recurrence" and prints null; otherwise all five rule
        // fields are printed.
        const json recurrence = rule.frequency.empty() ? json(nullptr)
                                                       : json {{"frequency", rule.frequency},
                                                               {"interval", rule.interval},
                                                               {"count", rule.count},
                                                               {"untilText", rule.untilText},
                                                               {"specifier", rule.specifier}};
        events.push_back(withSource({{"rowId", event.rowId},
                                     {"title", event.title},
                                     {"notes", event.notes},
                                     {"location", event.location},
                                     {"locationAddress", event.locationAddress},
                                     {"startText", event.startText},
                                     {"endText", event.endText},
                                     {"startTimeZone", event.startTimeZone},
                                     {"endTimeZone", event.endTimeZone},
                                     {"floating", event.floating},
                                     {"allDay", event.allDay},
                                     {"calendarName", event.calendarName},
                                     {"url", event.url},
                                     {"organizer", event.organizer},
                                     {"attendees", attendees},
                                     {"recurrence", recurrence},
                                     {"createdText", event.createdText},
                                     {"modifiedText", event.modifiedText},
                                     {"isDeleted", event.isDeleted}},
                                    event));
    }
    json memos = json::array();
    for (const VoiceMemoRecord& memo : results.voiceMemos) {
        memos.push_back(withSource({{"title", memo.title},
                                    {"dateText", memo.dateText},
                                    {"duration", memo.duration},
                                    {"fileName", memo.fileName},
                                    {"audioPath", memo.audioPath},
                                    {"deletedDateText", memo.deletedDateText},
                                    {"isDeleted", memo.isDeleted}},
                                   memo));
    }
    json bookmarks = json::array();
    for (const SafariBookmarkRecord& bookmark : results.safariBookmarks) {
        bookmarks.push_back(withSource({{"title", bookmark.title},
                                        {"url", bookmark.url},
                                        {"folderPath", bookmark.folderPath},
                                        {"readingList", bookmark.readingList},
                                        {"isDeleted", bookmark.isDeleted}},
                                       bookmark));
    }
    json history = json::array();
    for (const SafariHistoryRecord& visit : results.safariHistory) {
        history.push_back(withSource({{"url", visit.url},
                                      {"title", visit.title},
                                      {"lastVisitText", visit.lastVisitText},
                                      {"visitCount", visit.visitCount},
                                      {"isDeleted", visit.isDeleted}},
                                     visit));
    }
    // The keys are written in display order here, but nlohmann sorts them, so "App Document"
    // prints first and "WhatsApp Attachments" last. The streamed writer must match that order.
    return {{"Camera Roll", cameraRoll(results.cameraRoll)},
            {"Photo Stream", media(results.photoStream)},
            {"App Photos", media(results.appPhotos)},
            {"App Videos", media(results.appVideos)},
            {"Messages", messages},
            {"Messages Attachments", media(results.messageAttachments)},
            {"Contacts", contacts},
            {"Call History", calls},
            {"Notes", notes},
            {"WhatsApp", whatsApp},
            {"WhatsApp Attachments", media(results.whatsAppAttachments)},
            {"Voicemail", voicemails},
            {"Reminders", reminders},
            {"Calendar", events},
            {"Voice Memos", memos},
            {"Safari Bookmark", {{"bookmarks", bookmarks}, {"history", history}}},
            {"App Document", media(results.appDocuments)}};
}

// Every field of every category holds a tricky text in turn; numbers run to their limits.
ScanResults trickyResults()
{
    const std::vector<std::string> texts = trickyTexts();
    std::size_t next = 0;
    // Each call returns the next tricky text and wraps around at the end of the list, so every
    // field in turn gets a different hard case.
    const auto text = [&] { return texts[next++ % texts.size()]; };
    ScanResults results;
    constexpr std::uint64_t largeSize = std::numeric_limits<std::uint64_t>::max();
    // Three camera-roll items: the first has UINT64_MAX as a size, the second gets a live photo, a
    // library record and a deleted source, and the third gets a library record that is not
    // trashed.
    results.cameraRoll = {{largeSize, text(), text()}, {0, text(), text()}, {7, text(), text()}};
    results.cameraRoll[1].motionName = text();
    results.cameraRoll[1].motionPath = text();
    results.cameraRoll[1].motionSize = largeSize;
    PhotoAsset asset;
    asset.dateTaken = text();
    asset.width = 4032;
    // A negative height and coordinates with many significant digits test how signed and floating
    // values are printed.
    asset.height = -1;
    asset.favorite = true;
    asset.trashed = true;
    asset.trashedDate = text();
    asset.latitude = 51.5007;
    asset.longitude = -0.000012345678901234;
    asset.originalFileName = text();
    asset.albums = {text(), text()};
    // make_shared copies `asset`, so the changes below affect only the third item's record, not
    // the second's.
    results.cameraRoll[1].library = std::make_shared<const PhotoAsset>(asset);
    results.cameraRoll[1].isDeleted = 1;
    results.cameraRoll[1].deletedSource = DeletedSource::RecentlyDeleted;
    // The third record is not trashed, so it has no "deletedDate". Its 1e300 latitude tests
    // exponent printing, and its empty albums give "albums": [].
    asset.trashed = false;
    asset.latitude = 1e300;
    asset.longitude = 180.0;
    asset.albums.clear();
    results.cameraRoll[2].library = std::make_shared<const PhotoAsset>(asset);
    results.photoStream = {{5'000'000'000, text(), text()}};
    results.appPhotos = {{1, text(), text(), text()}};
    results.appVideos = {{2, text(), text(), text()}, {3, text(), text(), text()}};
    results.messageAttachments = {{1, 4, text(), text()}};
    results.whatsAppAttachments = {{6, text(), text()}};
    MessageAttachment picture {.name = text(), .kind = AttachmentKind::Picture, .size = largeSize};
    picture.fileId = std::string(40, 'a');
    picture.path = text();
    MessageAttachment place {.name = text(), .kind = AttachmentKind::Location};
    place.latitude = -89.999999;
    place.longitude = 1e-7;
    MessageAttachment card {.name = text(), .kind = AttachmentKind::Contact};
    card.contactCard = text();
    // One shared attachment list holding a picture, a location and a contact card is carried by
    // several messages and a WhatsApp chat, so every attachment branch is written more than once.
    const AttachmentList carried = std::make_shared<const std::vector<MessageAttachment>>(
        std::vector<MessageAttachment> {picture, place, card});
    // The handles include a negative value and INT32_MAX; the negative one also changes a field of
    // its first message.
    for (std::int32_t handle : {7, -8, std::numeric_limits<std::int32_t>::max()}) {
        MessageRecord newest {0, 1, 42, handle, text(), text(), text(), text(), handle < 0 ? 1 : 0, text()};
        newest.attachments = carried;
        results.messages.push_back(newest);
        if (handle != -8) { // a conversation whose messages are missing gives "messages": []
            // Each present conversation holds the header message and a second message with
            // INT32_MIN in one of its fields.
            results.conversations[handle] = {
                newest,
                {1, 0, std::numeric_limits<std::int32_t>::min(), handle, text(), text(), text(), text()}};
        }
    }
    for (std::int32_t chat : {3, 4}) {
        const std::string memberNames = text();
        const std::string memberJids = text();
        WhatsAppMessage newest {
            chat == 4,
            1,
            chat,
            chat,
            text(),
            text(),
            text(),
            text(),
            std::make_shared<const WhatsAppChatNames>(WhatsAppChatNames {memberNames, memberJids, text()})};
        // Chat 4's message carries no attachment list at all, so a null AttachmentList is written
        // as well as a full one.
        newest.attachments = chat == 3 ? carried : nullptr;
        results.whatsAppConversations.push_back(newest);
        results.whatsAppChats[chat] = {newest};
    }
    // The second contact has empty strings in two of its fields.
    results.contacts = {{0, text(), text(), text(), text(), text(), text(), text()},
                        {1, text(), "", "", text(), text(), text(), text()}};
    // The third call gives its direction explicitly, so shownAsOutgoing is tested on something
    // other than the default.
    results.calls = {{0, 1, 3600, text(), text(), text()},
                     {1, 0, 0, text(), text(), text()},
                     {0, 0, 0, text(), text(), text(), CallDirection::Incoming}};
    results.notes = {{0, text(), text(), text()}, {1, text(), text(), text()}};
    // Each voicemail gets INT64_MAX as its row id and a tricky text in every string field. The
    // first then gets unknownDuration, and the second is marked deleted from the trash.
    results.voicemails.resize(2);
    for (VoicemailRecord& voicemail : results.voicemails) {
        voicemail.rowId = std::numeric_limits<std::int64_t>::max();
        for (std::string* field :
             {&voicemail.dateText, &voicemail.sender, &voicemail.callbackNumber, &voicemail.contactName,
              &voicemail.trashedDateText, &voicemail.audioFileName, &voicemail.audioPath}) {
            *field = text();
        }
    }
    results.voicemails[0].duration = unknownDuration;
    results.voicemails[1].isDeleted = 1;
    results.voicemails[1].deletedSource = DeletedSource::Trash;
    results.reminders.resize(2);
    for (ReminderRecord& reminder : results.reminders) {
        for (std::string* field : {&reminder.title, &reminder.notes, &reminder.dueText,
                                   &reminder.completedText, &reminder.createdText, &reminder.listName}) {
            *field = text();
        }
    }
    // This overwrites the second reminder in full: deleted, with both flags set, priority 9 and
    // source Trash.
    results.reminders[1] = {1,      text(), text(), text(), true, true,
                            text(), text(), text(), 9,      true, DeletedSource::Trash};
    CalendarEventRecord event;
    for (std::string* field :
         {&event.title, &event.notes, &event.location, &event.locationAddress, &event.startText,
          &event.endText, &event.startTimeZone, &event.endTimeZone, &event.calendarName, &event.url,
          &event.organizer, &event.createdText, &event.modifiedText}) {
        *field = text();
    }
    event.rowId = -1;
    // The second attendee has empty texts and status zero.
    event.attendees = {{text(), text(), 2}, {"", "", 0}};
    // The first event has no recurrence and prints "recurrence": null. The copy pushed below has a
    // weekly rule and is all-day and floating.
    results.calendarEvents = {event};
    event.recurrence = {"WEEKLY", 2, 10, text(), text()};
    event.allDay = true;
    event.floating = true;
    results.calendarEvents.push_back(event);
    // The second memo is deleted with unknownDuration and empty file name and path.
    results.voiceMemos = {
        {0, text(), text(), 12, text(), text(), ""},
        {1, text(), text(), unknownDuration, "", "", text(), DeletedSource::RecentlyDeleted}};
    results.safariBookmarks = {{0, text(), text(), text(), true},
                               {1, text(), text(), "", false, DeletedSource::Trash}};
    // The visit count is INT64_MAX.
    results.safariHistory = {{0, text(), text(), text(), std::numeric_limits<std::int64_t>::max()}};
    results.appDocuments = {{largeSize, text(), text(), text()}};
    return results;
}

// The streamed writeCategories output must be byte for byte the dump of the tree built above, both
// for tricky results and for a default ScanResults whose lists are all empty.
TEST(ScanJson, StreamedCategoriesAreTheBytesOfTheFormerTree)
{
    const ScanResults results = trickyResults();
    EXPECT_EQ(streamed([&](JsonWriter& writer) { writeCategories(writer, results); }),
              dumped(categoriesTree(results)));

    const ScanResults empty;
    EXPECT_EQ(streamed([&](JsonWriter& writer) { writeCategories(writer, empty); }),
              dumped(categoriesTree(empty)));
}

// Each deleted record says where it was found; a live record, and a deleted one whose place is
// not known (a note in the trash), keep the fields they always had.
TEST(ScanJson, DeletedRecordsNameWhereTheyWereFound)
{
    // Each source is paired with the name it must print as. DeletedSource::None stands for a live
    // record, which must have no "deletedSource" key.
    const std::vector<std::pair<DeletedSource, const char*>> sources = {
        {DeletedSource::None, nullptr},
        {DeletedSource::RecentlyDeleted, "recently-deleted"},
        {DeletedSource::Wal, "wal"},
        {DeletedSource::Freelist, "freelist"},
        {DeletedSource::Freeblock, "freeblock"},
        {DeletedSource::Unallocated, "unallocated"},
    };
    ScanResults results;
    // One record per source is added to each of the four lists. Index i in each list then matches
    // sources[i], which the loop below relies on.
    for (std::size_t index = 0; index < sources.size(); ++index) {
        const DeletedSource source = sources[index].first;
        const std::int32_t deleted = source == DeletedSource::None ? 0 : 1;
        MessageRecord message;
        message.isDeleted = deleted;
        message.deletedSource = source;
        message.text = "message";
        message.handleId = 1;
        results.conversations[1].push_back(message);
        CallRecord call;
        call.isDeleted = deleted;
        call.deletedSource = source;
        call.address = "+1";
        results.calls.push_back(call);
        NoteRecord note;
        note.isDeleted = deleted;
        note.deletedSource = source;
        results.notes.push_back(note);
        WhatsAppMessage chatMessage;
        chatMessage.isDeleted = deleted;
        chatMessage.deletedSource = source;
        chatMessage.chatSession = 1;
        results.whatsAppChats[1].push_back(chatMessage);
    }
    // The Messages list is headed by the first message of conversation 1 and the WhatsApp list by
    // the first message of chat 1; the records themselves come from the maps.
    results.messages = {results.conversations[1].front()};
    results.whatsAppConversations = {results.whatsAppChats[1].front()};
    // The trashed note is deleted but keeps the deletedSource it was constructed with. It is added
    // last, after the six indexed notes, so it must print "isDeleted" and no "deletedSource".
    NoteRecord trashed;
    trashed.isDeleted = 1;
    results.notes.push_back(trashed);

    const std::string text = streamed([&](JsonWriter& writer) { writeCategories(writer, results); });
    const json categories = json::parse(text);
    // Reprinting the parsed output must give the same text back, which checks that the streamed
    // keys are already in byte order.
    EXPECT_EQ(dumped(categories), text) << "keys in byte order";
    const std::vector<const json*> lists = {&categories["Messages"][0]["messages"],
                                            &categories["Call History"], &categories["Notes"],
                                            &categories["WhatsApp"][0]["messages"]};
    for (const json* list : lists) {
        // ASSERT stops the test if a list is short, so the indexing below stays in range. Notes
        // has one extra record, the trashed note.
        ASSERT_GE(list->size(), sources.size());
        for (std::size_t index = 0; index < sources.size(); ++index) {
            const json& record = (*list)[index];
            if (sources[index].second) {
                // value() returns "" when the key is absent, so a missing source fails as a plain
                // inequality instead of throwing.
                EXPECT_EQ(record.value("deletedSource", ""), sources[index].second) << record;
            } else {
                EXPECT_FALSE(record.contains("deletedSource")) << record;
            }
        }
    }
    EXPECT_FALSE(categories["Notes"].back().contains("deletedSource"));
    EXPECT_EQ(categories["Notes"].back()["isDeleted"], 1);
}

// Whether the document fits the buffer (and goes out only at the end) or fills it many times.
TEST(JsonWriter, AFailedWriteLeavesTheStreamsErrorFlagSet)
{
    // With one text the whole array fits the writer's buffer and is written only by finish. With
    // 100000 texts the buffer fills and is written many times, so a failure is hit both mid-stream
    // and at the end.
    for (const int texts : {1, 100000}) {
        // Writes to /dev/full fail with ENOSPC, so every flush of the writer's output fails.
        std::FILE* full = std::fopen("/dev/full", "w");
        ASSERT_NE(full, nullptr);
        {
            JsonWriter writer(full);
            writer.beginArray();
            for (int index = 0; index < texts; ++index) {
                writer.string("a text long enough to fill the writer's buffer more than once");
            }
            writer.endArray();
            writer.finish();
        }
        // The check runs after the writer is gone: the failure must show on the stream's own error
        // flag, and nothing the writer does on the way out may clear it.
        EXPECT_TRUE(std::ferror(full)) << texts;
        std::fclose(full);
    }
}

} // namespace
} // namespace lumidex::cli
