// The backup password dialog.
#include "app/CDecryptionWnd.h"

#include "app/LanguageSettings.h"
#include "toolkit/Control.h"

namespace lumidex::app {

namespace {

const char* descriptionKey(CDecryptionWnd::Mode mode)
{
    switch (mode) {
    case CDecryptionWnd::Mode::Device:
        return "MSG0601";
    case CDecryptionWnd::Mode::Backup:
        return "MSG0602";
    case CDecryptionWnd::Mode::RestoreEncryption:
        return "MSG0306";
    case CDecryptionWnd::Mode::ConfirmRestore:
        return "MSG0307";
    }
    return "MSG0601";
}

} // namespace

CDecryptionWnd::CDecryptionWnd(const LanguageSettings& texts, Mode mode)
    : CPopUpWnd(texts, QStringLiteral("xml\\DecryptionWnd.xml"))
    , m_mode(mode)
{
    setObjectName(QStringLiteral("UIDecryptionWnd"));
}

void CDecryptionWnd::initialise()
{
    applyLanguageSection("DecryptionWnd");
    if (toolkit::Control* description = findControl(QStringLiteral("Description"))) {
        description->setText(QString::fromStdString(texts().message(descriptionKey(m_mode))));
    }
    if (toolkit::Control* edit = findControl(QStringLiteral("EditPassword"))) {
        edit->widget().setFocus();
    }
}

QString CDecryptionWnd::defaultButton() const
{
    return QStringLiteral("BtnOK");
}

void CDecryptionWnd::clicked(const toolkit::Notification& notification)
{
    if (notification.controlName == QLatin1String("BtnOK")) {
        if (const toolkit::Control* edit = findControl(QStringLiteral("EditPassword"))) {
            m_password = edit->text();
        }
        requestClose(1);
    } else if (notification.controlName == QLatin1String("BtnCancel")) {
        requestClose(2);
    }
}

} // namespace lumidex::app
