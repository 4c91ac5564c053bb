// The scan page's texts.
#include "app/CScanVrtWnd.h"

#include "app/LanguageSettings.h"
#include "app/MessageFormat.h"
#include "app/SectionTexts.h"
#include "toolkit/CButtonGifUI.h"
#include "toolkit/WindowImplBase.h"

namespace lumidex::app {

namespace {

QString message(const LanguageSettings& texts, std::string_view key)
{
    return QString::fromStdString(texts.message(key));
}

void setText(toolkit::WindowImplBase& window, const char* control, const QString& text)
{
    if (toolkit::Control* found = window.findControl(QString::fromLatin1(control))) {
        found->setText(text);
    }
}

} // namespace

CScanVrtWnd::CScanVrtWnd(toolkit::WindowImplBase& window, const LanguageSettings& texts)
    : m_window(window)
    , m_texts(texts)
{ }

void CScanVrtWnd::initialise()
{
    applyTexts();
}

void CScanVrtWnd::applyTexts()
{
    if (toolkit::Control* page = m_window.findControl(QStringLiteral("PageScan"))) {
        // The statistics line is a format filled with counts, not a text to show as it stands.
        applySectionTexts(*page, m_texts.section(sectionName), {"LblStatistics"});
    }
    setText(m_window, "BtnScanPause", message(m_texts, m_paused ? "MSG0506" : "MSG0507"));
    applyScanTexts();
    updateStatistics();
}

void CScanVrtWnd::applyScanTexts()
{
    const bool device = m_kind == ScanKind::Device;
    setText(m_window, "LblScanType", message(m_texts, device ? "MSG0503" : "MSG0501"));
    if (toolkit::Control* remark = m_window.findControl(QStringLiteral("LblRemark"))) {
        remark->setText(message(m_texts, device ? "MSG0504" : "MSG0502"));
        remark->setBkImage(
            device ? QStringLiteral("file='Controls.png' source='0,505,55,560' dest='0,0,55,55'")
                   : QStringLiteral("file='Controls.png' source='56,505,111,560' dest='0,0,55,55'"));
    }
    if (auto* animation = m_window.find<toolkit::CButtonGifUI>(QStringLiteral("BtnGifScanning"))) {
        animation->setGif(device ? QStringLiteral("DeviceScanning.gif")
                                 : QStringLiteral("iTunesScanning.gif"));
    }
}

void CScanVrtWnd::updateStatistics()
{
    // Before any counters exist both sizes read "0 MB" and both counts 0.
    const std::string line = formatMessage(m_texts.message("MSG0514"), {"0 MB", 0, "0 MB", 0});
    setText(m_window, "LblStatistics", QString::fromStdString(line));
}

void CScanVrtWnd::notify(const toolkit::Notification&) { }

} // namespace lumidex::app
