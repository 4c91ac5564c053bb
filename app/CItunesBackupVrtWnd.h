// The backup list page of the home page (virtual window "ItunesVtrWnd", layout
// "xml/PageItunesBackup.xml"): the backups on disk, newest first, with a lock on the encrypted
// ones; another folder chosen by hand; and the scan button, which asks for the password of an
// encrypted backup and hands the backup to the scan page.
#pragma once

#include "app/PageHandler.h"
#include "store/BackupSummary.h"

#include <vector>

namespace lumidex {
class BackupReader;
}

namespace lumidex::toolkit {
class WindowImplBase;
}

namespace lumidex::app {

class CScanVrtWnd;
class LanguageSettings;

class CItunesBackupVrtWnd : public PageHandler
{
public:
    static constexpr const char* virtualWindowName = "ItunesVtrWnd";
    static constexpr const char* sectionName = "PageItunesBackup";

    CItunesBackupVrtWnd(toolkit::WindowImplBase& window, const LanguageSettings& texts, BackupReader& reader,
                        CScanVrtWnd& scanPage);

    // The texts, then the list of the backups found (the first row selected).
    void initialise() override;
    void applyTexts() override;
    void notify(const toolkit::Notification& notification) override;

    // Enables or disables the scan button, the list, the folder button and the main tab
    // together: off while a password is asked and while a backup scan starts. The scan button
    // stays off while the list is empty.
    void setBackupPageEnabled(bool enabled);

    // The backup of the scan in progress could not be opened with its password: says so and
    // asks again; a new password starts the scan again.
    void askAgainAfterWrongPassword();

    const std::vector<BackupSummary>& summaries() const { return m_summaries; }

private:
    void fillList();
    void scanSelected();
    void chooseOtherFolder();
    // Asks for the password of `summary` when it needs one; unless cancelled, the scan page
    // takes the backup and its password and a backup scan is asked for.
    bool startScanOf(const BackupSummary& summary);

    toolkit::WindowImplBase& m_window;
    const LanguageSettings& m_texts;
    BackupReader& m_reader;
    CScanVrtWnd& m_scanPage;
    std::vector<BackupSummary> m_summaries;
};

} // namespace lumidex::app
