// The folder choosers and the folders they remember.
#include "toolkit/FolderChooser.h"

#include "toolkit/ModalTestHook.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>

#include <algorithm>

namespace lumidex::toolkit {

namespace {

// The last folder chosen with each chooser in this session.
QString& lastChosenFolder()
{
    // A function-local static, one for each chooser, so the two choosers remember their folders
    // apart; it stays empty until a choice is accepted.
    static QString folder;
    return folder;
}

QString& lastChosenFolderWithOption()
{
    static QString folder;
    return folder;
}

QString startFolder(const QString& lastChosen)
{
    // Falls back to the home folder when nothing was chosen yet, or when the remembered path has
    // since stopped being a folder.
    return !lastChosen.isEmpty() && QFileInfo(lastChosen).isDir() ? lastChosen : QDir::homePath();
}

// The detail list's date column as wide as the widest date the file model writes (short format
// of the system locale, each month tried), so that no date is cut.
void widenDateColumn(QFileDialog& dialog)
{
    // Looks the detail view up by object name; without it, or with fewer than four columns, the
    // dialog keeps its own widths.
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (view == nullptr || view->header()->count() < 4) {
        return;
    }
    // In the file model's detail columns, name, size, type and date modified come in that order.
    constexpr int dateColumn = 3;
    constexpr int cellMargin = 24;
    const QFontMetrics metrics(view->font());
    int widest = 0;
    // Each month is measured because month names and numbers differ in width from locale to
    // locale; the widest wins.
    for (int month = 1; month <= 12; ++month) {
        const QDateTime date(QDate(2028, month, 28), QTime(23, 58, 58));
        widest = std::max(widest,
                          metrics.horizontalAdvance(QLocale::system().toString(date, QLocale::ShortFormat)));
    }
    QHeaderView& header = *view->header();
    // The last section must not stretch, or it would override the date width set below; the name
    // column takes the spare width instead.
    header.setStretchLastSection(false);
    header.setSectionResizeMode(0, QHeaderView::Stretch);
    header.resizeSection(dateColumn, widest + cellMargin);
}

} // namespace

std::optional<QString> chooseFolder(QWidget* owner, const QString& title)
{
    // A present outer value means a test answer is waiting; an empty inner value stands for a
    // cancel. Only the folder is used, and the check box state is dropped.
    if (const auto answer = ModalTestHook::takeFolderAnswer()) {
        return *answer ? std::optional<QString>((*answer)->folder) : std::nullopt;
    }
    const QString folder =
        QFileDialog::getExistingDirectory(owner, title, startFolder(lastChosenFolder()),
                                          QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // An empty result means the user cancelled; the remembered folder stays as it was.
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    lastChosenFolder() = folder;
    return folder;
}

std::optional<FolderChoice> chooseFolderWithOption(QWidget* owner, const QString& title,
                                                   const QString& option)
{
    if (const auto answer = ModalTestHook::takeFolderAnswer()) {
        return *answer;
    }
    QFileDialog dialog(owner, title, startFolder(lastChosenFolderWithOption()));
    dialog.setFileMode(QFileDialog::Directory);
    // Not read-only, so that its New Folder button is there.
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks |
                      QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    // The dialog owns the box and deletes it with itself; it is read after exec, while the dialog
    // still lives.
    auto* box = new QCheckBox(option, &dialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        // Added in a new row below everything else, spanning every column.
        grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
    }
    dialog.resize(dialog.sizeHint().expandedTo(QSize(760, 480)));
    widenDateColumn(dialog);
    // Rejecting the dialog, or accepting it with nothing selected, gives no choice and keeps the
    // remembered folder.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    lastChosenFolderWithOption() = dialog.selectedFiles().front();
    return FolderChoice {dialog.selectedFiles().front(), box->isChecked()};
}

} // namespace lumidex::toolkit
