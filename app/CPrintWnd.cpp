// The print window.
#include "app/CPrintWnd.h"

#include "app/CMessageBox.h"
#include "app/LanguageSettings.h"
#include "app/ListWords.h"
#include "app/MessageFormat.h"
#include "app/NumberedPrint.h"
#include "app/PrintAttachments.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/WebBrowserUI.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QShortcut>

#include <cerrno>

namespace lumidex::app {

namespace {

// The file name of the written page inside the work folder's "Print" folder; writePage writes it
// there, and work points m_pagePath at it when there is nothing to build.
constexpr const char* pageName = "page";

// `text` unless the language file has nothing there.
void take(std::string& text, std::string found)
{
    // An empty text keeps whatever the label held before, so a key missing from the language file
    // leaves the PrintLabels default in place.
    if (!found.empty()) {
        text = std::move(found);
    }
}

// Gathers the page's words from three places: the category headings from the "PageScan" section,
// the field labels from "PrintWnd", and the call words from the numbered messages. Each one goes
// through take, so a key the language lacks leaves its default.
PrintLabels printLabelsOf(const LanguageSettings& texts)
{
    PrintLabels labels;
    const TextSection tree = texts.section("PageScan");
    take(labels.messages, tree.text("TreeMessages"));
    take(labels.contacts, tree.text("TreeContacts"));
    take(labels.callHistory, tree.text("TreeCallHistory"));
    take(labels.notes, tree.text("TreeNotes"));
    take(labels.whatsApp, tree.text("TreeWhatsApp"));
    take(labels.voicemail, tree.text("TreeVoicemail"));
    take(labels.voiceMemos, tree.text("TreeVoiceMemos"));
    take(labels.calendar, tree.text("TreeCalendar"));
    take(labels.reminders, tree.text("TreeReminders"));
    take(labels.safari, tree.text("TreeSafariBookmark"));
    const TextSection page = texts.section("PrintWnd");
    // Pairs each label member with its key; the loop below assigns through the member pointer, so
    // a new label needs only a new pair here.
    const std::pair<std::string PrintLabels::*, const char*> lines[] = {
        {&PrintLabels::title, "LblTitle"},
        {&PrintLabels::date, "LblDate"},
        {&PrintLabels::noteBody, "LblNotes"},
        {&PrintLabels::name, "LblName"},
        {&PrintLabels::phoneNumber, "LblPhoneNumber"},
        {&PrintLabels::company, "LblCompany"},
        {&PrintLabels::email, "LblEmail"},
        {&PrintLabels::url, "LblUrl"},
        {&PrintLabels::type, "LblType"},
        {&PrintLabels::duration, "LblDuration"},
        {&PrintLabels::from, "LblFrom"},
        {&PrintLabels::to, "LblTo"},
        {&PrintLabels::content, "LblContent"},
        {&PrintLabels::chats, "LblChats"},
        {&PrintLabels::picture, "LblPicture"},
        {&PrintLabels::video, "LblVideo"},
        {&PrintLabels::sound, "LblSound"},
        {&PrintLabels::file, "LblFile"},
        {&PrintLabels::location, "LblLocation"},
        {&PrintLabels::contact, "LblContact"},
        {&PrintLabels::notInBackup, "LblNotInBackup"},
        {&PrintLabels::byte, "WordByte"},
        {&PrintLabels::bytes, "WordBytes"},
        {&PrintLabels::status, "LblStatus"},
        {&PrintLabels::start, "LblStart"},
        {&PrintLabels::end, "LblEnd"},
        {&PrintLabels::calendarName, "LblCalendar"},
        {&PrintLabels::organizer, "LblOrganizer"},
        {&PrintLabels::attendees, "LblAttendees"},
        {&PrintLabels::list, "LblList"},
        {&PrintLabels::due, "LblDue"},
        {&PrintLabels::completed, "LblCompleted"},
        {&PrintLabels::folder, "LblFolder"},
        {&PrintLabels::lastVisit, "LblLastVisit"},
        {&PrintLabels::visits, "LblVisits"},
        {&PrintLabels::kept, "LblKept"},
        {&PrintLabels::deleted, "LblDeleted"},
        {&PrintLabels::yes, "LblYes"},
        {&PrintLabels::readingList, "LblReadingList"},
    };
    for (const auto& [field, key] : lines) {
        take(labels.*field, page.text(key));
    }
    // The page gets the language's decimal mark as a one-character string.
    labels.decimalMark = std::string(1, decimalMarkOf(texts));
    CallWords& words = labels.callWords;
    // Points into the nested call words and their time units, which are not direct members of
    // PrintLabels and so cannot use the member-pointer table above.
    const std::pair<std::string*, const char*> callWords[] = {
        {&words.outgoing, "MSG1501"},     {&words.incoming, "MSG1502"},   {&words.missed, "MSG1503"},
        {&words.canceled, "MSG1504"},     {&words.units.hour, "MSG1505"}, {&words.units.minute, "MSG1506"},
        {&words.units.second, "MSG1507"},
    };
    for (const auto& [word, key] : callWords) {
        take(*word, texts.message(key));
    }
    return labels;
}

} // namespace

CPrintWnd::CPrintWnd(const LanguageSettings& texts, const ScanResults& results, Setup setup)
    : CPopUpWnd(texts, QStringLiteral("xml\\PrintWnd.xml"))
    , m_results(results)
    , m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("UIPrintWnd"));
}

CPrintWnd::~CPrintWnd()
{
    // The flag is raised before the join: the builder checks it before each record, so the join
    // waits only for the record in hand and not for the whole build.
    m_cancel = true;
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

std::string CPrintWnd::pagePath() const
{
    // The worker writes m_pagePath while the GUI thread may read it, so both sides take
    // m_pathLock.
    std::lock_guard lock(m_pathLock);
    return m_pagePath;
}

void CPrintWnd::initialise()
{
    // Clears the flag a previous run may have left set. Tab 0 is on view while the page is built,
    // and showPage turns to tab 1.
    m_cancel = false;
    if (auto* pages = find<toolkit::TabLayoutUI>(QStringLiteral("PrintTabPage"))) {
        pages->selectItem(0);
    }
    // The template and labels are given to m_page here, before the worker starts, so the worker
    // never loads them while it builds.
    m_page.loadTemplate(platform::joinPath(m_setup.dataFolder, "template/Print.html"));
    m_page.setLabels(printLabelsOf(texts()));
    applyLanguageSection("PrintWnd");
    // Ctrl+P reaches print(), which does nothing until a page is shown.
    auto* shortcut = new QShortcut(QKeySequence::Print, this);
    connect(shortcut, &QShortcut::activated, this, [this] { print(); });
    // Busy from here, so that a close before the worker's first step already asks.
    m_idle = false;
    m_worker = std::thread([this] { work(); });
}

void CPrintWnd::work()
{
    // A test hook that runs before anything is built.
    if (m_beforeBuild) {
        m_beforeBuild();
    }
    std::int32_t writeError = 0;
    if (m_setup.choice) {
        std::optional<PrintAttachments> attachments;
        // Attachments are printed only when there is a work folder to put them in. Sound lengths
        // are measured first, and that step also stops on m_cancel.
        if (!m_setup.workFolder.empty()) {
            attachments.emplace(platform::joinPath(m_setup.workFolder, "Print"), m_setup.playerFolder);
            attachments->measureSounds(printedAttachments(*m_setup.choice, m_results), m_cancel);
            // The printer captures the local `attachments` by reference, so it is reset at the
            // next step, before that optional goes out of scope.
            m_page.setAttachmentPrinter([&attachments](const MessageAttachment& attachment) {
                return attachments->printed(attachment);
            });
        }
        const std::int32_t built = m_page.build(*m_setup.choice, m_results, m_cancel);
        m_page.setAttachmentPrinter({});
        // A cancel closed the window already; what was built up to it is dropped.
        if (built == PrintPage::cancelled || m_cancel) {
            m_idle = true;
            return;
        }
        writeError = writePage();
    } else {
        // Nothing to build: the view shows whatever an earlier print left.
        std::lock_guard lock(m_pathLock);
        // With no choice, writeError stays 0, so showPage navigates to the earlier page's path.
        m_pagePath = m_setup.workFolder.empty()
            ? std::string()
            : platform::joinPath(platform::joinPath(m_setup.workFolder, "Print"), pageName);
    }
    // The write error travels in wParam to handleMessage on the GUI thread.
    postMessage(pageReadyMessage, writeError);
    m_idle = true;
}

std::int32_t CPrintWnd::writePage()
{
    if (m_setup.workFolder.empty()) {
        return ENOENT;
    }
    const std::string folder = platform::joinPath(m_setup.workFolder, "Print");
    const std::string path = platform::joinPath(folder, pageName);
    {
        // The path is published before the folder is made, so pagePath() tells where the page was
        // meant to go even when writing fails.
        std::lock_guard lock(m_pathLock);
        m_pagePath = path;
    }
    // The user's copy of the page holds their records: no one else may enter it.
    const std::int32_t error = platform::createPrivateFolder(folder);
    return error != 0 ? error : m_page.write(path);
}

void CPrintWnd::handleMessage(int message, qint64 wParam, qint64 lParam)
{
    if (message == pageReadyMessage) {
        showPage(static_cast<std::int32_t>(wParam));
        return;
    }
    CPopUpWnd::handleMessage(message, wParam, lParam);
}

void CPrintWnd::showPage(std::int32_t writeError)
{
    if (auto* pages = find<toolkit::TabLayoutUI>(QStringLiteral("PrintTabPage"))) {
        pages->selectItem(1);
    }
    auto* browser = find<toolkit::WebBrowserUI>(QStringLiteral("WebPagePrint"));
    if (browser == nullptr) {
        return;
    }
    browser->navigate(QStringLiteral("about:blank"));
    if (writeError == 0) {
        browser->navigate(QString::fromStdString(pagePath()));
    } else {
        // No folder would take the file: the page is shown all the same, and prints.
        browser->setHtml(QString::fromStdString(m_page.page()));
    }
    // From here on print and printTo act, and BtnPrint is enabled.
    m_pageShown = true;
    if (toolkit::Control* button = findControl(QStringLiteral("BtnPrint"))) {
        button->setEnabled(true);
    }
}

void CPrintWnd::clicked(const toolkit::Notification& notification)
{
    if (notification.controlName == QLatin1String("BtnPrint")) {
        print();
    }
}

void CPrintWnd::print()
{
    if (!m_pageShown) {
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    // The page is printed only when the dialog is accepted; on Cancel nothing is printed.
    if (dialog.exec() == QDialog::Accepted) {
        printTo(printer);
    }
}

int CPrintWnd::printTo(QPrinter& printer) const
{
    const auto* browser = find<toolkit::WebBrowserUI>(QStringLiteral("WebPagePrint"));
    if (!m_pageShown || browser == nullptr) {
        return 0;
    }
    // A printf-style format from the language gets the page and the page count; with "%d / %d",
    // page 2 of 5 reads "2 / 5". An empty format prints just "2".
    const std::string format = texts().section("PrintWnd").text("PageNumber");
    return printNumberedPages(*browser->document(), printer, [&format](int page, int pages) {
        return format.empty() ? QString::number(page)
                              : QString::fromStdString(formatMessage(format, {page, pages}));
    });
}

void CPrintWnd::cancel()
{
    // No worker runs, so the window closes with code 1 without asking.
    if (m_idle) {
        requestClose(1);
        return;
    }
    const int answer = showMessageBox(texts(), MessageBoxKind::Question, this, std::nullopt,
                                      QString::fromStdString(texts().message("MSG0903")), 550, 200);
    // A page finished while the question was open stays shown.
    if (answer != 1 || m_idle) {
        return;
    }
    // The window closes with code 2 without waiting: the worker sees the flag, returns without
    // posting, and the destructor joins it.
    m_cancel = true;
    requestClose(2);
}

} // namespace lumidex::app
