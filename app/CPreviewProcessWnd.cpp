// The preview copy's progress window.
#include "app/CPreviewProcessWnd.h"

#include "app/CMessageBox.h"
#include "app/LanguageSettings.h"
#include "platform/ResultCodes.h"
#include "store/BackupReader.h"
#include "toolkit/ProgressUI.h"

#include <chrono>

namespace lumidex::app {

namespace {

QString message(const LanguageSettings& texts, std::string_view key)
{
    return QString::fromStdString(texts.message(key));
}

} // namespace

CPreviewProcessWnd::CPreviewProcessWnd(const LanguageSettings& texts, const BackupReader& reader,
                                       std::string source, std::string itemName)
    : CPopUpWnd(texts, QStringLiteral("xml\\PreviewProcessWnd.xml"))
    , m_reader(reader)
    , m_source(std::move(source))
    , m_itemName(std::move(itemName))
{
    setObjectName(QStringLiteral("UIPreviewProcessWnd"));
}

CPreviewProcessWnd::~CPreviewProcessWnd()
{
    endWorker();
}

void CPreviewProcessWnd::endWorker()
{
    {
        const std::lock_guard guard(m_lock);
        m_cancelled = true;
    }
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void CPreviewProcessWnd::initialise()
{
    applyLanguageSection("PreviewProcessWnd");
    if (toolkit::Control* name = findControl(QStringLiteral("LblFileName"))) {
        // The name comes from the backup: shown as it stands.
        name->applyAttribute(QStringLiteral("markup"), QStringLiteral("false"));
        name->setText(
            QStringLiteral("%1 %2").arg(message(texts(), "MSG0902"), QString::fromStdString(m_itemName)));
    }
    m_percentText = message(texts(), "MSG0901");
    m_percentLabel = findControl(QStringLiteral("LblPercent"));
    if (m_percentLabel != nullptr) {
        m_percentLabel->setText(QStringLiteral("%1 0%").arg(m_percentText));
    }
    m_progress = find<toolkit::ProgressUI>(QStringLiteral("Progress"));
    m_idle = false;
    m_worker = std::thread([this] {
        std::string path;
        const std::int32_t result = m_reader.preparePreviewCopy(
            m_source, path, [this](std::int32_t percent) { return report(percent); });
        m_temporaryPath = std::move(path);
        m_copyResult = result;
        m_idle = true;
        requestClose(result == result::Stopped ? 2 : 1);
    });
}

std::int32_t CPreviewProcessWnd::report(std::int32_t percent)
{
    const std::lock_guard guard(m_lock);
    if (m_cancelled) {
        return result::Stopped;
    }
    if (m_percentLabel != nullptr) {
        m_percentLabel->setText(QStringLiteral("%1 %2%").arg(m_percentText).arg(percent));
    }
    if (m_progress != nullptr) {
        m_progress->setValue(percent);
    }
    return 0;
}

void CPreviewProcessWnd::clicked(const toolkit::Notification& notification)
{
    if (notification.controlName == QLatin1String("BtnCancel")) {
        cancel();
    }
}

void CPreviewProcessWnd::cancel()
{
    std::unique_lock guard(m_lock);
    hide();
    const int answer = showMessageBox(texts(), MessageBoxKind::Question, parentWidget(), std::nullopt,
                                      message(texts(), "MSG0903"), 550, 200);
    show();
    if (answer != messageBoxOk) {
        return;
    }
    m_cancelled = true;
    guard.unlock();
    while (!m_idle.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace lumidex::app
