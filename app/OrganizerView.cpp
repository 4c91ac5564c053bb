// Events and reminders in the pane.
#include "app/OrganizerView.h"

#include "app/LanguageSettings.h"
#include "app/ListWords.h"
#include "app/MessageFormat.h"
#include "app/PaneText.h"
#include "app/QtTranslation.h"
#include "app/TextSection.h"

#include <QLocale>

#include <array>
#include <string_view>

namespace lumidex::app {

namespace {

constexpr const char* sectionName = "PreviewProcessWnd";

// The date of a date text "YYYY-MM-DD HH:MM:SS": an all-day event or reminder has no time.
std::string dayOf(const std::string& dateText)
{
    // A text shorter than ten characters is returned whole. For example, "2024-06-30 09:00:00"
    // becomes "2024-06-30".
    return dateText.size() >= 10 ? dateText.substr(0, 10) : dateText;
}

// The week days of a stored by-day rule ("D=0MO,0WE"), Monday first as the rule names them;
// nothing when the rule says anything else (the second Sunday, a month, a position).
std::optional<std::vector<Qt::DayOfWeek>> everyWeekDay(std::string_view specifier)
{
    static constexpr std::array<std::pair<std::string_view, Qt::DayOfWeek>, 7> days = {{
        {"MO", Qt::Monday},
        {"TU", Qt::Tuesday},
        {"WE", Qt::Wednesday},
        {"TH", Qt::Thursday},
        {"FR", Qt::Friday},
        {"SA", Qt::Saturday},
        {"SU", Qt::Sunday},
    }};
    // Each comma-separated entry must be "0" followed by a two-letter day. For example,
    // "D=0MO,0WE" gives Monday and Wednesday. "D=2SU" fails on its leading 2, an empty entry such
    // as the one in ",," fails on its length, and "D=" alone fails because it names no day.
    if (specifier.substr(0, 2) != "D=") {
        return std::nullopt;
    }
    std::vector<Qt::DayOfWeek> found;
    std::string_view rest = specifier.substr(2);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view entry = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (entry.size() != 3 || entry[0] != '0') {
            return std::nullopt;
        }
        const auto day = std::find_if(days.begin(), days.end(),
                                      [&entry](const auto& each) { return each.first == entry.substr(1); });
        if (day == days.end()) {
            return std::nullopt;
        }
        found.push_back(day->second);
    }
    if (found.empty()) {
        return std::nullopt;
    }
    return found;
}

// The day names come from Qt's locale for the language file's language, or English when no locale
// is known. Long names are joined with ", ", giving for example "Monday, Wednesday".
std::string dayNames(const std::vector<Qt::DayOfWeek>& days, const LanguageSettings& texts)
{
    const QString code = QtTranslation::localeOf(texts.currentLanguage());
    const QLocale locale = code.isEmpty() ? QLocale(QLocale::English) : QLocale(code);
    QStringList names;
    for (const Qt::DayOfWeek day : days) {
        names.push_back(locale.dayName(day, QLocale::LongFormat));
    }
    return names.join(QStringLiteral(", ")).toStdString();
}

} // namespace

// A frequency outside the four listed ones, including an empty one, gives an empty text. An
// interval above 1 picks the "every so many" message filled with the interval: WEEKLY with
// interval 2 fills MSG1532 with 2. Otherwise the plain "every period" message is used.
std::string recurrenceText(const CalendarRecurrence& recurrence, const LanguageSettings& texts)
{
    struct Frequency
    {
        std::string_view name;
        const char* once;  // every period
        const char* every; // every so many periods
    };
    static constexpr Frequency frequencies[] = {
        {"DAILY", "MSG1529", "MSG1530"},
        {"WEEKLY", "MSG1531", "MSG1532"},
        {"MONTHLY", "MSG1533", "MSG1534"},
        {"YEARLY", "MSG1535", "MSG1536"},
    };
    const auto frequency =
        std::find_if(std::begin(frequencies), std::end(frequencies),
                     [&recurrence](const Frequency& each) { return each.name == recurrence.frequency; });
    if (frequency == std::end(frequencies)) {
        return {};
    }
    std::string text = recurrence.interval > 1
        ? formatMessage(texts.message(frequency->every), {recurrence.interval})
        : texts.message(frequency->once);
    if (const std::optional<std::vector<Qt::DayOfWeek>> days = everyWeekDay(recurrence.specifier)) {
        text += ' ' + formatMessage(texts.message("MSG1537"), {dayNames(*days, texts)});
    }
    // An end date takes precedence over a count, so a rule that has both shows only the date. The
    // count follows after a comma.
    if (!recurrence.untilText.empty()) {
        text += ' ' + formatMessage(texts.message("MSG1538"), {dayOf(recurrence.untilText)});
    } else if (recurrence.count > 0) {
        text += ", " + formatMessage(texts.message("MSG1539"), {recurrence.count});
    }
    return text;
}

// The stored answers 1 to 4 map in order to messages MSG1540 to MSG1543. Any other value,
// including 0, gives an empty text, and the caller then adds nothing after the name.
std::string attendeeStatusText(std::int32_t status, const LanguageSettings& texts)
{
    switch (status) {
    case 1:
        return texts.message("MSG1540");
    case 2:
        return texts.message("MSG1541");
    case 3:
        return texts.message("MSG1542");
    case 4:
        return texts.message("MSG1543");
    default:
        return {};
    }
}

void showEventView(toolkit::RichEditUI& box, const CalendarEventRecord& event, const LanguageSettings& texts)
{
    const TextSection labels = texts.section(sectionName);
    PaneTextWriter writer(box, event.isDeleted != 0);
    writer.title(fromUtf8Text(event.title));
    // An all-day event shows dates without times. Its end is shown only when it falls on another
    // day than its start, and the all-day word follows as an unlabelled line.
    if (event.allDay) {
        const std::string first = dayOf(event.startText);
        const std::string last = dayOf(event.endText);
        writer.detail(labels.text("LblEventStart"), fromUtf8Text(first));
        if (last != first) {
            writer.detail(labels.text("LblEventEnd"), fromUtf8Text(last));
        }
        writer.detail({}, fromUtf8Text(texts.message("MSG1528")));
    } else {
        writer.detail(labels.text("LblEventStart"), fromUtf8Text(event.startText));
        writer.detail(labels.text("LblEventEnd"), fromUtf8Text(event.endText));
    }
    writer.detail(labels.text("LblEventCalendar"), fromUtf8Text(event.calendarName));
    // The location is followed by its address when there is an address that differs from it; when
    // there is no location, the address stands alone.
    std::string place = event.location;
    if (!event.locationAddress.empty() && event.locationAddress != place) {
        place += place.empty() ? event.locationAddress : ", " + event.locationAddress;
    }
    writer.detail(labels.text("LblEventLocation"), fromUtf8Text(place));
    writer.detail(labels.text("LblEventRepeats"), fromUtf8Text(recurrenceText(event.recurrence, texts)));
    writer.detail(labels.text("LblEventOrganizer"), fromUtf8Text(event.organizer));
    writer.detail(labels.text("LblEventUrl"), fromUtf8Text(event.url));
    writer.body(fromUtf8Text(event.notes));
    // An event without invitees ends after its notes, with no heading for invitees.
    if (event.attendees.empty()) {
        return;
    }
    writer.heading(labels.text("LblEventAttendees"));
    for (const CalendarAttendee& attendee : event.attendees) {
        // Each invitee is shown by name, with the address in angle brackets when it differs from
        // the name, or by the address alone when there is no name. Any known answer follows after
        // an en dash.
        std::string line = attendee.name;
        if (!attendee.address.empty() && attendee.address != attendee.name) {
            line += line.empty() ? attendee.address : " <" + attendee.address + ">";
        }
        const std::string status = attendeeStatusText(attendee.status, texts);
        if (!status.empty()) {
            line += " \u2013 " + status;
        }
        writer.detail({}, fromUtf8Text(line));
    }
}

void showReminderView(toolkit::RichEditUI& box, const ReminderRecord& reminder, const LanguageSettings& texts)
{
    const TextSection labels = texts.section(sectionName);
    const ListWords words = listWordsOf(texts);
    PaneTextWriter writer(box, reminder.isDeleted != 0);
    writer.title(fromUtf8Text(reminder.title));
    writer.detail(labels.text("LblReminderList"), fromUtf8Text(reminder.listName));
    // An all-day due date is cut to its day. A time is kept only for a reminder due at a set time.
    writer.detail(labels.text("LblReminderDue"),
                  fromUtf8Text(reminder.dueAllDay ? dayOf(reminder.dueText) : reminder.dueText));
    // The words Yes and No come from the list words of the language file. The completion date is
    // added in parentheses only to a completed reminder that has one.
    std::string completed = reminder.completed ? words.yes : words.no;
    if (reminder.completed && !reminder.completedText.empty()) {
        completed += " (" + reminder.completedText + ")";
    }
    writer.detail(labels.text("LblReminderCompleted"), fromUtf8Text(completed));
    writer.body(fromUtf8Text(reminder.notes));
}

} // namespace lumidex::app
