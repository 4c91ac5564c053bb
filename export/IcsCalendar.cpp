// Record dates are local date text of the machine, except floating events, whose text is the
// stored wall time. A zoned time goes back to its moment through mktime and then to the wall
// time of the event's zone through libical's zone data (the system's time zone files); the
// VTIMEZONE of that zone comes from the same data, its TZID set to the plain zone name that
// calendar programs know. Texts from the backup lose their control characters before libical
// sees them: TEXT escaping covers line breaks, but no other control character may appear.
#include "export/IcsCalendar.h"

#include "export/PageText.h"
#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <libical/ical.h>
#include <map>
#include <memory>
#include <optional>

namespace lumidex {

namespace {

constexpr const char* productId = "-//Lumidex//Lumidex//EN";

struct ComponentDeleter
{
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

// Valid UTF-8 with CR LF and CR as LF, and every other control character (C0 but LF and tab,
// DEL, C1) as a blank; `keepLineBreaks` false makes LF a blank too (parameter values).
std::string cleanText(std::string_view text, bool keepLineBreaks = true)
{
    const std::string valid = platform::toValidUtf8(text);
    std::string clean;
    clean.reserve(valid.size());
    for (std::size_t at = 0; at < valid.size(); ++at) {
        const auto byte = static_cast<unsigned char>(valid[at]);
        if (byte == '\r') {
            if (at + 1 < valid.size() && valid[at + 1] == '\n') {
                continue;
            }
            clean += keepLineBreaks ? '\n' : ' ';
        } else if (byte == '\n') {
            clean += keepLineBreaks ? '\n' : ' ';
        } else if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            clean += ' ';
        } else if (byte == 0xC2 && at + 1 < valid.size() &&
                   static_cast<unsigned char>(valid[at + 1]) <= 0x9F) {
            clean += ' '; // U+0080 to U+009F
            ++at;
        } else {
            clean += valid[at];
        }
    }
    return clean;
}

// "YYYY-MM-DD hh:mm:ss" as a broken-down time; nothing for any other text.
std::optional<std::tm> parseDateText(std::string_view text)
{
    if (text.size() != 19) {
        return std::nullopt;
    }
    std::tm parts {};
    char tail = 0;
    const std::string copy(text);
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                    &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &tail) != 6) {
        return std::nullopt;
    }
    if (parts.tm_mon < 1 || parts.tm_mon > 12 || parts.tm_mday < 1 || parts.tm_mday > 31 ||
        parts.tm_hour > 23 || parts.tm_min > 59 || parts.tm_sec > 60) {
        return std::nullopt;
    }
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    parts.tm_isdst = -1;
    return parts;
}

icaltimetype wallTime(const std::tm& parts, bool isDate)
{
    icaltimetype time = icaltime_null_time();
    time.year = parts.tm_year + 1900;
    time.month = parts.tm_mon + 1;
    time.day = parts.tm_mday;
    if (isDate) {
        time.is_date = 1;
    } else {
        time.hour = parts.tm_hour;
        time.minute = parts.tm_min;
        time.second = parts.tm_sec;
    }
    return time;
}

// The moment of local date text; nothing for text of another shape.
std::optional<std::time_t> localMoment(std::string_view text)
{
    std::optional<std::tm> parts = parseDateText(text);
    if (!parts) {
        return std::nullopt;
    }
    return std::mktime(&*parts);
}

// A moment as UTC date-time ("...Z"), or its UTC date.
std::optional<icaltimetype> utcTime(std::string_view localText, bool isDate = false)
{
    const std::optional<std::time_t> moment = localMoment(localText);
    if (!moment) {
        return std::nullopt;
    }
    icaltimetype time =
        icaltime_from_timet_with_zone(*moment, isDate ? 1 : 0, icaltimezone_get_utc_timezone());
    if (isDate) {
        time.zone = nullptr;
    }
    return time;
}

// The zones of one file: each found once in libical's data, each written once as a VTIMEZONE.
class ZoneSet
{
public:
    // The zone of an Olson name; null for one libical does not know.
    icaltimezone* find(const std::string& name)
    {
        if (name.empty()) {
            return nullptr;
        }
        icaltimezone* zone = icaltimezone_get_builtin_timezone(name.c_str());
        if (zone) {
            m_used.emplace(name, zone);
        }
        return zone;
    }

    void addTo(icalcomponent* calendar) const
    {
        for (const auto& [name, zone] : m_used) {
            icalcomponent* definition = icaltimezone_get_component(zone);
            if (!definition) {
                continue;
            }
            icalcomponent* copy = icalcomponent_new_clone(definition);
            icalproperty* tzid = icalcomponent_get_first_property(copy, ICAL_TZID_PROPERTY);
            if (tzid) {
                icalproperty_set_tzid(tzid, name.c_str());
            } else {
                icalcomponent_add_property(copy, icalproperty_new_tzid(name.c_str()));
            }
            icalcomponent_add_component(calendar, copy);
        }
    }

private:
    std::map<std::string, icaltimezone*> m_used;
};

enum class TimeForm
{
    Date,     // all day: dates only
    Floating, // wall time without a zone
    Zoned,    // wall time in a known zone, with TZID
    Utc       // a zone libical does not know: the moment in UTC
};

struct EventTime
{
    icaltimetype time;
    std::string zone; // the TZID for a zoned time
};

// An event's date text as the property value of its form; nothing for text of another shape.
// `zoneName` is the name `zone` was found by.
std::optional<EventTime> eventTime(std::string_view text, TimeForm form, icaltimezone* zone,
                                   const std::string& zoneName, bool floatingText)
{
    if (floatingText || (form == TimeForm::Date && !zone)) {
        // The stored wall time; a date for an all-day event.
        std::optional<std::tm> parts = parseDateText(text);
        if (!parts) {
            return std::nullopt;
        }
        return EventTime {wallTime(*parts, form == TimeForm::Date), {}};
    }
    const std::optional<std::time_t> moment = localMoment(text);
    if (!moment) {
        return std::nullopt;
    }
    if (form == TimeForm::Utc || !zone) {
        return EventTime {icaltime_from_timet_with_zone(*moment, 0, icaltimezone_get_utc_timezone()), {}};
    }
    icaltimetype time = icaltime_from_timet_with_zone(*moment, form == TimeForm::Date ? 1 : 0, zone);
    time.zone = nullptr; // written as wall time; the TZID parameter names the zone
    return EventTime {time, form == TimeForm::Zoned ? zoneName : std::string()};
}

icalproperty* withZone(icalproperty* property, const std::string& zone)
{
    if (!zone.empty()) {
        icalproperty_add_parameter(property, icalparameter_new_tzid(zone.c_str()));
    }
    return property;
}

// A stable identifier made from the record's own values (FNV-1a, 64 bits), with the number of
// earlier records of the file that gave the same one, so two alike records differ.
class UidMaker
{
public:
    std::string make(std::initializer_list<std::string_view> parts)
    {
        std::uint64_t hash = 1469598103934665603ULL;
        for (const std::string_view part : parts) {
            for (const char character : part) {
                hash = (hash ^ static_cast<unsigned char>(character)) * 1099511628211ULL;
            }
            hash = (hash ^ 0x1F) * 1099511628211ULL; // between parts, so "ab","c" differs from "a","bc"
        }
        char text[40];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
        const int seen = m_seen[hash]++;
        std::string uid = text;
        if (seen > 0) {
            uid += "-" + std::to_string(seen);
        }
        return uid + "@lumidex";
    }

private:
    std::map<std::uint64_t, int> m_seen;
};

void addText(icalcomponent* component, icalproperty* (*make)(const char*), std::string_view text)
{
    if (!text.empty()) {
        const std::string clean = cleanText(text);
        icalcomponent_add_property(component, make(clean.c_str()));
    }
}

void addUtcTime(icalcomponent* component, icalproperty* (*make)(icaltimetype), std::string_view localText)
{
    if (const std::optional<icaltimetype> time = utcTime(localText)) {
        icalcomponent_add_property(component, make(*time));
    }
}

Component newCalendar(std::string_view name)
{
    Component calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid(productId));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    if (!name.empty()) {
        const std::string clean = cleanText(name, false);
        icalproperty* calendarName = icalproperty_new_x(clean.c_str());
        icalproperty_set_x_name(calendarName, "X-WR-CALNAME");
        icalcomponent_add_property(calendar.get(), calendarName);
    }
    return calendar;
}

std::string calendarText(const Component& calendar)
{
    char* text = icalcomponent_as_ical_string_r(calendar.get());
    std::string result = text ? text : "";
    std::free(text);
    return result;
}

// A cal-address: "mailto:" for an e-mail address, "tel:" for a phone number (its digits and a
// leading "+"), and the placeholder "invalid:nomail" for a person known only by name. An
// address keeps only the characters a URI may carry unescaped; the rest is percent-encoded.
std::string calendarAddress(std::string_view address)
{
    if (address.find('@') != std::string_view::npos) {
        std::string uri = "mailto:";
        for (const char character : address) {
            const auto byte = static_cast<unsigned char>(character);
            if (std::isalnum(byte) ||
                std::string_view("@.-_+~!$&'*=").find(character) != std::string_view::npos) {
                uri += character;
            } else {
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
                uri += escaped;
            }
        }
        return uri;
    }
    std::string digits;
    for (const char character : address) {
        if (std::isdigit(static_cast<unsigned char>(character)) || (character == '+' && digits.empty())) {
            digits += character;
        }
    }
    return digits.empty() || digits == "+" ? "invalid:nomail" : "tel:" + digits;
}

icalproperty* personProperty(icalproperty* (*make)(const char*), std::string_view name,
                             std::string_view address)
{
    icalproperty* property = make(calendarAddress(address).c_str());
    if (!name.empty()) {
        const std::string clean = cleanText(name, false);
        icalproperty_add_parameter(property, icalparameter_new_cn(clean.c_str()));
    }
    return property;
}

std::optional<icalparameter_partstat> participation(std::int32_t status)
{
    switch (status) {
    case 1:
        return ICAL_PARTSTAT_NEEDSACTION;
    case 2:
        return ICAL_PARTSTAT_ACCEPTED;
    case 3:
        return ICAL_PARTSTAT_DECLINED;
    case 4:
        return ICAL_PARTSTAT_TENTATIVE;
    case 5:
        return ICAL_PARTSTAT_DELEGATED;
    default:
        return std::nullopt;
    }
}

// One part of a specifier's list: "0MO" or "MO" (every Monday), "+1MO", "-1FR" (the first
// Monday, the last Friday of the period); nothing when it is none of these.
std::optional<std::string> byDay(std::string_view item, bool ordinalsAllowed)
{
    static constexpr std::string_view days[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
    if (item.size() < 2 ||
        std::find(std::begin(days), std::end(days), item.substr(item.size() - 2)) == std::end(days)) {
        return std::nullopt;
    }
    const std::string_view day = item.substr(item.size() - 2);
    std::string_view ordinal = item.substr(0, item.size() - 2);
    if (ordinal.empty() || ordinal == "0") {
        return std::string(day);
    }
    const bool negative = ordinal.front() == '-';
    if (ordinal.front() == '+' || negative) {
        ordinal.remove_prefix(1);
    }
    if (ordinal.empty() || ordinal.size() > 2 || !std::all_of(ordinal.begin(), ordinal.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        })) {
        return std::nullopt;
    }
    const int week = std::stoi(std::string(ordinal));
    if (!ordinalsAllowed || week < 1 || week > 53) {
        return std::nullopt;
    }
    return (negative ? "-" : "") + std::to_string(week) + std::string(day);
}

// A list of whole numbers, each within [lowest, highest] and not 0, as RFC 5545 writes it.
std::optional<std::string> numberList(std::string_view list, int lowest, int highest)
{
    std::string out;
    while (true) {
        const std::size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        const bool negative = !item.empty() && item.front() == '-';
        if (!item.empty() && (item.front() == '+' || negative)) {
            item.remove_prefix(1);
        }
        if (item.empty() || item.size() > 2 || !std::all_of(item.begin(), item.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            })) {
            return std::nullopt;
        }
        const int value = (negative ? -1 : 1) * std::stoi(std::string(item));
        if (value == 0 || value < lowest || value > highest) {
            return std::nullopt;
        }
        out += (out.empty() ? "" : ",") + std::to_string(value);
        if (comma == std::string_view::npos) {
            return out;
        }
        list.remove_prefix(comma + 1);
    }
}

// The BY parts of a specifier, or empty text when any part of it is unclear.
std::string byParts(std::string_view specifier, std::string_view frequency)
{
    const bool periodic = frequency == "MONTHLY" || frequency == "YEARLY";
    std::string days;
    std::string monthDays;
    std::string months;
    while (!specifier.empty()) {
        const std::size_t semicolon = specifier.find(';');
        const std::string_view part = specifier.substr(0, semicolon);
        specifier.remove_prefix(semicolon == std::string_view::npos ? specifier.size() : semicolon + 1);
        if (part.empty()) {
            continue;
        }
        if (part.size() < 3 || part[1] != '=') {
            return {};
        }
        const std::string_view list = part.substr(2);
        std::optional<std::string> value;
        std::string* target = nullptr;
        if (part[0] == 'D') {
            std::string joined;
            for (std::string_view rest = list;;) {
                const std::size_t comma = rest.find(',');
                const std::optional<std::string> day = byDay(rest.substr(0, comma), periodic);
                if (!day) {
                    return {};
                }
                joined += (joined.empty() ? "" : ",") + *day;
                if (comma == std::string_view::npos) {
                    break;
                }
                rest.remove_prefix(comma + 1);
            }
            value = joined;
            target = &days;
        } else if (part[0] == 'O' && frequency != "WEEKLY") {
            value = numberList(list, -31, 31);
            target = &monthDays;
        } else if (part[0] == 'M') {
            value = numberList(list, 1, 12);
            target = &months;
        }
        if (!value || !target || !target->empty()) {
            return {}; // unknown, malformed or given twice
        }
        *target = *value;
    }
    std::string parts;
    if (!days.empty()) {
        parts += ";BYDAY=" + days;
    }
    if (!monthDays.empty()) {
        parts += ";BYMONTHDAY=" + monthDays;
    }
    if (!months.empty()) {
        parts += ";BYMONTH=" + months;
    }
    return parts;
}

// The RRULE with its UNTIL in the form the start has (RFC 5545 3.3.10): a date for a date, UTC
// for a zoned or UTC start, wall time for a floating one.
void addRecurrence(icalcomponent* event, const CalendarEventRecord& record, TimeForm form)
{
    std::string rule = recurrenceRuleText(record.recurrence);
    if (rule.empty()) {
        return;
    }
    if (record.recurrence.count == 0 && !record.recurrence.untilText.empty()) {
        const std::optional<std::time_t> moment = localMoment(record.recurrence.untilText);
        if (moment) {
            // A floating start's wall time is its stored moment read as UTC; the end is read alike.
            icaltimetype until = icaltime_from_timet_with_zone(*moment, form == TimeForm::Date ? 1 : 0,
                                                               icaltimezone_get_utc_timezone());
            if (form == TimeForm::Date || form == TimeForm::Floating) {
                until.zone = nullptr;
            }
            char* text = icaltime_as_ical_string_r(until);
            rule += ";UNTIL=" + std::string(text ? text : "");
            std::free(text);
        }
    }
    const icalrecurrencetype recurrence = icalrecurrencetype_from_string(rule.c_str());
    if (recurrence.freq != ICAL_NO_RECURRENCE) {
        icalcomponent_add_property(event, icalproperty_new_rrule(recurrence));
    }
}

// The day after an all-day event's last day: its stored end is either midnight after it or a
// moment on that day.
icaltimetype allDayEnd(icaltimetype end)
{
    icaltimetype next = end;
    next.is_date = 1;
    next.hour = next.minute = next.second = 0;
    icaltime_adjust(&next, 1, 0, 0, 0);
    return next;
}

icalcomponent* eventComponent(const CalendarEventRecord& record, ZoneSet& zones, UidMaker& uids,
                              const icaltimetype& stamp)
{
    icalcomponent* event = icalcomponent_new_vevent();
    icalcomponent_add_property(
        event,
        icalproperty_new_uid(
            uids.make({"event", record.calendarName, std::to_string(record.rowId), record.title,
                       record.startText, record.endText, deletedSourceName(record.deletedSource)})
                .c_str()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));

    icaltimezone* startZone = record.floating ? nullptr : zones.find(record.startTimeZone);
    const bool endFloating = record.floating && record.endTimeZone.empty();
    icaltimezone* endZone = endFloating ? nullptr : zones.find(record.endTimeZone);
    const auto formOf = [&](bool floating, icaltimezone* zone) {
        if (record.allDay) {
            return TimeForm::Date;
        }
        return floating ? TimeForm::Floating : zone ? TimeForm::Zoned : TimeForm::Utc;
    };
    const TimeForm startForm = formOf(record.floating, startZone);
    const std::optional<EventTime> start =
        eventTime(record.startText, startForm, startZone, record.startTimeZone, record.floating);
    if (start) {
        icalcomponent_add_property(event, withZone(icalproperty_new_dtstart(start->time), start->zone));
    }
    const TimeForm endForm = formOf(endFloating, endZone ? endZone : startZone);
    std::optional<EventTime> end =
        eventTime(record.endText, endForm, endZone ? endZone : startZone,
                  endZone ? record.endTimeZone : record.startTimeZone, endFloating);
    if (end && start && record.allDay) {
        const bool midnightAfter = parseDateText(record.endText) && record.endText.substr(11) == "00:00:00" &&
            icaltime_compare_date_only(end->time, start->time) > 0;
        if (!midnightAfter) {
            end->time = allDayEnd(end->time);
        }
    }
    if (end && (!start || icaltime_compare(end->time, start->time) >= 0 || endForm != startForm)) {
        icalcomponent_add_property(event, withZone(icalproperty_new_dtend(end->time), end->zone));
    }
    addRecurrence(event, record, startForm);
    addText(event, icalproperty_new_summary, record.title);
    addText(event, icalproperty_new_description, record.notes);
    std::string place = record.location;
    if (!record.locationAddress.empty() && record.locationAddress != record.location) {
        place += place.empty() ? record.locationAddress : "\n" + record.locationAddress;
    }
    addText(event, icalproperty_new_location, place);
    if (isWebAddress(record.url)) {
        icalcomponent_add_property(event, icalproperty_new_url(record.url.c_str()));
    }
    if (!record.organizer.empty()) {
        const bool isAddress = record.organizer.find('@') != std::string::npos &&
            record.organizer.find(' ') == std::string::npos;
        icalcomponent_add_property(event,
                                   isAddress
                                       ? personProperty(icalproperty_new_organizer, {}, record.organizer)
                                       : personProperty(icalproperty_new_organizer, record.organizer, {}));
    }
    for (const CalendarAttendee& attendee : record.attendees) {
        icalproperty* property = personProperty(icalproperty_new_attendee, attendee.name, attendee.address);
        if (const std::optional<icalparameter_partstat> status = participation(attendee.status)) {
            icalproperty_add_parameter(property, icalparameter_new_partstat(*status));
        }
        icalcomponent_add_property(event, property);
    }
    addUtcTime(event, icalproperty_new_created, record.createdText);
    addUtcTime(event, icalproperty_new_lastmodified, record.modifiedText);
    return event;
}

icalcomponent* todoComponent(const ReminderRecord& record, UidMaker& uids, const icaltimetype& stamp)
{
    icalcomponent* todo = icalcomponent_new_vtodo();
    icalcomponent_add_property(
        todo,
        icalproperty_new_uid(uids.make({"reminder", record.listName, record.title, record.createdText,
                                        record.dueText, deletedSourceName(record.deletedSource)})
                                 .c_str()));
    icalcomponent_add_property(todo, icalproperty_new_dtstamp(stamp));
    addText(todo, icalproperty_new_summary, record.title);
    addText(todo, icalproperty_new_description, record.notes);
    if (record.dueAllDay) {
        if (const std::optional<std::tm> parts = parseDateText(record.dueText)) {
            icalcomponent_add_property(todo, icalproperty_new_due(wallTime(*parts, true)));
        }
    } else {
        addUtcTime(todo, icalproperty_new_due, record.dueText);
    }
    icalcomponent_add_property(
        todo, icalproperty_new_status(record.completed ? ICAL_STATUS_COMPLETED : ICAL_STATUS_NEEDSACTION));
    if (record.completed) {
        addUtcTime(todo, icalproperty_new_completed, record.completedText);
    }
    if (record.priority >= 1 && record.priority <= 9) {
        icalcomponent_add_property(todo, icalproperty_new_priority(record.priority));
    }
    addUtcTime(todo, icalproperty_new_created, record.createdText);
    return todo;
}

icaltimetype stampTime(std::time_t stamp)
{
    return icaltime_from_timet_with_zone(stamp, 0, icaltimezone_get_utc_timezone());
}

} // namespace

std::string recurrenceRuleText(const CalendarRecurrence& recurrence)
{
    const std::string_view frequency = recurrence.frequency;
    if (frequency != "DAILY" && frequency != "WEEKLY" && frequency != "MONTHLY" && frequency != "YEARLY") {
        return {};
    }
    std::string rule = "FREQ=" + recurrence.frequency;
    if (recurrence.interval > 1) {
        rule += ";INTERVAL=" + std::to_string(recurrence.interval);
    }
    if (recurrence.count > 0) {
        rule += ";COUNT=" + std::to_string(recurrence.count);
    }
    return rule + byParts(recurrence.specifier, frequency);
}

std::string calendarIcsText(const std::vector<const CalendarEventRecord*>& events,
                            std::string_view calendarName, std::time_t stamp)
{
    Component calendar = newCalendar(calendarName);
    ZoneSet zones;
    UidMaker uids;
    std::vector<icalcomponent*> made;
    for (const CalendarEventRecord* event : events) {
        made.push_back(eventComponent(*event, zones, uids, stampTime(stamp)));
    }
    zones.addTo(calendar.get());
    for (icalcomponent* event : made) {
        icalcomponent_add_component(calendar.get(), event);
    }
    return calendarText(calendar);
}

std::string remindersIcsText(const std::vector<const ReminderRecord*>& reminders, std::string_view listName,
                             std::time_t stamp)
{
    Component calendar = newCalendar(listName);
    UidMaker uids;
    for (const ReminderRecord* reminder : reminders) {
        icalcomponent_add_component(calendar.get(), todoComponent(*reminder, uids, stampTime(stamp)));
    }
    return calendarText(calendar);
}

} // namespace lumidex
