// The progress window of a large preview copy (layout "xml\PreviewProcessWnd.xml"): the file's
// name, the percent copied and Cancel. A worker thread runs the backup reader's preview copy;
// each report of the copy takes the window's lock, answers 2 once the user has confirmed Cancel,
// and otherwise queues the new percent to the window. Cancel, the close button and Escape hold
// the lock while the "MSG0903" question is up, so the copy waits meanwhile; on OK the copy stops
// at its next 64 KiB and the worker closes the window with 2. A finished copy closes it with 1.
#pragma once

#include "app/CPopUpWnd.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace lumidex {
class BackupReader;
}

namespace lumidex::toolkit {
class ProgressUI;
}

namespace lumidex::app {

class CPreviewProcessWnd : public CPopUpWnd
{
public:
    CPreviewProcessWnd(const LanguageSettings& texts, const BackupReader& reader, std::string source,
                       std::string itemName);
    // Stops a copy still running (the window was closed some other way) and joins the worker.
    ~CPreviewProcessWnd() override;

    // After the modal loop: stops a copy still running and waits for the worker; then the copy's
    // temporary path and result code can be read.
    void endWorker();
    const std::string& temporaryPath() const { return m_temporaryPath; }
    std::int32_t copyResult() const { return m_copyResult; }

protected:
    void initialise() override;
    void cancel() override;
    void clicked(const toolkit::Notification& notification) override;

private:
    std::int32_t report(std::int32_t percent);

    const BackupReader& m_reader;
    std::string m_source;
    std::string m_itemName;
    std::string m_temporaryPath; // written by the worker, read after it is joined
    std::int32_t m_copyResult = 0;
    QString m_percentText;                      // "MSG0901", read on the GUI thread
    toolkit::Control* m_percentLabel = nullptr; // found on the GUI thread, set from the worker
    toolkit::ProgressUI* m_progress = nullptr;
    std::mutex m_lock;
    bool m_cancelled = false; // under m_lock
    std::atomic<bool> m_idle {true};
    std::thread m_worker;
};

} // namespace lumidex::app
