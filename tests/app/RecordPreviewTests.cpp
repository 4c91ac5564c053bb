// The preview pane for the categories that came after the first five: a voicemail or voice memo
// plays in the pane's sound player, one the backup lacks says so; an event with its times,
// repetition in words, notes and invitees; a reminder; a Safari bookmark or visit with its address
// as plain text; an app's document, its text only from its beginning. In English and German.
#include "app/CPreviewVrtWnd.h"
#include "app/DocumentView.h"
#include "app/OrganizerView.h"
#include "store/ScanResults.h"
#include "tests/app/PageFlowSupport.h"
#include "tests/app/PreviewTestSupport.h"
#include "tests/fixtures/SampleMedia.h"
#include "tests/fixtures/TempFolder.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/ModalTestHook.h"
#include "toolkit/RichEditUI.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <filesystem>

namespace lumidex::app {
namespace {

using namespace testing;

class RecordPreview : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        program.copyShippedLanguages();
        program.texts().setLanguage(GetParam());
        window = showMainWindow(program.texts());
        // The data list page holds the preview pane, so the second tab is selected and its info
        // layout swapped for the data list; the pending events are run so the layout is in place
        // before the pane is used.
        window->find<toolkit::TabLayoutUI>(QStringLiteral("MainTabPage"))->selectItem(1);
        window->findControl(QStringLiteral("iPhoneInfoLayout"))->setVisible(false);
        window->findControl(QStringLiteral("DataListLayout"))->setVisible(true);
        runPendingEvents();
        // The pane starts its sound player from this folder; each test player writes its arguments
        // to a file there, which the voicemail test reads back with readArguments.
        pane().setPlayerFolder(writeTestPlayers(program / "players"));
        pane().setMode(true, true);
    }
    // ModalTestHook is used through static calls, so its queued answers and records outlive a test
    // unless they are reset here after the window is gone.
    void TearDown() override
    {
        window.reset();
        toolkit::ModalTestHook::reset();
    }

    CPreviewVrtWnd& pane() const { return window->previewPane(); }
    toolkit::RichEditUI& edit() const
    {
        return *window->find<toolkit::RichEditUI>(QStringLiteral("PreviewEdit"));
    }
    // The pane's field captions are read from the PreviewProcessWnd section of the language that
    // SetUp chose, so the expected lines follow the test's language.
    std::string label(const char* key) { return program.texts().section("PreviewProcessWnd").text(key); }
    std::string message(const char* key) { return program.texts().message(key); }
    QString shown() const { return edit().toPlainText(); }
    // Writes the bytes to a file under the program's stored folder and returns its path, so a
    // record can point at real content; create_directories succeeds when the folder already
    // exists, so it can be called once for each file.
    std::string stored(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::create_directories(program / "stored");
        const std::string path = program / ("stored/" + name);
        fixtures::writeFile(path, bytes);
        return path;
    }
    // Passes only when one whole line of the pane equals the given text, so a substring is not
    // enough: a caption must be followed by exactly one space and its value. On failure the whole
    // pane text is printed.
    void expectLine(const std::string& line) const
    {
        EXPECT_TRUE(shown().split(QLatin1Char('\n')).contains(QString::fromStdString(line)))
            << "no line \"" << line << "\" in:\n"
            << shown().toStdString();
    }

    TestProgram program;
    std::unique_ptr<CMainWnd> window;
};

// Each test runs twice, once for each language given to INSTANTIATE_TEST_SUITE_P at the end of the
// file.
TEST_P(RecordPreview, VoicemailsAndMemosPlayInThePaneAndAMissingRecordingSaysSo)
{
    useTestPlayer(program / "players", TestPlayer::Playing);
    ScanResults results;
    // Voicemail 0 has a stored recording; voicemail 1 has only a sender and no audioPath, which is
    // the case of a recording the backup lacks.
    results.voicemails.resize(2);
    results.voicemails[0].contactName = "Ann Example";
    results.voicemails[0].dateText = "2024-03-01 09:15:00";
    results.voicemails[0].audioPath = stored("1.amr", fixtures::sampleOfType("amr"));
    results.voicemails[1].sender = "+44 7700 900456";
    results.voiceMemos.resize(1);
    results.voiceMemos[0].title = "Lecture notes";
    results.voiceMemos[0].audioPath = stored("memo.m4a", fixtures::sampleOfType("m4a"));

    for (const auto& [kind, index] :
         {std::pair {ItemKind::Voicemail, 0}, std::pair {ItemKind::VoiceMemos, 0}}) {
        // The previous round's arguments file is removed, so that the wait below sees only the
        // player started by this preview.
        std::filesystem::remove(program / "players/Player1.arguments");
        pane().preview(kind, results, static_cast<std::size_t>(index));
        runPendingEvents();
        EXPECT_EQ(pane().previewKind(), CPreviewVrtWnd::PreviewKind::Audio) << itemKindName(kind);
        // The player is started asynchronously, so events are run until it has written both of its
        // arguments.
        ASSERT_TRUE(runEventsUntil([this] {
            return readArguments(program / "players", "Player1").size() == 2;
        })) << itemKindName(kind);
        // Both recordings, the amr and the m4a, reach the player as the same tmp.wav in the backup
        // reader's work folder, after the -control flag.
        EXPECT_EQ(readArguments(program / "players", "Player1"),
                  (std::vector<std::string> {"-control", window->backupReader().workFolder() + "tmp.wav"}));
    }

    // Previewing the voicemail that has no recording ends the player started for the memo, and
    // shows the sender together with the MSG1515 line.
    pane().preview(ItemKind::Voicemail, results, 1);
    runPendingEvents();
    EXPECT_FALSE(pane().player().isRunning()) << "the player before is ended";
    EXPECT_TRUE(shown().contains(QStringLiteral("+44 7700 900456")));
    expectLine(message("MSG1515"));
}

TEST_P(RecordPreview, AnEventShowsItsTimesRepetitionNotesAndInvitees)
{
    ScanResults results;
    CalendarEventRecord& event = results.calendarEvents.emplace_back();
    // The markup in the title is there so that the check below can require it to be shown as
    // literal text rather than formatted.
    event.title = "Team <b>meeting</b>";
    event.startText = "2024-03-05 10:00:00";
    event.endText = "2024-03-05 11:00:00";
    event.calendarName = "Work";
    event.location = "Room 4";
    // expectLine splits only on line feeds, so the two expected lines below also show that the
    // carriage return of the CRLF is not kept in the pane.
    event.notes = "Bring the figures\r\nand the plan";
    // Weekly, every 2, with an until time and the days 0MO and 0WE: the expected repetition line
    // names both days and shows the until date without its time.
    event.recurrence.frequency = "WEEKLY";
    event.recurrence.interval = 2;
    event.recurrence.untilText = "2024-06-30 00:00:00";
    event.recurrence.specifier = "D=0MO,0WE";
    // Each invitee is a name, an address and a number. The expected lines show that a name with an
    // address gives "Name <address>", an address alone stands by itself, 2 and 3 add different
    // messages after a dash, and 0 adds nothing.
    event.attendees = {{"Ann Example", "ann@example.org", 2}, {"", "bob@example.org", 3}, {"Cy", "", 0}};
    pane().preview(ItemKind::Calendar, results, 0);
    runPendingEvents();

    // The repetition words are compared with literal strings rather than with language keys, so
    // the test needs to know which language it runs in.
    const bool german = std::string(GetParam()) == "German";
    expectLine("Team <b>meeting</b>");
    expectLine(label("LblEventStart") + " 2024-03-05 10:00:00");
    expectLine(label("LblEventEnd") + " 2024-03-05 11:00:00");
    expectLine(label("LblEventCalendar") + " Work");
    expectLine(label("LblEventLocation") + " Room 4");
    expectLine(label("LblEventRepeats") +
               (german ? " Alle 2 Wochen am Montag, Mittwoch bis 2024-06-30"
                       : " Every 2 weeks on Monday, Wednesday until 2024-06-30"));
    expectLine("Bring the figures");
    expectLine("and the plan");
    expectLine(label("LblEventAttendees"));
    expectLine("Ann Example <ann@example.org> \u2013 " + message("MSG1541"));
    expectLine("bob@example.org \u2013 " + message("MSG1542"));
    expectLine("Cy");

    // An all-day event over days shows them without times, and says it lasts all day.
    CalendarEventRecord holiday;
    // The record is marked deleted so that the colour check at the end can test how a deleted
    // title is drawn.
    holiday.isDeleted = 1;
    holiday.title = "Holiday";
    holiday.allDay = true;
    holiday.startText = "2024-04-01 00:00:00";
    holiday.endText = "2024-04-03 00:00:00";
    // The list is replaced and index 0 is previewed again, so the same pane has to drop the
    // earlier event's lines.
    results.calendarEvents = {holiday};
    pane().preview(ItemKind::Calendar, results, 0);
    runPendingEvents();
    EXPECT_FALSE(shown().contains(QStringLiteral("Team"))) << "nothing of the event before stays";
    expectLine(label("LblEventStart") + " 2024-04-01");
    expectLine(label("LblEventEnd") + " 2024-04-03");
    expectLine(message("MSG1528"));
    // QTextCursor::charFormat gives the format of the character before the cursor, so the position
    // is put one past the start of the title.
    QTextCursor cursor(edit().document());
    cursor.setPosition(static_cast<int>(shown().indexOf(QStringLiteral("Holiday"))) + 1);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(0xF3, 0x73, 0x02)) << "deleted in orange";
}

TEST_P(RecordPreview, RepetitionInWordsSaysOnlyWhatTheRuleSaysPlainly)
{
    const bool german = std::string(GetParam()) == "German";
    // The fields of each rule are frequency, interval, count, until and specifier, as the expected
    // texts show. An empty frequency and one the code does not know, HOURLY, both give an empty
    // text. A specifier day with a nonzero number, or a day code the code does not know, drops the
    // day list.
    const struct
    {
        CalendarRecurrence rule;
        const char* english;
        const char* german;
    } cases[] = {
        {{"", 1, 0, "", ""}, "", ""},
        {{"DAILY", 1, 0, "", ""}, "Every day", "Täglich"},
        {{"DAILY", 3, 10, "", ""}, "Every 3 days, 10 times", "Alle 3 Tage, 10-mal"},
        {{"MONTHLY", 1, 0, "2025-01-31 00:00:00", ""},
         "Every month until 2025-01-31",
         "Monatlich bis 2025-01-31"},
        {{"YEARLY", 2, 0, "", ""}, "Every 2 years", "Alle 2 Jahre"},
        {{"WEEKLY", 1, 0, "", "D=0FR"}, "Every week on Friday", "Wöchentlich am Freitag"},
        // The second Sunday of a month, or a day the rule does not name plainly: no days.
        {{"MONTHLY", 1, 0, "", "D=2SU"}, "Every month", "Monatlich"},
        {{"WEEKLY", 1, 0, "", "D=0XX"}, "Every week", "Wöchentlich"},
        {{"HOURLY", 1, 0, "", ""}, "", ""},
    };
    for (const auto& each : cases) {
        // recurrenceText is called directly with the program's texts, so its words come from the
        // language chosen in SetUp.
        EXPECT_EQ(recurrenceText(each.rule, program.texts()), german ? each.german : each.english)
            << each.english;
    }
}

TEST_P(RecordPreview, AReminderABookmarkAndAVisitShowTheirFields)
{
    ScanResults results;
    ReminderRecord& reminder = results.reminders.emplace_back();
    reminder.title = "Return library books";
    reminder.listName = "Errands";
    reminder.dueText = "2024-03-04 00:00:00";
    // With dueAllDay the due line shows the date only, and a completed reminder shows the MSG1523
    // word followed by the completion time in parentheses.
    reminder.dueAllDay = true;
    reminder.completed = true;
    reminder.completedText = "2024-03-03 10:30:00";
    reminder.notes = "Two of them";
    pane().preview(ItemKind::Reminders, results, 0);
    runPendingEvents();
    expectLine("Return library books");
    expectLine(label("LblReminderList") + " Errands");
    expectLine(label("LblReminderDue") + " 2024-03-04");
    expectLine(label("LblReminderCompleted") + " " + message("MSG1523") + " (2024-03-03 10:30:00)");
    expectLine("Two of them");

    // The fields are a number, the title, the address, an empty folder and a flag. The javascript:
    // address must still appear as plain text in the pane.
    results.safariBookmarks = {{0, "Read later", "javascript:alert(1)", "", true, DeletedSource::None}};
    results.safariHistory = {
        {0, "https://example.net/", "Example Net", "2024-03-01 20:00:00", 7, DeletedSource::None}};
    pane().preview(ItemKind::SafariBookmark, results, 0);
    runPendingEvents();
    expectLine(label("LblSafariUrl") + " javascript:alert(1)");
    // An empty folder name is shown as the MSG1527 message.
    expectLine(label("LblSafariFolder") + " " + message("MSG1527"));
    // Every fragment of every block is checked, so an anchor format anywhere in the pane makes the
    // test fail.
    for (QTextBlock block = edit().document()->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            EXPECT_FALSE(fragment.fragment().charFormat().isAnchor()) << "an address is text, never a link";
        }
    }
    pane().preview(ItemKind::SafariBookmark, results, 1); // the history comes after the bookmarks
    runPendingEvents();
    expectLine("Example Net");
    expectLine(label("LblSafariLastVisit") + " 2024-03-01 20:00:00");
    expectLine(label("LblSafariVisits") + " 7");
    // Index 2 equals the count of bookmarks plus visits, so it is past both lists; the pane is
    // left empty rather than showing a stale record.
    pane().preview(ItemKind::SafariBookmark, results, 2);
    runPendingEvents();
    EXPECT_TRUE(shown().isEmpty()) << "past the history: nothing";
}

TEST_P(RecordPreview, ADocumentShowsItsFieldsAndATextOnlyItsBeginning)
{
    ScanResults results;
    const std::string text = "Dear Ann,\nthank you.\n";
    results.appDocuments = {
        {text.size(), "Notebook", "letter.txt", stored("letter.txt", text)},
        {12000, "Writer", "report.pdf", stored("report.pdf", "%PDF-1.4\n% nothing more\n")}};
    std::string large(textPreviewLimit + 100, 'a');
    // The two bytes take the positions limit - 1 and limit, so a cut at the limit falls inside the
    // character. The expected body below is limit - 1 letters a, so the partial character is
    // dropped rather than shown by halves.
    large.replace(textPreviewLimit - 1, 2, "\xC3\xA4"); // a character the limit cuts
    results.appDocuments.push_back({large.size(), "Notebook", "long.md", stored("long.md", large)});
    // gone.txt is never written, so this record points at a file that does not exist.
    results.appDocuments.push_back({5, "Notebook", "gone.txt", program / "stored/gone.txt"});

    pane().preview(ItemKind::AppDocument, results, 0);
    runPendingEvents();
    expectLine("letter.txt");
    expectLine(label("LblDocumentApp") + " Notebook");
    expectLine(label("LblDocumentType") + " TXT");
    expectLine("Dear Ann,");
    expectLine("thank you.");

    pane().preview(ItemKind::AppDocument, results, 1);
    runPendingEvents();
    expectLine("report.pdf");
    expectLine(label("LblDocumentSize") + (std::string(GetParam()) == "German" ? " 11,72 KB" : " 11.72 KB"));
    expectLine(label("LblDocumentType") + " PDF");
    EXPECT_FALSE(shown().contains(QStringLiteral("nothing more"))) << "only a text document shows its bytes";

    pane().preview(ItemKind::AppDocument, results, 2);
    runPendingEvents();
    // MSG1544 holds a % placeholder, so only its text before the first % is compared; the rest
    // depends on the values filled in.
    EXPECT_TRUE(shown().contains(QString::fromStdString(
        std::string(message("MSG1544")).substr(0, std::string(message("MSG1544")).find('%')))));
    // The document's text is the last line of the pane.
    const QString body = shown().split(QLatin1Char('\n')).last();
    EXPECT_EQ(body, QString(static_cast<qsizetype>(textPreviewLimit - 1), QLatin1Char('a')))
        << "the start, without the cut character";

    pane().preview(ItemKind::AppDocument, results, 3);
    runPendingEvents();
    // A document whose file is missing shows the MSG1401 message in place of its text.
    expectLine(message("MSG1401"));
}

// Every RecordPreview test runs once with English and once with German texts.
INSTANTIATE_TEST_SUITE_P(Languages, RecordPreview, ::testing::Values("English", "German"));

} // namespace
} // namespace lumidex::app
