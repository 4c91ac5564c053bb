// The writers of the categories after the first five, on records made by hand: table rows and
// CSV lines that no text can break, links only to web addresses, recording names, iCalendar
// files read back with libical, and the Netscape bookmark file's structure.
#include "export/BookmarkFile.h"
#include "export/CsvTables.h"
#include "export/IcsCalendar.h"
#include "export/PageText.h"
#include "export/RecordFileNames.h"
#include "export/TableRows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <libical/ical.h>
#include <memory>
#include <regex>

namespace lumidex {
namespace {

// 2024-03-02 18:45:10 UTC
constexpr std::time_t stamp = 1709405110;

// Runs the test's body in a fixed local zone, so that local date text means one moment.
class LocalZone
{
public:
    // Saves TZ if it is set, then sets the new zone and calls tzset so local time conversions use
    // it at once.
    explicit LocalZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        // Kept apart from m_old, so an unset TZ is unset again afterwards rather than set to
        // empty.
        m_had = old != nullptr;
        if (m_had) {
            m_old = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Restores the saved TZ or removes it, and calls tzset again so later tests see the process's
    // own zone.
    ~LocalZone()
    {
        if (m_had) {
            ::setenv("TZ", m_old.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    // A copy would restore TZ twice, and the second restore could undo a newer zone.
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

TEST(WebAddresses, OnlyHttpAndHttpsBecomeLinks)
{
    // Each address with whether it must become a link; leading blanks, control characters, other
    // schemes and a scheme with nothing after it stay text.
    const struct
    {
        const char* url;
        bool linked;
    } cases[] = {
        {"https://example.org/a?b=1&c=\"2\"", true},
        {"HTTP://EXAMPLE.ORG", true},
        {"javascript:alert(1)", false},
        {" https://example.org", false},
        {"java\nscript:https://x", false},
        {"https://exa\tmple.org", false},
        {"file:///etc/passwd", false},
        {"data:text/html,<b>x</b>", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& c : cases) {
        std::string html;
        appendLinkOrText(html, c.url, c.url);
        // An address is linked exactly when an anchor tag is written.
        EXPECT_EQ(html.find("<a ") != std::string::npos, c.linked) << c.url;
        // This only bites for the unlinked cases, whose output must hold no '<' at all, so their
        // text is fully escaped.
        EXPECT_EQ(html.find('<', c.linked ? 1 : 0) != std::string::npos && !c.linked, false) << html;
        // No double quote may appear after the opening tag of a link, or anywhere in plain text,
        // so quotes are escaped as entities.
        EXPECT_EQ(html.find('"', c.linked ? html.find('>') : 0), std::string::npos) << html;
    }
    std::string html;
    // Both the link target and its text are escaped, and the link gets rel="noreferrer".
    appendLinkOrText(html, "https://example.org/?q=<script>", "<b>title</b>");
    EXPECT_EQ(
        html,
        "<a href=\"https://example.org/?q=&lt;script&gt;\" rel=\"noreferrer\">&lt;b&gt;title&lt;/b&gt;</a>");
}

TEST(CategoryRows, ValuesAreEscapedAndOnlyWebAddressesLinked)
{
    VoicemailRecord voicemail;
    voicemail.isDeleted = 1;
    voicemail.dateText = "2024-03-01 14:05:09";
    voicemail.contactName = "<Anna & \"Bo\">";
    voicemail.sender = "+49 30 1234";
    voicemail.duration = 75;
    // 75 seconds shows as "1 Min 15 Sec"; in the link target the name's angle brackets are
    // percent-encoded, while in the link text they become entities.
    EXPECT_EQ(
        voicemailRow(voicemail, {RecordingCopy::State::Copied, "2024-03-01 14.05.09 <Anna>.amr"}),
        "\t<tr><td>&lt;Anna &amp; &quot;Bo&quot;&gt;</td><td>+49 30 1234</td><td>2024-03-01 14:05:09</td>"
        "<td>1 Min 15 Sec</td><td>deleted</td><td><a href=\"2024-03-01%2014.05.09%20%3CAnna%3E.amr\">"
        "2024-03-01 14.05.09 &lt;Anna&gt;.amr</a></td></tr>\r\n");
    // A negative duration leaves an empty cell, and a recording not in the backup gets a text cell
    // instead of a link.
    voicemail.duration = -1;
    voicemail.isDeleted = 0;
    EXPECT_EQ(
        voicemailRow(voicemail, {RecordingCopy::State::NotInBackup, {}}),
        "\t<tr><td>&lt;Anna &amp; &quot;Bo&quot;&gt;</td><td>+49 30 1234</td><td>2024-03-01 14:05:09</td>"
        "<td></td><td>kept</td><td>not in the backup</td></tr>\r\n");

    SafariHistoryRecord visit {0,
                               "javascript:alert(document.cookie)",
                               "<img src=x onerror=alert(1)>",
                               "2024-01-01 10:00:00",
                               3,
                               DeletedSource::None};
    const std::string row = safariHistoryRow(visit);
    // A non-web address gets no link, and the title's markup is escaped, so no tag from the record
    // reaches the row.
    EXPECT_EQ(row.find("href"), std::string::npos);
    EXPECT_EQ(row.find("<img"), std::string::npos);
    EXPECT_NE(row.find("javascript:alert(document.cookie)"), std::string::npos) << "shown as text";
    // A quote and angle brackets in a web address are escaped inside the href, so they cannot
    // close the attribute or open a tag.
    visit.url = "https://example.org/\"><script>";
    EXPECT_NE(safariHistoryRow(visit).find("<a href=\"https://example.org/&quot;&gt;&lt;script&gt;\""),
              std::string::npos);

    CalendarEventRecord event;
    event.title = "</td><td>";
    event.location = "Hall";
    event.locationAddress = "Main St 1";
    // The location and its address share one cell, joined by a newline, after three empty cells.
    EXPECT_EQ(
        calendarEventRow(event),
        "\t<tr><td>&lt;/td&gt;&lt;td&gt;</td><td></td><td></td><td></td><td>Hall\nMain St 1</td></tr>\r\n");

    ReminderRecord reminder;
    reminder.title = "Milk";
    reminder.completed = true;
    // A completed reminder shows "yes" in its last cell.
    EXPECT_EQ(reminderRow(reminder), "\t<tr><td>Milk</td><td></td><td></td><td>yes</td></tr>\r\n");
}

TEST(CategoryCsv, FieldsWithCommasQuotesAndLineBreaksStayOneRow)
{
    VoicemailRecord voicemail;
    voicemail.dateText = "2024-03-01 14:05:09";
    voicemail.contactName = "Doe, \"Jo\"\nSecond line";
    voicemail.callbackNumber = "+1";
    voicemail.duration = 12;
    // A field with a comma, quote or newline is quoted with its inner quotes doubled and the
    // newline kept; with no sender set, the callback number fills the Number column.
    EXPECT_EQ(voicemailCsvRow(voicemail, {RecordingCopy::State::NotInBackup, {}}),
              "\"Doe, \"\"Jo\"\"\nSecond line\",+1,2024-03-01 14:05:09,12,kept,not in the backup\r\n");
    // The voicemail CSV's fixed start: three prefix bytes, then the header line.
    EXPECT_EQ(voicemailCsvStart,
              "\xEF\xBB\xBF"
              "From,Number,Date,Duration,Status,File\r\n");
    const SafariHistoryRecord visit {0, "https://a.example/?x=1,2", "T", "2024-01-01 10:00:00",
                                     7, DeletedSource::None};
    // The address with a comma is quoted; the title comes first and the visit count last.
    EXPECT_EQ(safariHistoryCsvRow(visit), "T,\"https://a.example/?x=1,2\",2024-01-01 10:00:00,7\r\n");
}

TEST(RecordingNames, DateAndCallerOrTitleMadeSafe)
{
    VoicemailRecord voicemail;
    voicemail.dateText = "2024-03-01 14:05:09";
    // With no caller known, the name says Unknown; the date's colons always become dots.
    EXPECT_EQ(voicemailFileName(voicemail), "2024-03-01 14.05.09 Unknown.amr");
    voicemail.callbackNumber = "+15550100";
    EXPECT_EQ(voicemailFileName(voicemail), "2024-03-01 14.05.09 +15550100.amr");
    voicemail.sender = "+4930";
    // The sender wins over the callback number, and a contact name wins over both.
    EXPECT_EQ(voicemailFileName(voicemail), "2024-03-01 14.05.09 +4930.amr");
    voicemail.contactName = "../Anna/\x1b[2J";
    // Each slash and the escape byte become an underscore, while the dots stay, so the name can
    // neither climb out of its folder nor hold a control byte.
    EXPECT_EQ(voicemailFileName(voicemail), "2024-03-01 14.05.09 .._Anna__[2J.amr");
    voicemail.contactName = std::string(400, 'x');
    // A 400-character contact name is cut so the whole name is at most 246 bytes and still ends in
    // the extension.
    EXPECT_LE(voicemailFileName(voicemail).size(), 246u);
    EXPECT_TRUE(voicemailFileName(voicemail).ends_with(".amr"));

    VoiceMemoRecord memo;
    memo.dateText = "2023-12-24 18:00:00";
    memo.fileName = "20231224 180000-ABCD.m4a";
    // With no title, a memo is named "Voice Memo" plus the date, and the extension comes from its
    // stored file name.
    EXPECT_EQ(voiceMemoFileName(memo), "Voice Memo 2023-12-24 18.00.00.m4a");
    memo.title = "Choir / rehearsal";
    memo.fileName = "x.qta";
    EXPECT_EQ(voiceMemoFileName(memo), "Choir _ rehearsal 2023-12-24 18.00.00.qta");
    memo.fileName = "x.m4a/../../etc";
    // A file name that ends in no known extension falls back to .m4a, so none of its slashes or
    // dots reach the name.
    EXPECT_EQ(voiceMemoFileName(memo), "Choir _ rehearsal 2023-12-24 18.00.00.m4a") << "no odd extension";
}

// A parsed iCalendar text, freed at the end.
struct Parsed
{
    // The root is null when the text does not parse, so the tests assert on it before use.
    explicit Parsed(const std::string& text)
        : root(icalparser_parse_string(text.c_str()))
    { }
    ~Parsed() { icalcomponent_free(root); }
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;
    icalcomponent* first(icalcomponent_kind kind) const
    {
        return icalcomponent_get_first_component(root, kind);
    }
    icalcomponent* root;
};

// Returns the property's whole iCalendar line, name, parameters and value, without its trailing
// line end; an empty string means the property is absent.
std::string propertyText(icalcomponent* component, icalproperty_kind kind)
{
    icalproperty* property = icalcomponent_get_first_property(component, kind);
    if (!property) {
        return {};
    }
    // The _r form hands the string to the caller, which frees it with free.
    char* text = icalproperty_as_ical_string_r(property);
    std::string result = text;
    std::free(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) {
        result.pop_back();
    }
    return result;
}

// A failed assertion here ends only this helper, and the calling test goes on with its other
// checks.
void expectWellFormedLines(const std::string& text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
        const std::string line = text.substr(start, end - start);
        // 75 octets is the iCalendar limit for a line before folding.
        EXPECT_LE(line.size(), 75u) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos);
        EXPECT_EQ(line.find('\r'), std::string::npos);
        // A fold never cuts a character: no line starts with a continuation byte after its blank.
        if (!line.empty() && line[0] == ' ' && line.size() > 1) {
            // A UTF-8 continuation byte has 10 as its top bits, so masking with 0xC0 and getting
            // 0x80 would mean a fold split a character.
            EXPECT_NE(static_cast<unsigned char>(line[1]) & 0xC0, 0x80) << line;
        }
        start = end + 2;
    }
}

CalendarEventRecord zonedWeeklyEvent()
{
    CalendarEventRecord event;
    event.rowId = 7;
    // The semicolon, comma, quote and backslash must be escaped, the 60 letters force a fold, and
    // the multibyte letters near the end test folds that must not cut a character.
    event.title = "Standup; daily, \"really\"\\ 🗓️ " + std::string(60, 'x') + "ÄÖÜ";
    // The CR LF must become an escaped newline, and the two control bytes must not reach the file.
    event.notes = "Line one\r\nLine two\x01 bell\x7f";
    event.location = "Room 1";
    event.startText = "2024-03-04 09:30:00"; // local time of the machine (UTC in the test)
    event.endText = "2024-03-04 10:00:00";
    event.startTimeZone = "Europe/Berlin";
    event.endTimeZone = "Europe/Berlin";
    event.calendarName = "Work";
    event.url = "https://example.org/meet";
    event.organizer = "boss@example.org";
    // The third field 2 becomes ACCEPTED, 3 becomes DECLINED and 0 gives no PARTSTAT; a phone
    // number becomes a tel: address without spaces, and an empty address becomes invalid:nomail.
    event.attendees = {{"Anna \"A\" Example", "anna@example.org", 2}, {"Bo", "+49 30 123", 3}, {"Cy", "", 0}};
    // Interval 2, no count, an end given as until, and two weekdays in the specifier.
    event.recurrence = {"WEEKLY", 2, 0, "2024-06-01 00:00:00", "D=0MO,0WE"};
    event.createdText = "2024-01-01 12:00:00";
    return event;
}

TEST(CalendarIcs, AZonedRepeatingEventReadsBackWithItsZoneRuleAndPeople)
{
    LocalZone utc("UTC");
    const CalendarEventRecord event = zonedWeeklyEvent();
    // The stamp passed in becomes each event's DTSTAMP.
    const std::string text = calendarIcsText({&event}, "Work", stamp);
    expectWellFormedLines(text);
    Parsed parsed(text);
    ASSERT_NE(parsed.root, nullptr);
    EXPECT_EQ(icalcomponent_count_errors(parsed.root), 0) << text;
    icalcomponent* zone = parsed.first(ICAL_VTIMEZONE_COMPONENT);
    ASSERT_NE(zone, nullptr) << "the zone used is defined";
    EXPECT_EQ(propertyText(zone, ICAL_TZID_PROPERTY), "TZID:Europe/Berlin");
    icalcomponent* vevent = parsed.first(ICAL_VEVENT_COMPONENT);
    ASSERT_NE(vevent, nullptr);
    // 09:30 UTC is 10:30 in Berlin in March before the change to summer time.
    EXPECT_EQ(propertyText(vevent, ICAL_DTSTART_PROPERTY), "DTSTART;TZID=Europe/Berlin:20240304T103000");
    EXPECT_EQ(propertyText(vevent, ICAL_DTEND_PROPERTY), "DTEND;TZID=Europe/Berlin:20240304T110000");
    // UNTIL is written in UTC with a Z, and an interval other than 1 is kept.
    EXPECT_EQ(propertyText(vevent, ICAL_RRULE_PROPERTY),
              "RRULE:FREQ=WEEKLY;UNTIL=20240601T000000Z;INTERVAL=2;BYDAY=MO,WE");
    // The parsed summary equals the original title, so escaping and folding both undo cleanly.
    EXPECT_EQ(icalcomponent_get_summary(vevent), event.title);
    // The CR LF becomes an escaped \n, and each control byte becomes a space.
    EXPECT_NE(text.find("DESCRIPTION:Line one\\nLine two  bell \r\n"), std::string::npos)
        << "no control character";
    EXPECT_EQ(propertyText(vevent, ICAL_DTSTAMP_PROPERTY), "DTSTAMP:20240302T184510Z");
    EXPECT_EQ(propertyText(vevent, ICAL_CREATED_PROPERTY), "CREATED:20240101T120000Z");
    EXPECT_EQ(propertyText(vevent, ICAL_URL_PROPERTY), "URL:https://example.org/meet");
    // A plain mail address gets the mailto: prefix.
    EXPECT_EQ(propertyText(vevent, ICAL_ORGANIZER_PROPERTY), "ORGANIZER:mailto:boss@example.org");
    std::vector<std::string> attendees;
    for (icalproperty* attendee = icalcomponent_get_first_property(vevent, ICAL_ATTENDEE_PROPERTY); attendee;
         attendee = icalcomponent_get_next_property(vevent, ICAL_ATTENDEE_PROPERTY)) {
        icalparameter* name = icalproperty_get_first_parameter(attendee, ICAL_CN_PARAMETER);
        icalparameter* status = icalproperty_get_first_parameter(attendee, ICAL_PARTSTAT_PARAMETER);
        attendees.push_back(std::string(icalproperty_get_attendee(attendee)) + "|" +
                            (name ? icalparameter_get_cn(name) : "") + "|" +
                            (status ? icalparameter_enum_to_string(icalparameter_get_partstat(status)) : ""));
    }
    EXPECT_EQ(attendees,
              (std::vector<std::string> {"mailto:anna@example.org|Anna \"A\" Example|ACCEPTED",
                                         "tel:+4930123|Bo|DECLINED", "invalid:nomail|Cy|"}));
    EXPECT_NE(text.find("\r\nUID:"), std::string::npos);
    // The same event gives the same text, UID included, so the output depends only on its input.
    EXPECT_EQ(text, calendarIcsText({&event}, "Work", stamp)) << "the same event gives the same file";
}

TEST(CalendarIcs, AllDayFloatingAndUnknownZonesTakeTheirForms)
{
    LocalZone utc("UTC");
    CalendarEventRecord allDay;
    allDay.title = "Holiday";
    allDay.allDay = true;
    allDay.floating = true;
    allDay.startText = "2024-05-01 00:00:00";
    // An all-day end inside the last day becomes the next day's date, as an exclusive DATE end.
    allDay.endText = "2024-05-01 23:59:59";
    // "M=5;O=1" becomes BYMONTHDAY=1 and BYMONTH=5, after the count.
    allDay.recurrence = {"YEARLY", 1, 5, {}, "M=5;O=1"};
    CalendarEventRecord floating;
    floating.title = "Wake up";
    floating.floating = true;
    floating.startText = "2024-05-02 07:00:00";
    floating.endText = "2024-05-02 07:15:00";
    // A floating event's UNTIL has no Z, like its start.
    floating.recurrence = {"DAILY", 1, 0, "2024-05-09 07:00:00", {}};
    CalendarEventRecord unknownZone;
    unknownZone.title = "Somewhere";
    unknownZone.startTimeZone = "Mars/Olympus_Mons";
    unknownZone.startText = "2024-05-03 12:00:00";
    unknownZone.endText = "2024-05-03 11:00:00"; // before the start: left out
    const std::string text = calendarIcsText({&allDay, &floating, &unknownZone}, "Home", stamp);
    Parsed parsed(text);
    ASSERT_NE(parsed.root, nullptr);
    // The unknown zone is written in UTC rather than defined, so the file holds no VTIMEZONE.
    EXPECT_EQ(parsed.first(ICAL_VTIMEZONE_COMPONENT), nullptr) << "no zone is used";
    std::vector<std::string> lines;
    for (icalcomponent* vevent = parsed.first(ICAL_VEVENT_COMPONENT); vevent;
         vevent = icalcomponent_get_next_component(parsed.root, ICAL_VEVENT_COMPONENT)) {
        lines.push_back(propertyText(vevent, ICAL_DTSTART_PROPERTY) + " " +
                        propertyText(vevent, ICAL_DTEND_PROPERTY) + " " +
                        propertyText(vevent, ICAL_RRULE_PROPERTY));
    }
    EXPECT_EQ(lines,
              (std::vector<std::string> {
                  "DTSTART;VALUE=DATE:20240501 DTEND;VALUE=DATE:20240502 "
                  "RRULE:FREQ=YEARLY;COUNT=5;BYMONTHDAY=1;BYMONTH=5",
                  "DTSTART:20240502T070000 DTEND:20240502T071500 RRULE:FREQ=DAILY;UNTIL=20240509T070000",
                  "DTSTART:20240503T120000Z  ",
              }));
    EXPECT_NE(text.find("X-WR-CALNAME:Home\r\n"), std::string::npos);
}

TEST(CalendarIcs, SpecifiersBecomeByPartsOnlyWhenClear)
{
    const struct
    {
        CalendarRecurrence rule;
        const char* expected;
    } cases[] = {
        {{"WEEKLY", 1, 0, {}, "D=0MO,0WE,0FR"}, "FREQ=WEEKLY;BYDAY=MO,WE,FR"},
        {{"MONTHLY", 1, 0, {}, "D=+1MO"}, "FREQ=MONTHLY;BYDAY=1MO"},
        {{"MONTHLY", 3, 10, {}, "D=-1FR"}, "FREQ=MONTHLY;INTERVAL=3;COUNT=10;BYDAY=-1FR"},
        {{"MONTHLY", 1, 0, {}, "O=1,15,-1"}, "FREQ=MONTHLY;BYMONTHDAY=1,15,-1"},
        {{"YEARLY", 1, 0, {}, "M=2;D=-1SU"}, "FREQ=YEARLY;BYDAY=-1SU;BYMONTH=2"},
        {{"WEEKLY", 1, 0, {}, "D=+2MO"}, "FREQ=WEEKLY"},        // an ordinal in a weekly rule
        {{"MONTHLY", 1, 0, {}, "D=MO;S=-1"}, "FREQ=MONTHLY"},   // an unknown part
        {{"MONTHLY", 1, 0, {}, "O=32"}, "FREQ=MONTHLY"},        // out of range
        {{"YEARLY", 1, 0, {}, "M=13"}, "FREQ=YEARLY"},          // out of range
        {{"DAILY", 1, 0, {}, "D=0XX"}, "FREQ=DAILY"},           // no day
        {{"MONTHLY", 1, 0, {}, "D=0MO;D=0TU"}, "FREQ=MONTHLY"}, // given twice
        {{"HOURLY", 1, 0, {}, {}}, ""},
        {{"", 1, 0, {}, {}}, ""},
    };
    for (const auto& c : cases) {
        // Only clear, valid specifiers become BY parts; an unknown part, a value out of range, a
        // part given twice, a missing day or an ordinal in a weekly rule drops the whole specifier
        // and keeps FREQ, and an unsupported or empty frequency gives no rule at all.
        EXPECT_EQ(recurrenceRuleText(c.rule), c.expected) << c.rule.specifier;
    }
}

TEST(RemindersIcs, TodosCarryDueStatusCompletionAndPriority)
{
    LocalZone utc("UTC");
    ReminderRecord open;
    open.title = "Call <Bo>, today";
    open.notes = "ask about\nthe car";
    open.dueText = "2024-04-01 09:00:00";
    open.priority = 1;
    open.listName = "Errands";
    ReminderRecord done;
    done.title = "Buy milk";
    done.dueText = "2024-04-02 00:00:00";
    done.dueAllDay = true;
    done.completed = true;
    done.completedText = "2024-04-02 08:00:00";
    done.priority = 42; // not a priority: left out
    // An exact copy, to check that two identical reminders still get different UIDs.
    ReminderRecord twin = done;
    const std::string text = remindersIcsText({&open, &done, &twin}, "Errands", stamp);
    expectWellFormedLines(text);
    Parsed parsed(text);
    ASSERT_NE(parsed.root, nullptr);
    EXPECT_EQ(icalcomponent_count_errors(parsed.root), 0) << text;
    std::vector<std::string> todos;
    std::vector<std::string> uids;
    for (icalcomponent* todo = parsed.first(ICAL_VTODO_COMPONENT); todo;
         todo = icalcomponent_get_next_component(parsed.root, ICAL_VTODO_COMPONENT)) {
        todos.push_back(
            propertyText(todo, ICAL_SUMMARY_PROPERTY) + "|" + propertyText(todo, ICAL_DUE_PROPERTY) + "|" +
            propertyText(todo, ICAL_STATUS_PROPERTY) + "|" + propertyText(todo, ICAL_COMPLETED_PROPERTY) +
            "|" + propertyText(todo, ICAL_PRIORITY_PROPERTY));
        uids.push_back(icalcomponent_get_uid(todo));
    }
    EXPECT_EQ(todos,
              (std::vector<std::string> {
                  "SUMMARY:Call <Bo>\\, today|DUE:20240401T090000Z|STATUS:NEEDS-ACTION||PRIORITY:1",
                  "SUMMARY:Buy milk|DUE;VALUE=DATE:20240402|STATUS:COMPLETED|COMPLETED:20240402T080000Z|",
                  "SUMMARY:Buy milk|DUE;VALUE=DATE:20240402|STATUS:COMPLETED|COMPLETED:20240402T080000Z|",
              }));
    ASSERT_EQ(uids.size(), 3u);
    EXPECT_NE(uids[1], uids[2]) << "alike reminders keep apart";
    EXPECT_NE(text.find("DESCRIPTION:ask about\\nthe car\r\n"), std::string::npos);
}

TEST(BookmarkFile, FoldersNestReadingListApartAndOnlyWebAddressesLinked)
{
    const SafariBookmarkRecord records[] = {
        {0, "Top <site>", "https://top.example/?a=1&b=2", "", false, DeletedSource::None},
        {0, "News", "https://news.example", "Favorites/Daily", false, DeletedSource::None},
        {0, "Script", "javascript:alert(1)", "Favorites", false, DeletedSource::None},
        {0, "Line\nbreak", "http://b.example", "Favorites/Daily", false, DeletedSource::None},
        {0, "Later", "https://later.example", "", true, DeletedSource::None},
        {1, "Deep", "https://deep.example", std::string(200, '/') + "a", false, DeletedSource::Trash},
    };
    std::vector<const SafariBookmarkRecord*> bookmarks;
    for (const SafariBookmarkRecord& record : records) {
        bookmarks.push_back(&record);
    }
    const std::string text = bookmarkFileText(bookmarks);
    EXPECT_TRUE(text.starts_with("<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"));
    EXPECT_NE(text.find("charset=UTF-8"), std::string::npos);
    // Loose bookmarks come first, then folders in the order their first bookmark appears; each
    // level indents four spaces, a title's newline becomes a space, and a non-web address is
    // written as text with the address in parentheses.
    const std::string expected =
        "<DL><p>\r\n"
        "    <DT><A HREF=\"https://top.example/?a=1&amp;b=2\">Top &lt;site&gt;</A>\r\n"
        "    <DT><H3>Favorites</H3>\r\n"
        "    <DL><p>\r\n"
        "        <DT><H3>Daily</H3>\r\n"
        "        <DL><p>\r\n"
        "            <DT><A HREF=\"https://news.example\">News</A>\r\n"
        "            <DT><A HREF=\"http://b.example\">Line break</A>\r\n"
        "        </DL><p>\r\n"
        "        <DT>Script (javascript:alert(1))\r\n"
        "    </DL><p>\r\n"
        "    <DT><H3>Reading List</H3>\r\n"
        "    <DL><p>\r\n"
        "        <DT><A HREF=\"https://later.example\">Later</A>\r\n"
        "    </DL><p>\r\n"
        "    <DT><H3>a</H3>\r\n"
        "    <DL><p>\r\n"
        "        <DT><A HREF=\"https://deep.example\">Deep</A>\r\n"
        "    </DL><p>\r\n"
        "</DL><p>\r\n";
    EXPECT_TRUE(text.ends_with(expected)) << text;
    // Every line feed has a carriage return, so no line ends with a bare newline, even one taken
    // from a title.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));

    // A path of more parts than the deepest folder keeps the rest as the last folder's title.
    std::string path;
    for (int part = 0; part < 40; ++part) {
        path += "f" + std::to_string(part) + "/";
    }
    const SafariBookmarkRecord deep {0, "x", "https://x.example", path, false, DeletedSource::None};
    const std::string nested = bookmarkFileText({&deep});
    std::size_t folders = 0;
    for (std::size_t at = nested.find("<H3>"); at != std::string::npos; at = nested.find("<H3>", at + 1)) {
        ++folders;
    }
    // Parts f0 to f30 get a folder each and the last title starts at f31, so this count holds when
    // the limit is 32 folders.
    EXPECT_EQ(folders, deepestBookmarkFolder);
    EXPECT_NE(nested.find("<H3>f31/f32/"), std::string::npos);
}

} // namespace
} // namespace lumidex
