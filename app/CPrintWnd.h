// The print window: a modal pop-up that builds the page of the ticked records of one category
// on a worker thread (export/PrintPage), writes it into the "Print" folder of the work folder
// and shows it in the page view, from where the user prints it or saves it as a PDF file
// through the print dialog ("BtnPrint" or Ctrl+P), each page numbered at its foot. The page's
// headings and labels are in the window's language.
//
// Closing while the page is built asks first (MSG0903). On OK the window closes at once: the
// builder looks at the cancel flag before each record and ends on its own, writing nothing, so
// neither the question nor the close ever waits for it. A builder that finished while the
// question was open leaves its page shown.
#pragma once

#include "app/CPopUpWnd.h"
#include "export/PrintPage.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class QPrinter;

namespace lumidex::app {

class CPrintWnd : public CPopUpWnd
{
public:
    // Posted by the worker when the page has been built and written; wParam: 0 or the error of
    // writing it.
    static constexpr int pageReadyMessage = 1036;

    struct Setup
    {
        std::string dataFolder;            // the program's read-only data: "template/Print.html"
        std::string workFolder;            // the per-user work folder: gets the "Print" folder
        std::string playerFolder;          // holds "Player1", which tells the sounds' lengths; empty: none
        std::optional<PrintChoice> choice; // nothing when no category is selected
    };

    // `results` must outlive the window; nothing else reads or changes them while it is open.
    CPrintWnd(const LanguageSettings& texts, const ScanResults& results, Setup setup);
    // Cancels a worker that still runs and waits for it: it stops at its next record.
    ~CPrintWnd() override;

    // Where the page was written (or is to be written); empty before the worker has run.
    std::string pagePath() const;
    bool isIdle() const { return m_idle.load(); }

    // Runs on the worker as it starts to build (tests hold the worker there to close meanwhile).
    void setBeforeBuild(std::function<void()> hook) { m_beforeBuild = std::move(hook); }

    // Prints the page on view to `printer` without asking, "Page n of m" (in the window's
    // language) under each page. Returns the number of pages; 0 before the page is shown.
    int printTo(QPrinter& printer) const;

protected:
    void initialise() override;
    void clicked(const toolkit::Notification& notification) override;
    // "closebtn" and Escape: closes at once when no worker runs, else asks first; never waits
    // for the worker.
    void cancel() override;
    void handleMessage(int message, qint64 wParam, qint64 lParam) override;

private:
    void work();
    // Writes the page into the work folder's "Print" folder, which only the user may enter.
    // Returns 0 or the error (ENOENT without a work folder).
    std::int32_t writePage();
    void showPage(std::int32_t writeError);
    void print();

    const ScanResults& m_results;
    Setup m_setup;
    PrintPage m_page;
    std::function<void()> m_beforeBuild;

    std::atomic<bool> m_cancel {false};
    std::atomic<bool> m_idle {true};
    bool m_pageShown = false;
    mutable std::mutex m_pathLock;
    std::string m_pagePath;
    std::thread m_worker;
};

} // namespace lumidex::app
