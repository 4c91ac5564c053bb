// Attachments in recovered conversations: the markup and transcript text of each kind, names
// and coordinates from the backup that try to break out of the page or the folder, and whole
// recover runs that copy a conversation's files beside its pages (HEIC shown through a JPEG,
// files the backup lacks or that vanished or are links, thousands of one name, a cancel).
#include "export/ChatAttachments.h"
#include "export/ChatWriters.h"
#include "export/PageText.h"
#include "export/RecoverRun.h"
#include "platform/ErrorText.h"
#include "platform/ResultCodes.h"
#include "platform/Text.h"
#include "store/FileCopy.h"
#include "tests/fixtures/QuietSource.h"
#include "tests/fixtures/RealMedia.h"
#include "tests/fixtures/SampleMedia.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>

namespace lumidex {
namespace {

using namespace fixtures;
namespace fs = std::filesystem;

// Builds a file attachment as the backup lists it. Without a `path` it gets no fileId or path, and
// the tests expect such a file to count as one the backup lacks. An attachment with a path but no
// entry in the copies shows as "not copied" instead.
MessageAttachment fileAttachment(std::string name, AttachmentKind kind, std::uint64_t size = 0,
                                 std::string path = {})
{
    MessageAttachment attachment;
    attachment.name = std::move(name);
    attachment.kind = kind;
    attachment.size = size;
    attachment.devicePath = "~/Library/SMS/Attachments/00/00/" + attachment.name;
    if (!path.empty()) {
        // The fileId is only a filler that marks the attachment as present in the backup; the
        // tests never read it back.
        attachment.fileId = std::string(40, 'a');
        attachment.path = std::move(path);
    }
    return attachment;
}

// A location carries no file, so a run makes no copy and no row for it; only its name and numbers
// reach the page.
MessageAttachment place(std::string name, double latitude, double longitude)
{
    MessageAttachment attachment;
    attachment.name = std::move(name);
    attachment.kind = AttachmentKind::Location;
    attachment.latitude = latitude;
    attachment.longitude = longitude;
    return attachment;
}

// The card text is what a run writes out as `<name>.vcf` beside the page, as the Bo.vcf check in
// the first run test shows.
MessageAttachment contactCard(std::string name, std::string card)
{
    MessageAttachment attachment;
    attachment.name = std::move(name);
    attachment.kind = AttachmentKind::Contact;
    attachment.contactCard = std::move(card);
    return attachment;
}

// Messages hold their attachments as a shared const list. Copies are looked up by the element
// itself, so callers must pass elements of this very list.
AttachmentList listOf(std::vector<MessageAttachment> attachments)
{
    return std::make_shared<const std::vector<MessageAttachment>>(std::move(attachments));
}

// `file` is the path the page links to. `shown`, when set, is the image the page displays in its
// place, as with a HEIC shown through a JPEG.
AttachmentCopy copied(std::string file, std::string shown = {})
{
    return {AttachmentCopy::State::Copied, std::move(file), std::move(shown)};
}

TEST(ChatAttachmentMarkup, EachKindAndStateShowsAsItShould)
{
    struct Case
    {
        const char* what;
        MessageAttachment attachment;
        // An empty copy means nothing is added to the copies, which the markup shows as "not
        // copied" for a file with a path.
        std::optional<AttachmentCopy> copy;
        std::string html;
        std::string transcript;
    };
    const std::vector<Case> cases = {
        {"a JPEG links its copy and shows it",
         fileAttachment("IMG_1.jpeg", AttachmentKind::Picture, 2048, "/b/1"),
         copied("attachments/IMG_1.jpeg"),
         "<div class=\"attachment picture\"><a href=\"attachments/IMG_1.jpeg\"><img "
         "src=\"attachments/IMG_1.jpeg\" alt=\"IMG_1.jpeg\" loading=\"lazy\"></a><span "
         "class=\"file-line\">IMG_1.jpeg <span class=\"file-size\">2.0 "
         "KB</span></span></div>",
         " [Picture: attachments/IMG_1.jpeg]"},
        {"a HEIC shows its JPEG and links the original",
         fileAttachment("IMG_2.HEIC", AttachmentKind::Picture, 0, "/b/2"),
         copied("attachments/IMG_2.HEIC", "attachments/IMG_2.JPG"),
         "<div class=\"attachment picture\"><a href=\"attachments/IMG_2.JPG\"><img "
         "src=\"attachments/IMG_2.JPG\" alt=\"IMG_2.HEIC\" loading=\"lazy\"></a><span class=\"file-line\"><a "
         "href=\"attachments/IMG_2.HEIC\">IMG_2.HEIC</a></span></div>",
         " [Picture: attachments/IMG_2.HEIC]"},
        {"a voice message gets a player",
         fileAttachment("Audio Message.caf", AttachmentKind::Sound, 5, "/b/3"),
         copied("attachments/Audio Message.caf"),
         "<div class=\"attachment sound\"><audio controls preload=\"none\" "
         "src=\"attachments/Audio%20Message.caf\"></audio><span class=\"file-line\"><a "
         "href=\"attachments/Audio%20Message.caf\">Audio Message.caf</a> <span class=\"file-size\">5 "
         "bytes</span></span></div>",
         " [Sound: attachments/Audio Message.caf]"},
        {"a video gets a player", fileAttachment("clip.mov", AttachmentKind::Video, 3u << 30, "/b/4"),
         copied("attachments/clip.mov"),
         "<div class=\"attachment video\"><video controls preload=\"metadata\" "
         "src=\"attachments/clip.mov\"></video><span class=\"file-line\"><a "
         "href=\"attachments/clip.mov\">clip.mov</a> <span class=\"file-size\">3.0 GB</span></span></div>",
         " [Video: attachments/clip.mov]"},
        {"another file is a link", fileAttachment("report.pdf", AttachmentKind::Other, 0, "/b/5"),
         copied("attachments/report.pdf"),
         "<div class=\"attachment file\"><span class=\"file-line\"><a "
         "href=\"attachments/report.pdf\">report.pdf</a></span></div>",
         " [File: attachments/report.pdf]"},
        {"a file the backup lacks", fileAttachment("IMG_9.HEIC", AttachmentKind::Picture, 1536),
         AttachmentCopy {AttachmentCopy::State::NotInBackup},
         "<div class=\"attachment picture\"><span class=\"file-line\">IMG_9.HEIC "
         "<span class=\"file-size\">1.5 KB</span> <em class=\"absent\">not in the backup</em></span></div>",
         " [Picture: IMG_9.HEIC, not in the backup]"},
        {"a copy that failed", fileAttachment("a.jpg", AttachmentKind::Picture, 0, "/b/6"),
         AttachmentCopy {AttachmentCopy::State::Failed},
         "<div class=\"attachment picture\"><span class=\"file-line\">a.jpg "
         "<em "
         "class=\"absent\">could not be copied</em></span></div>",
         " [Picture: a.jpg, could not be copied]"},
        {"a file without a copy was not copied", fileAttachment("b.jpg", AttachmentKind::Picture, 0, "/b/7"),
         std::nullopt,
         "<div class=\"attachment picture\"><span class=\"file-line\">b.jpg "
         "<em "
         "class=\"absent\">not copied</em></span></div>",
         " [Picture: b.jpg, not copied]"},
        {"a place links the map by its numbers", place("Caf\xC3\xA9 <Lyon>", 45.764043, -4.835659),
         std::nullopt,
         "<div class=\"attachment location\"><span class=\"place-name\">Caf\xC3\xA9 &lt;Lyon&gt;</span> <a "
         "href=\"https://www.openstreetmap.org/?mlat=45.764043&amp;mlon=-4.835659#map=16/45.764043/"
         "-4.835659\">45.764043, -4.835659</a></div>",
         " [Location: Caf\xC3\xA9 <Lyon>, 45.764043, -4.835659]"},
        {"a place out of range gets no link", place("", 91.0, 0.0), std::nullopt,
         "<div class=\"attachment location\"><em class=\"absent\">no coordinates</em></div>",
         " [Location: no coordinates]"},
        {"a place that is no number gets no link", place("", std::nan(""), 1.0), std::nullopt,
         "<div class=\"attachment location\"><em class=\"absent\">no coordinates</em></div>",
         " [Location: no coordinates]"},
        {"a contact card links its .vcf", contactCard("Anna Example", "BEGIN:VCARD"),
         copied("attachments/Anna Example.vcf"),
         "<div class=\"attachment contact\"><a href=\"attachments/Anna%20Example.vcf\">Anna "
         "Example</a></div>",
         " [Contact: attachments/Anna Example.vcf]"},
        {"markup and control characters in a name",
         fileAttachment("<img src=x onerror=\"a\">\n\x1B[2J.png", AttachmentKind::Other),
         AttachmentCopy {AttachmentCopy::State::NotInBackup},
         "<div class=\"attachment file\"><span class=\"file-line\">&lt;img src=x "
         "onerror=&quot;a&quot;&gt;__[2J.png <em class=\"absent\">not in the backup</em></span></div>",
         " [File: <img src=x onerror=\"a\">__[2J.png, not in the backup]"},
        {"a copy whose name reads like a scheme stays a relative link",
         fileAttachment("javascript:alert(1)#?.txt", AttachmentKind::Other, 0, "/b/8"),
         copied("attachments/javascript:alert(1)#?.txt"),
         "<div class=\"attachment file\"><span class=\"file-line\"><a "
         "href=\"attachments/javascript%3Aalert%281%29%23%3F.txt\">javascript:alert(1)#?.txt</a></span></"
         "div>",
         " [File: attachments/javascript:alert(1)#?.txt]"},
    };
    // Each case gets a fresh list and fresh copies, so no case can find another's copy.
    for (const Case& test : cases) {
        const AttachmentList list = listOf({test.attachment});
        AttachmentCopies copies;
        if (test.copy) {
            // The copy is keyed by the element inside `list`. Adding `test.attachment` instead
            // would not be found, since a copy of an attachment is a different key.
            copies.add(list->front(), *test.copy);
        }
        // The case description goes into the failure message, so a failing row can be told apart
        // in the table.
        EXPECT_EQ(attachmentsHtml(list, copies), test.html) << test.what;
        EXPECT_EQ(attachmentsTranscriptText(list, copies), test.transcript) << test.what;
    }
    // A null list is allowed and yields no markup at all.
    EXPECT_EQ(attachmentsHtml(nullptr, {}), "");
}

// Concatenates `text` `times` times; zero times gives an empty string.
std::string repeated(std::string_view text, std::size_t times)
{
    std::string result;
    for (std::size_t index = 0; index < times; ++index) {
        result += text;
    }
    return result;
}

// A name as the page shows it: made safe, then escaped.
std::string pageName(std::string_view name)
{
    // Control characters become "_" before escaping, so a newline never reaches the page. In the
    // markup case above, "\n" followed by an escape byte comes out as "__".
    return htmlEscape(platform::replaceControlCharacters(name, "_"));
}

// The markup of an attachment is written into room reserved for names and paths as they are;
// names and paths that grow up to six times when escaped or encoded must come out whole all
// the same, in the picture (name twice, path twice), in the caption and on the transcript line.
TEST(ChatAttachmentMarkup, NamesAndPathsFarLongerOnceEscapedComeOutWhole)
{
    // Each of the 300 spaces becomes the three bytes "%20" in the href, tripling that part of the
    // path.
    const std::string path = "attachments/" + std::string(300, ' ') + ".jpg";
    const std::string href = "attachments/" + repeated("%20", 300) + ".jpg";
    // Ten thousand '&' grow fivefold as "&amp;" and '"' sixfold as "&quot;", the largest growth.
    // Plain 'x' and a two-byte name check that the no-growth case is untouched. The mixed name
    // combines escaping, control replacement and invalid bytes in one string.
    for (const std::string& name :
         {std::string(10000, '&'), std::string(10000, '<'), std::string(10000, '"'), std::string(10000, 'x'),
          repeated("\xF0\x9F\x98\x80", 2500), std::string(3000, '\xFF'),
          repeated("\"&\xFF\n\xE2\x80\xAE", 2000), std::string("\xC3\xA9")}) {
        // The same name appears in both entries: a copied picture puts it in alt and in the
        // caption, and a missing file puts it in a second caption. So every place a name is
        // written must hold the full escaped length.
        const AttachmentList list = listOf({fileAttachment(name, AttachmentKind::Picture, 2048, "/b/1"),
                                            fileAttachment(name, AttachmentKind::Other, 0)});
        AttachmentCopies copies;
        copies.add((*list)[0], copied(path));
        copies.add((*list)[1], AttachmentCopy {AttachmentCopy::State::NotInBackup});
        // The expected text is built from the same two helpers the rules name, so it states the
        // rule rather than a hand-written copy.
        const std::string shown = pageName(name);
        EXPECT_EQ(attachmentsHtml(list, copies),
                  "<div class=\"attachment picture\"><a href=\"" + href + "\"><img src=\"" + href +
                      "\" alt=\"" + shown + "\" loading=\"lazy\"></a><span class=\"file-line\">" + shown +
                      " <span class=\"file-size\">2.0 KB</span></span></div>"
                      "<div class=\"attachment file\"><span class=\"file-line\">" +
                      shown + " <em class=\"absent\">not in the backup</em></span></div>")
            << name.substr(0, 8);
        // The transcript replaces control characters but does not HTML-escape, and shows the
        // copied path unencoded.
        EXPECT_EQ(attachmentsTranscriptText(list, copies),
                  " [Picture: " + path + "] [File: " + platform::replaceControlCharacters(name, "_") +
                      ", not in the backup]")
            << name.substr(0, 8);
    }
}

// Names and paths are looked at eight bytes at a time: every byte, at every place of a word and
// in the short and overlapping last words, shows as the rules say (made safe and escaped in a
// name; kept as it is or percent-encoded in a path).
TEST(ChatAttachmentMarkup, EveryByteAnywhereInANameOrPathShowsAsTheRulesSay)
{
    // These bytes are left as they are in an href: digits, ASCII letters, "-._~" and "/". Every
    // other byte becomes '%' and two upper-case hex digits.
    const auto kept = [](unsigned char byte) {
        return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            std::string_view("-._~/").find(static_cast<char>(byte)) != std::string_view::npos;
    };
    // All 256 byte values are tried, at every position of every length below.
    for (unsigned value = 0; value < 256; ++value) {
        const auto byte = static_cast<unsigned char>(value);
        // The lengths sit around the 8-byte steps: 7, 8, 9, 15, 16, 17, plus 1 and 2 for inputs
        // shorter than one step. 26 is three full steps and a 2-byte tail. Together that is 101
        // positions per byte, 25856 cases in all.
        for (const std::size_t length : {1u, 2u, 7u, 8u, 9u, 15u, 16u, 17u, 26u}) {
            for (std::size_t at = 0; at < length; ++at) {
                // The filler 'a' is plain in both a name and a path, so only the placed byte can
                // change the output.
                std::string text(length, 'a');
                text[at] = static_cast<char>(byte);
                const AttachmentList list = listOf({fileAttachment(text, AttachmentKind::Other, 0)});
                // ASSERT stops at the first wrong byte instead of reporting thousands of follow-on
                // failures.
                ASSERT_EQ(attachmentsHtml(list, {}),
                          "<div class=\"attachment file\"><span class=\"file-line\">" + pageName(text) +
                              " <em class=\"absent\">not in the backup</em></span></div>")
                    << value << " at " << at << " of " << length;

                std::string href = text;
                if (!kept(byte)) {
                    static constexpr char hexDigits[] = "0123456789ABCDEF";
                    // Example: ':' is 0x3A, so byte >> 4 picks '3' and byte & 0x0F picks 'A',
                    // giving "%3A". This matches the scheme-looking name in the markup table.
                    href.replace(at, 1, {'%', hexDigits[byte >> 4], hexDigits[byte & 0x0F]});
                }
                ASSERT_EQ(relativeHref(text), href) << value << " at " << at << " of " << length;
            }
        }
    }
}

// The writers ask in the order of adding, pass after pass; any other order finds the same.
TEST(ChatAttachmentCopies, LookUpsInAnyOrderFindTheirOwnCopy)
{
    // The location at index 2 never gets a copy and must not be found.
    const AttachmentList list =
        listOf({fileAttachment("a", AttachmentKind::Other), fileAttachment("b", AttachmentKind::Other),
                place("c", 1, 2), fileAttachment("d", AttachmentKind::Other)});
    const std::vector<MessageAttachment>& items = *list;
    AttachmentCopies copies;
    for (const std::size_t index : {0u, 1u, 3u}) {
        copies.add(items[index], copied("attachments/" + items[index].name));
    }
    // A second add for an attachment that already has a copy is ignored. The count stays 3, and
    // the lookups below still find "attachments/a", not "attachments/again".
    copies.add(items[0], copied("attachments/again")); // one copy per attachment
    EXPECT_EQ(copies.size(), 3u);
    // Two passes, each walking forward then backward, show that a lookup does not depend on the
    // order of adding.
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::size_t index : {0u, 1u, 2u, 3u, 3u, 1u, 0u}) {
            const AttachmentCopy* copy = copies.find(items[index]);
            if (index == 2) {
                EXPECT_EQ(copy, nullptr);
            } else {
                ASSERT_NE(copy, nullptr);
                EXPECT_EQ(copy->file, "attachments/" + items[index].name) << pass << " " << index;
            }
        }
    }
    // `other` has the same name and fields as items[0], yet is not found. Lookup is by the object
    // in the list, not by its contents.
    const MessageAttachment other = items[0];
    EXPECT_EQ(copies.find(other), nullptr) << "by the attachment itself, not by its name";
}

TEST(ChatAttachmentMarkup, MapLinksAreMadeOfNumbersOnly)
{
    // Both numbers are written with six decimals, sign kept, in the query and again in the map
    // fragment.
    EXPECT_EQ(openStreetMapLink(-33.8568, 151.2153),
              "https://www.openstreetmap.org/?mlat=-33.856800&mlon=151.215300#map=16/-33.856800/151.215300");
    // The bounds are inclusive: a latitude of exactly 90 and a longitude of exactly -180 still get
    // a link.
    EXPECT_EQ(openStreetMapLink(90.0, -180.0),
              "https://www.openstreetmap.org/?mlat=90.000000&mlon=-180.000000#map=16/90.000000/-180.000000");
    // Anything beyond ±90 or ±180, infinite, NaN or huge gives an empty string. The markup then
    // shows "no coordinates" instead of a link.
    for (const auto& [latitude, longitude] :
         std::vector<std::pair<double, double>> {{90.0001, 0},
                                                 {0, 180.5},
                                                 {std::numeric_limits<double>::infinity(), 0},
                                                 {0, -std::numeric_limits<double>::infinity()},
                                                 {std::nan(""), 0},
                                                 {1e300, 1e300}}) {
        EXPECT_EQ(openStreetMapLink(latitude, longitude), "") << latitude << ", " << longitude;
    }
}

TEST(ChatAttachmentMarkup, ByteSizes)
{
    // One byte takes the singular form.
    EXPECT_EQ(byteSizeText(1), "1 byte");
    // Below 1024 the size is a plain count of bytes with no decimals.
    EXPECT_EQ(byteSizeText(1023), "1023 bytes");
    // 35328 / 1024 is exactly 34.5.
    EXPECT_EQ(byteSizeText(34 * 1024 + 512), "34.5 KB");
    EXPECT_EQ(byteSizeText(4ull << 30), "4.0 GB");
    // 2^64 - 1 bytes divided by 1024 four times rounds to 2^24. TB is the largest unit, so the
    // number is not scaled further.
    EXPECT_EQ(byteSizeText(std::numeric_limits<std::uint64_t>::max()), "16777216.0 TB");
    // 1280 / 1024 = 1.25 is exact in binary, so the tie goes to the even digit, 2.
    EXPECT_EQ(byteSizeText(1280), "1.2 KB") << "1.25 rounds half to even";
    EXPECT_EQ(byteSizeText(1331), "1.3 KB");
    // 1048575 / 1024 is just under 1024, so it stays in KB and only the rounding to one decimal
    // lifts it to 1024.0.
    EXPECT_EQ(byteSizeText((1ull << 20) - 1), "1024.0 KB") << "rounded up, still in KB";
}

// Sizes are rounded in whole numbers where the double they stand for is exact: the texts are
// those of formatting that double, checked at every size up to 256 KiB, at the halfway sizes of
// every unit, around the limit of exact doubles and at sizes spread over the whole range.
TEST(ChatAttachmentMarkup, ByteSizesAsTheirDoublesFormatThem)
{
    // The reference: divide by 1024 as a double, step up a unit while the value is at least 1024,
    // stopping at TB, then format with one fixed decimal.
    const auto formatted = [](std::uint64_t bytes) {
        static constexpr const char* units[] = {"KB", "MB", "GB", "TB"};
        double value = static_cast<double>(bytes) / 1024.0;
        std::size_t unit = 0;
        // `unit + 1 < std::size(units)` caps the climb at TB, which is how the largest size stays
        // "16777216.0 TB".
        while (value >= 1024.0 && unit + 1 < std::size(units)) {
            value /= 1024.0;
            ++unit;
        }
        char text[32];
        // to_chars with fixed precision rounds the exact binary value of the double, so exact ties
        // go to even.
        const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
        return std::string(text, written.ptr) + " " + units[unit];
    };
    std::vector<std::uint64_t> sizes;
    // Every byte count from 1 KiB to 256 KiB inclusive, 261121 sizes.
    for (std::uint64_t bytes = 1024; bytes <= 256 * 1024; ++bytes) {
        sizes.push_back(bytes);
    }
    // Shifts 10, 20, 30 and 40 are the KB, MB, GB and TB steps.
    for (unsigned shift = 10; shift <= 40; shift += 10) {
        for (std::uint64_t tenths = 0; tenths < 20000; ++tenths) {
            // `halfway` is tenths units plus half a unit. A tenth of it lands on a size where the
            // first decimal is about to change. Example: shift 10, tenths 12 gives 12800 / 10 =
            // 1280, the 1.25 KB tie. The sizes one byte apart test both sides of that point.
            const std::uint64_t halfway = (tenths << shift) + (std::uint64_t {1} << (shift - 1));
            for (const std::uint64_t bytes : {halfway / 10, halfway / 10 + 1}) {
                sizes.push_back(bytes);
            }
        }
    }
    // Above 2^53 not every integer is a double, so the cast itself rounds. These eight sizes check
    // that the text follows the double even there.
    for (std::uint64_t around = (std::uint64_t {1} << 53) - 4; around < (std::uint64_t {1} << 53) + 4;
         ++around) {
        sizes.push_back(around);
    }
    // Growing by ×3 + 7 spreads sizes over the whole range, and stopping below max / 3 keeps the
    // next step from overflowing.
    for (std::uint64_t bytes = 1024; bytes < std::numeric_limits<std::uint64_t>::max() / 3;
         bytes = bytes * 3 + 7) {
        sizes.push_back(bytes);
    }
    for (const std::uint64_t bytes : sizes) {
        // Small halfway sizes fall below 1024, where the text is in bytes and the reference does
        // not apply.
        if (bytes >= 1024) {
            ASSERT_EQ(byteSizeText(bytes), formatted(bytes)) << bytes;
        }
    }
}

// Copies as the local source does.
class FileSource : public QuietSource
{
public:
    // Forwards to copyFileWithProgress, so runs copy the real files written under the temp folder.
    std::int32_t copyFile(const std::string& source, const std::string& destination,
                          const CopyProgressCallback& progress) override
    {
        return copyFileWithProgress(source, destination, progress);
    }
    // Reports success without copying anything; no test here reads the database.
    std::int32_t copyMessagesDatabase(const std::string&) override { return 0; }
};

// Lays out a temp folder with templates, a backup folder and an output root, then runs a full
// recover over whatever the test adds to `results`.
class ChatAttachmentRunTest : public ::testing::Test
{
protected:
    ChatAttachmentRunTest()
    {
        // Every category template is the same small text with title and content placeholders. The
        // run is expected to load them with result 0.
        for (const char* name :
             {"CallHistory.html", "Notes.html", "contacts.html", "Sms.html", "WhatsApp.html",
              "Voicemail.html", "VoiceMemos.html", "Calendar.html", "Reminders.html", "SafariHistory.html"}) {
            writeFile(temp / (std::string("templates/") + name), "<h1>{|title|}</h1>\n{|content|}<end>");
        }
        setup.recoverRoot = temp / "out";
        setup.templateFolder = temp / "templates";
        // folder() and the WhatsApp chat folder name carry a suffix that must match what the run
        // makes of this start time; changing it changes those paths.
        setup.startTime = 1709405110;
    }

    // Writes `bytes` under backup/ and returns the path, which the tests use as the attachment's
    // path in the backup.
    std::string stored(const std::string& name, std::string_view bytes)
    {
        const std::string path = temp / ("backup/" + name);
        writeFile(path, bytes);
        return path;
    }

    // One conversation with Anna whose messages carry `attachments`, one list per message.
    void addConversation(std::vector<std::vector<MessageAttachment>> attachments)
    {
        // A conversation needs its first message in `results.messages`; each attachment message
        // below starts as a copy of it.
        results.messages.push_back({0, 0, 1, 42, "2024-01-01 00:00:00", "+1", "Anna", "hi"});
        std::vector<MessageRecord>& messages = results.conversations[42];
        for (std::vector<MessageAttachment>& list : attachments) {
            MessageRecord message = results.messages.back();
            // The text is cleared so each transcript "Content:" line holds only the attachments.
            message.text = "";
            message.attachments = listOf(std::move(list));
            messages.push_back(message);
        }
        statistics.addCategory(ItemKind::Messages, {{2, 0, {}}});
    }

    // Builds the run, expects the templates to load, starts it and blocks until it ends. The run
    // is returned so the test can read counts and rows.
    std::unique_ptr<RecoverRun> run(RecoverEvents events = {})
    {
        auto recover = std::make_unique<RecoverRun>(statistics, results, source, setup, std::move(events));
        EXPECT_EQ(recover->loadTemplates(), 0);
        recover->start();
        recover->waitUntilFinished();
        return recover;
    }

    std::string folder() const { return temp / "out/Message/Anna-20240302184510"; }

    TempFolder temp;
    FileSource source;
    RecoverSetup setup;
    ScanResults results;
    CStatisticsObj statistics;
};

TEST_F(ChatAttachmentRunTest, AConversationWritesItsFilesBesideItsPages)
{
    const std::string jpeg = sampleOfType("jpg");
    const std::string heic = makeHeic();
    addConversation(
        {{fileAttachment("IMG_1.jpeg", AttachmentKind::Picture, jpeg.size(), stored("f1", jpeg)),
          fileAttachment("IMG_2.HEIC", AttachmentKind::Picture, heic.size(), stored("f2", heic))},
         {fileAttachment("Audio Message.caf", AttachmentKind::Sound, 4, stored("f3", "caff")),
          fileAttachment("IMG_9.HEIC", AttachmentKind::Picture, 99)},
         {contactCard("Bo", "BEGIN:VCARD\r\nFN:Bo\r\nEND:VCARD\r\n"), place("Home", 52.52, 13.405)}});
    // The run copies the four files the backup holds, writes a JPEG next to the HEIC and writes
    // Bo's card as a .vcf.
    const auto recover = run();

    const std::string attachments = folder() + "/attachments";
    EXPECT_EQ(readFile(attachments + "/IMG_1.jpeg"), jpeg);
    EXPECT_EQ(readFile(attachments + "/IMG_2.HEIC"), heic) << "the original is kept";
    // Only the first two bytes are checked, enough to tell the page image is a JPEG without fixing
    // the converter's exact output.
    EXPECT_EQ(readFile(attachments + "/IMG_2.JPG").substr(0, 2), "\xFF\xD8") << "a JPEG for the page";
    EXPECT_EQ(readFile(attachments + "/Audio Message.caf"), "caff");
    EXPECT_EQ(readFile(attachments + "/Bo.vcf"), "BEGIN:VCARD\r\nFN:Bo\r\nEND:VCARD\r\n");
    // A file the backup lacks leaves no empty file behind.
    EXPECT_FALSE(fs::exists(attachments + "/IMG_9.HEIC"));

    // One item and five attachment files, the one the backup lacks a failure.
    const RecoverCounts counts = recover->counts();
    // The HEIC's extra JPEG is not counted, and the place has no file. `done` includes the
    // failure, so done equals total.
    EXPECT_EQ(counts.total, 6);
    EXPECT_EQ(counts.done, 6);
    EXPECT_EQ(counts.failed, 1);
    const std::vector<RecoverRow> rows = recover->rows();
    ASSERT_EQ(rows.size(), 6u);
    // The tests expect the failed row first, the copies after it and the page last.
    EXPECT_EQ(rows[0].path, attachments + "/IMG_9.HEIC");
    EXPECT_EQ(rows[0].status, "Not in the backup.");
    EXPECT_EQ(rows[0].error, result::NotInBackup);
    EXPECT_EQ(rows[1].path, attachments + "/IMG_1.jpeg");
    EXPECT_EQ(rows[5].path, folder() + "/Anna(+1).html") << "the page is still written";

    const std::string page = readFile(folder() + "/Anna(+1).html");
    EXPECT_NE(page.find("<img src=\"attachments/IMG_2.JPG\""), std::string::npos);
    EXPECT_NE(page.find("href=\"attachments/IMG_2.HEIC\""), std::string::npos);
    EXPECT_NE(page.find("<audio controls preload=\"none\" src=\"attachments/Audio%20Message.caf\">"),
              std::string::npos);
    EXPECT_NE(page.find("IMG_9.HEIC <span class=\"file-size\">99 bytes</span> <em "
                        "class=\"absent\">not in the backup</em>"),
              std::string::npos);
    EXPECT_NE(page.find("href=\"attachments/Bo.vcf\""), std::string::npos);
    EXPECT_NE(page.find("mlat=52.520000&amp;mlon=13.405000"), std::string::npos);
    // Every link on the page is relative, so moving the output folder keeps them working.
    EXPECT_EQ(page.find(temp.path()), std::string::npos) << "no link names the folder it was written to";

    // The transcript has one CRLF-terminated "Content:" line per message, with the attachments in
    // list order.
    const std::string transcript = readFile(folder() + "/Anna(+1).txt");
    EXPECT_NE(transcript.find(
                  "   Content: [Picture: attachments/IMG_1.jpeg] [Picture: attachments/IMG_2.HEIC]\r\n"),
              std::string::npos);
    EXPECT_NE(
        transcript.find("   Content: [Sound: attachments/Audio Message.caf] [Picture: IMG_9.HEIC, not in "
                        "the backup]\r\n"),
        std::string::npos);
}

TEST_F(ChatAttachmentRunTest, StoredFilesThatVanishedOrAreLinksAreFailuresNeverFollowed)
{
    writeFile(temp / "secret", "not from the backup");
    // A link pointing out of the backup, used below as an attachment's stored path.
    fs::create_symlink(temp / "secret", temp / "backup-link");
    // The backup folder exists but "gone" is never written, so that copy finds no file.
    fs::create_directories(temp / "backup");
    addConversation({{fileAttachment("gone.jpg", AttachmentKind::Picture, 1, temp / "backup/gone"),
                      fileAttachment("link.jpg", AttachmentKind::Picture, 1, temp / "backup-link"),
                      fileAttachment("fine.txt", AttachmentKind::Other, 2, stored("fine", "ok"))}});
    const auto recover = run();
    // Two failures; done counts them along with the good file and the page, 4 in all.
    EXPECT_EQ(recover->counts().failed, 2);
    EXPECT_EQ(recover->counts().done, 4);
    const std::vector<RecoverRow> rows = recover->rows();
    ASSERT_EQ(rows.size(), 4u);
    // Each failure's status is the platform text for its error number: ELOOP for the link, ENOENT
    // for the missing file.
    EXPECT_EQ(rows[0].status, platform::errorText(ELOOP));
    EXPECT_EQ(rows[1].status, platform::errorText(ENOENT));
    EXPECT_FALSE(fs::exists(folder() + "/attachments/link.jpg"));
    const std::string page = readFile(folder() + "/Anna(+1).html");
    // A failed copy shows "could not be copied" on the page, with the size the backup recorded.
    EXPECT_NE(page.find("gone.jpg <span class=\"file-size\">1 byte</span> <em class=\"absent\">could not "
                        "be copied</em>"),
              std::string::npos);
    EXPECT_NE(page.find("href=\"attachments/fine.txt\""), std::string::npos);
}

TEST_F(ChatAttachmentRunTest, HostileNamesStayInTheAttachmentFolder)
{
    const std::string bytes = "x";
    addConversation(
        {{fileAttachment("../../../escape.sh", AttachmentKind::Other, 1, stored("a", bytes)),
          fileAttachment("..", AttachmentKind::Other, 1, stored("b", bytes)),
          fileAttachment("", AttachmentKind::Other, 1, stored("c", bytes)),
          fileAttachment("a\nb\x1B.txt", AttachmentKind::Other, 1, stored("d", bytes)),
          fileAttachment(std::string(400, 'n') + ".jpg", AttachmentKind::Picture, 1, stored("e", bytes)),
          contactCard("../card", "BEGIN:VCARD")}});
    // None of these names makes the copy fail; each is turned into a usable name instead.
    const auto recover = run();
    EXPECT_EQ(recover->counts().failed, 0);
    // Only files directly in the attachments folder are collected; the two checks at the end cover
    // anything written above it.
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(temp / "out")) {
        if (entry.is_regular_file() && entry.path().parent_path() == fs::path(folder() + "/attachments")) {
            names.insert(entry.path().filename());
        }
    }
    // "/" and control characters become "_". ".." and the empty name both become "_", and the
    // second of them gets "(1)". The 400-character name is cut to 242 characters before its
    // extension. The card keeps its ".vcf" after the same replacement.
    EXPECT_EQ(names,
              (std::set<std::string> {"_", "_(1)", ".._.._.._escape.sh", "a_b_.txt", ".._card.vcf",
                                      std::string(242, 'n') + ".jpg"}));
    EXPECT_FALSE(fs::exists(temp / "escape.sh"));
    EXPECT_FALSE(fs::exists(temp / "out/card.vcf"));
}

TEST_F(ChatAttachmentRunTest, TenThousandAttachmentsOfOneNameInOneMessage)
{
    const std::string path = stored("one", "1234");
    std::vector<MessageAttachment> many(10000,
                                        fileAttachment("image.jpeg", AttachmentKind::Picture, 4, path));
    addConversation({std::move(many)});
    const auto recover = run();
    EXPECT_EQ(recover->counts().total, 10001);
    EXPECT_EQ(recover->counts().done, 10001);
    EXPECT_EQ(recover->counts().failed, 0);
    // 10000 copies plus the page make 10001. The first copy keeps the plain name and the last is
    // numbered (9999).
    EXPECT_EQ(readFile(folder() + "/attachments/image(9999).jpeg"), "1234");
    const std::string page = readFile(folder() + "/Anna(+1).html");
    // Parentheses are not in the kept set, so the href encodes them as %28 and %29.
    EXPECT_NE(page.find("src=\"attachments/image%289999%29.jpeg\""), std::string::npos);
}

TEST_F(ChatAttachmentRunTest, ACancelCopiesNothingMoreAndThePageSaysSo)
{
    const std::string path = stored("one", "1234");
    addConversation({{fileAttachment("a.jpg", AttachmentKind::Picture, 4, path),
                      fileAttachment("b.jpg", AttachmentKind::Picture, 4, path)}});
    RecoverRun* running = nullptr;
    RecoverEvents events;
    // Each added row cancels the run, so only the first copy finishes before the cancel is seen.
    events.rowAdded = [&](const RecoverRow&, bool) { running->cancel(); };
    auto recover = std::make_unique<RecoverRun>(statistics, results, source, setup, std::move(events));
    // `running` must be set before start(), since the callback dereferences it from the run's
    // first row.
    running = recover.get();
    ASSERT_EQ(recover->loadTemplates(), 0);
    recover->start();
    recover->waitUntilFinished();
    // Only a.jpg's row counts as done. The transcript is still written and says b.jpg was not
    // copied.
    EXPECT_EQ(recover->counts().done, 1);
    EXPECT_TRUE(fs::exists(folder() + "/attachments/a.jpg"));
    EXPECT_FALSE(fs::exists(folder() + "/attachments/b.jpg"));
    const std::string transcript = readFile(folder() + "/Anna(+1).txt");
    EXPECT_NE(transcript.find("[Picture: attachments/a.jpg] [Picture: b.jpg, not copied]"),
              std::string::npos);
}

TEST_F(ChatAttachmentRunTest, AWhatsAppChatListsItsAttachmentsInTheCsvToo)
{
    // The chat's display name and its address together form the folder and file names used below.
    auto chat = std::make_shared<WhatsAppChatNames>(WhatsAppChatNames {"Bo", "49170@s.whatsapp.net", "Bo"});
    WhatsAppMessage message;
    // The session number must match the key in `whatsAppChats` for the message to land in that
    // chat.
    message.chatSession = 3;
    message.dateText = "2024-01-01 00:00:00";
    message.senderName = "Bo";
    message.chat = chat;
    message.attachments = listOf({fileAttachment("PTT-1.opus", AttachmentKind::Sound, 4, stored("v", "Oggs")),
                                  place("", 48.8584, 2.2945)});
    results.whatsAppConversations.push_back(message);
    results.whatsAppChats[3] = {message};
    statistics.addCategory(ItemKind::WhatsApp, {{2, 0, {}}});
    const auto recover = run();
    // The voice note and the page make 2.
    EXPECT_EQ(recover->counts().total, 2) << "the place has no file";
    EXPECT_EQ(recover->counts().failed, 0);
    const std::string chatFolder = temp / "out/WhatsApp Message/Bo(49170@s.whatsapp.net)-20240302184510";
    EXPECT_EQ(readFile(chatFolder + "/attachments/PTT-1.opus"), "Oggs");
    // The CSV quotes the field that holds the attachments. A place with an empty name shows only
    // its six-decimal numbers.
    EXPECT_NE(readFile(chatFolder + "/Bo(49170@s.whatsapp.net).csv")
                  .find(",Received,\"[Sound: attachments/PTT-1.opus] [Location: 48.858400, 2.294500]\"\r\n"),
              std::string::npos);
    EXPECT_NE(readFile(chatFolder + "/Bo(49170@s.whatsapp.net).html").find("<audio controls"),
              std::string::npos);
}

} // namespace
} // namespace lumidex
