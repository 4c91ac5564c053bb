// The one message box of the program, in five kinds. Every text comes from the language file:
// the default titles "MSG0401" to "MSG0405" and the button texts of section "MessageBox"; the
// caller's text is shown as it stands.
#pragma once

#include "app/CPopUpWnd.h"

#include <optional>

namespace lumidex::app {

// The kinds of box, as the callers pass them; any other number shows an Error box.
enum class MessageBoxKind : int
{
    Error = 0,
    Confirm = 1,
    Information = 2,
    Warning = 3,
    Question = 4
};

// Results: 1 for OK or Enter; 2 for Cancel, the close button or Escape.
inline constexpr int messageBoxOk = 1;
inline constexpr int messageBoxCancel = 2;

class CMessageBox : public CPopUpWnd
{
public:
    CMessageBox(const LanguageSettings& texts, MessageBoxKind kind, QString title, QString text);

    // The layout of a kind ("xml\\MessageBox_Error.xml", ...) and its default title key.
    static QString layoutOf(MessageBoxKind kind);
    static const char* defaultTitleKey(MessageBoxKind kind);

protected:
    void initialise() override;

private:
    QString m_title;
    QString m_text;
};

// Shows a modal box of `kind` over `owner` (none: centred on the screen) at `width` by `height`
// (at least 430 by 170) and returns 1 or 2 as above. Without a title the kind's default title is
// shown. GUI thread.
int showMessageBox(const LanguageSettings& texts, MessageBoxKind kind, QWidget* owner,
                   const std::optional<QString>& title, const QString& text, int width, int height);

} // namespace lumidex::app
