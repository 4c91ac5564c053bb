// The base of the program's own dialogs (password, preview progress, print, recover progress)
// and of the message box: a skinned modal window over an owner, built from its layout with a
// caller's size and centred on the owner, that takes its control texts from the language file.
// "closebtn" and "cancelbtn" cancel, "okbtn" closes with 1, Escape cancels and Enter clicks the
// dialog's default button (when it has one shown and enabled); a dialog overrides cancel() for a
// cancel procedure of its own.
//
// A dialog is owned by its caller: create it, show it modally, then let it go.
#pragma once

#include "toolkit/WindowImplBase.h"

#include <string_view>

namespace lumidex::app {

class LanguageSettings;

class CPopUpWnd : public toolkit::WindowImplBase
{
public:
    // `layoutPath` is the dialog's layout in the skin package ("xml\\DecryptionWnd.xml").
    CPopUpWnd(const LanguageSettings& texts, QString layoutPath);

    // Builds the window above `owner` (none: a free window) at `width` by `height` (the
    // layout's minimum size still holds) and centres it on the owner.
    void create(QWidget* owner, int width, int height);

    // Sets the text of each control of the dialog that a key of the section names.
    void applyLanguageSection(std::string_view sectionName);

    const LanguageSettings& texts() const { return m_texts; }

protected:
    // The dialog's own set-up at "windowinit".
    virtual void initialise() { }
    // A click on a control other than the three the base handles.
    virtual void clicked(const toolkit::Notification&) { }
    // "closebtn", "cancelbtn" and Escape: by default the window closes with 2.
    virtual void cancel();
    // The button that Enter clicks: by default "okbtn".
    virtual QString defaultButton() const;

    void notify(const toolkit::Notification& notification) override;
    bool keyFilter(int key) override;

private:
    const LanguageSettings& m_texts;
    QString m_dialogLayout;
};

} // namespace lumidex::app
