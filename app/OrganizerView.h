// An event of the calendar and a reminder in the preview pane's "PreviewEdit", in the note's look
// (PaneText): the title, then its times, calendar or list, place and how it repeats in small grey
// lines, its notes, and an event's invitees with their answers. Labels come from the pane's
// section of the language file, the words (all day, every week, accepted...) from its messages.
#pragma once

#include "records/CategoryRecords.h"

#include <string>

namespace lumidex::toolkit {
class RichEditUI;
} // namespace lumidex::toolkit

namespace lumidex::app {

class LanguageSettings;

// How an event repeats, in words: "Every 2 weeks on Monday, Wednesday until 2024-06-30"; empty
// for one that does not repeat. Days are named only where the stored rule names every such day
// plainly; a rule the words cannot say whole keeps to what they can (frequency, end).
std::string recurrenceText(const CalendarRecurrence& recurrence, const LanguageSettings& texts);
// An invitee's answer in words; empty where the database keeps none this program knows.
std::string attendeeStatusText(std::int32_t status, const LanguageSettings& texts);

void showEventView(toolkit::RichEditUI& box, const CalendarEventRecord& event, const LanguageSettings& texts);
void showReminderView(toolkit::RichEditUI& box, const ReminderRecord& reminder,
                      const LanguageSettings& texts);

} // namespace lumidex::app
