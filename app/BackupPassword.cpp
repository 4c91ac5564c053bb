// The password loop of an encrypted backup.
#include "app/BackupPassword.h"

#include "app/CDecryptionWnd.h"
#include "app/CMessageBox.h"
#include "app/LanguageSettings.h"

namespace lumidex::app {

std::optional<std::string> askBackupPassword(const LanguageSettings& texts, QWidget* owner,
                                             const BackupSummary& summary)
{
    if (!summary.encrypted) {
        return std::string();
    }
    for (;;) {
        CDecryptionWnd dialog(texts, CDecryptionWnd::Mode::Backup);
        dialog.create(owner, 550, 200);
        if (dialog.showModal() != 1) {
            return std::nullopt;
        }
        if (!dialog.password().isEmpty()) {
            return dialog.password().toStdString();
        }
        const int again = showMessageBox(texts, MessageBoxKind::Warning, owner, std::nullopt,
                                         QString::fromStdString(texts.message("MSG0301")), 550, 200);
        if (again != messageBoxOk) {
            return std::string();
        }
    }
}

} // namespace lumidex::app
