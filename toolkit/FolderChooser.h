// The folder choosers, or the test hook's answer in their place (ModalTestHook). Each chooser
// starts in the folder last chosen with it during this session (while that is still a folder),
// else in the home folder.
#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace lumidex::toolkit {

// What the folder chooser gave: the folder, and whether its check box was ticked.
struct FolderChoice
{
    QString folder;
    bool optionChecked = false;
};

// The platform's folder dialog. Returns nothing when the user cancels.
std::optional<QString> chooseFolder(QWidget* owner, const QString& title);

// The folder chooser with a check box below its list, unticked at first, for a choice that
// goes with the folder (Qt's own dialog, since a platform dialog takes no controls of ours). Its
// list shows the modification dates whole, and its New Folder button makes a folder in place.
std::optional<FolderChoice> chooseFolderWithOption(QWidget* owner, const QString& title,
                                                   const QString& option);

} // namespace lumidex::toolkit
