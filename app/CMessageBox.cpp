// The message box and its kinds.
#include "app/CMessageBox.h"

#include "app/LanguageSettings.h"
#include "toolkit/Control.h"

namespace lumidex::app {

namespace {

struct KindTraits
{
    const char* layout;
    const char* titleKey;
};

// Note the order: Warning takes "MSG0405" and Question "MSG0404".
KindTraits traitsOf(MessageBoxKind kind)
{
    switch (kind) {
    case MessageBoxKind::Confirm:
        return {"xml\\MessageBox_Confirm.xml", "MSG0402"};
    case MessageBoxKind::Information:
        return {"xml\\MessageBox_Information.xml", "MSG0403"};
    case MessageBoxKind::Warning:
        return {"xml\\MessageBox_Warning.xml", "MSG0405"};
    case MessageBoxKind::Question:
        return {"xml\\MessageBox_Question.xml", "MSG0404"};
    case MessageBoxKind::Error:
    default:
        return {"xml\\MessageBox_Error.xml", "MSG0401"};
    }
}

} // namespace

CMessageBox::CMessageBox(const LanguageSettings& texts, MessageBoxKind kind, QString title, QString text)
    : CPopUpWnd(texts, layoutOf(kind))
    , m_title(std::move(title))
    , m_text(std::move(text))
{
    setObjectName(QStringLiteral("UIMessageBox"));
}

QString CMessageBox::layoutOf(MessageBoxKind kind)
{
    return QString::fromLatin1(traitsOf(kind).layout);
}

const char* CMessageBox::defaultTitleKey(MessageBoxKind kind)
{
    return traitsOf(kind).titleKey;
}

void CMessageBox::initialise()
{
    applyLanguageSection("MessageBox");
    if (toolkit::Control* title = findControl(QStringLiteral("title"))) {
        title->setText(m_title);
    }
    if (toolkit::Control* message = findControl(QStringLiteral("message"))) {
        message->setText(m_text);
    }
}

int showMessageBox(const LanguageSettings& texts, MessageBoxKind kind, QWidget* owner,
                   const std::optional<QString>& title, const QString& text, int width, int height)
{
    const QString shownTitle =
        title ? *title : QString::fromStdString(texts.message(CMessageBox::defaultTitleKey(kind)));
    CMessageBox box(texts, kind, shownTitle, text);
    box.create(owner, width, height);
    return box.showModal();
}

} // namespace lumidex::app
