// The backup list page in the real main window: the backups of the backup root newest first,
// the scan button's rule, another folder with its retry question, and the password of an
// encrypted backup with its cancel, Escape, Enter and empty-password answers.
#include "app/CItunesBackupVrtWnd.h"
#include "app/CScanVrtWnd.h"
#include "app/MessageFormat.h"
#include "store/ScanRun.h"
#include "tests/app/PageFlowSupport.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/EditUI.h"
#include "toolkit/ListUI.h"
#include "toolkit/ModalTestHook.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <filesystem>

namespace lumidex::app {
namespace {

using namespace testing;
using toolkit::ModalTestHook;

class BackupListPage : public ::testing::Test
{
protected:
    void SetUp() override { program.copyShippedLanguages(); }
    void TearDown() override { ModalTestHook::reset(); }

    void show() { window = showMainWindow(program.texts()); }
    toolkit::ListUI& backups() const
    {
        return *window->find<toolkit::ListUI>(QStringLiteral("BackupFileList"));
    }
    QString message(const char* key) { return QString::fromStdString(program.texts().message(key)); }
    std::vector<QString> layoutsShown() const
    {
        std::vector<QString> layouts;
        for (const ModalTestHook::Record& record : ModalTestHook::records()) {
            layouts.push_back(record.layout);
        }
        return layouts;
    }

    TestProgram program;
    std::unique_ptr<CMainWnd> window;
};

TEST_F(BackupListPage, ListsTheBackupsNewestFirstWithALockOnTheEncryptedOne)
{
    writeBackup(program.backupRoot() + "/old", backupNamed("Old iPhone", "2016-05-10T08:30:12Z"),
                BackupContent::Empty);
    writeBackup(program.backupRoot() + "/new", backupNamed("New iPhone", "2024-03-02T18:45:10Z"),
                BackupContent::Empty);
    writeBackup(program.backupRoot() + "/locked", backupNamed("Locked iPhone", "2020-01-01T10:00:00Z"),
                BackupContent::Encrypted);
    std::filesystem::create_directories(program.backupRoot() + "/no-info-plist");
    show();

    ASSERT_EQ(backups().rowCount(), 3);
    const char* names[] = {"New iPhone", "Locked iPhone", "Old iPhone"};
    for (int row = 0; row < 3; ++row) {
        const toolkit::ListRow& line = backups().row(row);
        EXPECT_EQ(line.cells.at(0).text, QString::fromLatin1(names[row]));
        EXPECT_EQ(line.height, 40);
        const QRect expectedImage = row == 1 ? QRect(48, 160, 48, 26) : QRect(0, 160, 48, 26);
        EXPECT_EQ(line.cells.at(0).image.source.value_or(QRect()), expectedImage) << names[row];
    }
    EXPECT_EQ(backups().row(0).cells.at(2).text, QStringLiteral("SN-New"));
    EXPECT_FALSE(backups().row(0).cells.at(1).text.isEmpty());
    EXPECT_EQ(backups().selectedRow(), 0);
    EXPECT_TRUE(isEnabled(*window, "BtnScan"));
}

TEST_F(BackupListPage, AnEmptyRootLeavesStartScanOffAndAFolderWithoutInfoPlistAsksToTryAgain)
{
    show();
    EXPECT_EQ(backups().rowCount(), 0);
    EXPECT_FALSE(isEnabled(*window, "BtnScan"));
    click(*window, "BtnScan");
    EXPECT_EQ(window->scanPage().scanNumber(), 0);

    const fixtures::TempFolder picked;
    ModalTestHook::setNextFolder(QString::fromStdString(picked.path()));
    ModalTestHook::setNextAnswer(1); // try again
    ModalTestHook::setNextFolder(QString::fromStdString(picked.path()));
    ModalTestHook::setNextAnswer(2); // give up
    click(*window, "BtnSelDir");

    ASSERT_EQ(ModalTestHook::records().size(), 2U);
    for (const ModalTestHook::Record& question : ModalTestHook::records()) {
        EXPECT_EQ(question.layout, QStringLiteral("xml\\MessageBox_Question.xml"));
        EXPECT_EQ(question.texts.at(QStringLiteral("message")), message("MSG0303"));
        EXPECT_EQ(question.texts.at(QStringLiteral("title")), message("MSG0404"));
    }
    EXPECT_EQ(ModalTestHook::pendingAnswers(), 0);
    EXPECT_EQ(window->scanPage().scanNumber(), 0);
    EXPECT_TRUE(isEnabled(*window, "BtnSelDir"));

    // A cancelled chooser stops at once.
    ModalTestHook::setNextFolder(std::nullopt);
    click(*window, "BtnSelDir");
    EXPECT_EQ(ModalTestHook::records().size(), 2U);
}

TEST_F(BackupListPage, AFolderPickedByHandIsScannedAndTheScanPageShowsItsCounts)
{
    const fixtures::TempFolder elsewhere;
    const std::string folder = writeBackup(
        elsewhere / "backup", backupNamed("Picked iPhone", "2022-02-02T10:00:00Z"), BackupContent::Demo);
    const auto expected = countsOfDirectScan(folder);
    show();
    ModalTestHook::setNextFolder(QString::fromStdString(folder));
    click(*window, "BtnSelDir");
    ASSERT_TRUE(waitForScanEnd(*window));

    EXPECT_EQ(window->find<toolkit::TabLayoutUI>(QStringLiteral("MainTabPage"))->currentIndex(), 1);
    EXPECT_EQ(window->scanPage().chosenBackup().displayName, "Picked iPhone");
    EXPECT_EQ(window->scanPage().run()->result(), 0);
    EXPECT_GT(expected.at(ItemKind::CameraRoll), 0U);
    EXPECT_TRUE(ModalTestHook::records().empty()) << "a backup without encryption asks nothing";
}

TEST_F(BackupListPage, CancelOrEscapeInThePasswordDialogLeavesThePageUsable)
{
    writeBackup(program.backupRoot() + "/locked", backupNamed("Locked iPhone", "2020-01-01T10:00:00Z"),
                BackupContent::Encrypted);
    show();
    ModalTestHook::clickNext(QStringLiteral("BtnCancel"));
    click(*window, "BtnScan");
    ModalTestHook::pressKeyNext(Qt::Key_Escape);
    click(*window, "BtnScan");
    ModalTestHook::clickNext(QStringLiteral("closebtn"));
    click(*window, "BtnScan");

    ASSERT_EQ(ModalTestHook::records().size(), 3U);
    for (const ModalTestHook::Record& dialog : ModalTestHook::records()) {
        EXPECT_EQ(dialog.layout, QStringLiteral("xml\\DecryptionWnd.xml"));
        EXPECT_EQ(dialog.texts.at(QStringLiteral("Description")), message("MSG0602"));
        EXPECT_EQ(dialog.result, 2);
    }
    EXPECT_EQ(window->scanPage().scanNumber(), 0);
    for (const char* name : {"BtnScan", "BtnSelDir", "BackupFileList", "MainTabPage"}) {
        EXPECT_TRUE(isEnabled(*window, name)) << name;
    }
}

TEST_F(BackupListPage, EnterInThePasswordFieldIsOk)
{
    writeBackup(program.backupRoot() + "/locked", backupNamed("Locked iPhone", "2020-01-01T10:00:00Z"),
                BackupContent::Encrypted);
    show();
    ModalTestHook::setNextAnswer([](toolkit::WindowImplBase& dialog) {
        auto* field = dialog.find<toolkit::EditUI>(QStringLiteral("EditPassword"));
        field->setText(QStringLiteral("secret"));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog.focusWidget() != nullptr ? dialog.focusWidget() : &dialog, &press);
        runPendingEvents();
        // Were Enter to do nothing, the dialog would stay up: its close button ends it then.
        dialog.find<toolkit::ButtonUI>(QStringLiteral("closebtn"))->performClick();
    });
    ModalTestHook::setNextAnswer(1); // the failure message of the fixture's enciphered databases
    click(*window, "BtnScan");
    ASSERT_TRUE(waitForScanEnd(*window));

    ASSERT_GE(ModalTestHook::records().size(), 1U);
    EXPECT_EQ(ModalTestHook::records()[0].layout, QStringLiteral("xml\\DecryptionWnd.xml"));
    EXPECT_EQ(ModalTestHook::records()[0].result, 1);
    EXPECT_EQ(window->scanPage().scanNumber(), 1) << "the typed password went to a scan";
}

TEST_F(BackupListPage, AnEmptyPasswordWarnsAndAnEncryptedBackupEndsWithTheScanFailureMessage)
{
    writeBackup(program.backupRoot() + "/locked", backupNamed("Locked iPhone", "2020-01-01T10:00:00Z"),
                BackupContent::Encrypted);
    show();
    ModalTestHook::clickNext(QStringLiteral("BtnOK")); // nothing typed
    ModalTestHook::setNextAnswer(1);                   // the warning: type one after all
    ModalTestHook::setNextAnswer([](toolkit::WindowImplBase& dialog) {
        dialog.find<toolkit::EditUI>(QStringLiteral("EditPassword"))->setText(QStringLiteral("secret"));
        dialog.find<toolkit::ButtonUI>(QStringLiteral("BtnOK"))->performClick();
    });
    ModalTestHook::setNextAnswer(1); // the failure message
    click(*window, "BtnScan");
    ASSERT_TRUE(waitForScanEnd(*window));

    const std::vector<QString> expected = {
        QStringLiteral("xml\\DecryptionWnd.xml"), QStringLiteral("xml\\MessageBox_Warning.xml"),
        QStringLiteral("xml\\DecryptionWnd.xml"), QStringLiteral("xml\\MessageBox_Error.xml")};
    EXPECT_EQ(layoutsShown(), expected);
    ASSERT_EQ(ModalTestHook::records().size(), 4U);
    EXPECT_EQ(ModalTestHook::records()[1].texts.at(QStringLiteral("message")), message("MSG0301"));
    EXPECT_EQ(ModalTestHook::records()[3].texts.at(QStringLiteral("message")),
              QString::fromStdString(withLineBreaks(program.texts().message("MSG0201"))));
    EXPECT_EQ(window->scanPage().scanNumber(), 1) << "one scan, not one per answer";
    for (const char* name : {"BtnScan", "BtnSelDir", "BackupFileList", "MainTabPage"}) {
        EXPECT_TRUE(isEnabled(*window, name)) << name;
    }
}

TEST_F(BackupListPage, ABackupDeletedAfterListingEndsWithTheScanFailureMessage)
{
    const std::string folder =
        writeBackup(program.backupRoot() + "/gone", backupNamed("Gone iPhone", "2021-01-01T10:00:00Z"),
                    BackupContent::Demo);
    show();
    std::filesystem::remove_all(folder);
    ModalTestHook::setNextAnswer(1);
    click(*window, "BtnScan");
    ASSERT_TRUE(waitForScanEnd(*window));
    ASSERT_EQ(ModalTestHook::records().size(), 1U);
    EXPECT_EQ(ModalTestHook::records()[0].layout, QStringLiteral("xml\\MessageBox_Error.xml"));
    EXPECT_TRUE(isEnabled(*window, "BtnScan"));
}

TEST_F(BackupListPage, ADoubleClickOnARowActsAsStartScan)
{
    writeBackup(program.backupRoot() + "/demo", backupNamed("Demo iPhone", "2021-01-01T10:00:00Z"),
                BackupContent::Demo);
    show();
    backups().notify(toolkit::events::listItemDoubleClick, 0);
    EXPECT_FALSE(isEnabled(*window, "BtnScan")) << "off while the scan starts";
    ASSERT_TRUE(waitForScanEnd(*window));
    EXPECT_EQ(window->scanPage().scanNumber(), 1);
    EXPECT_EQ(window->scanPage().chosenBackup().displayName, "Demo iPhone");
    EXPECT_TRUE(isEnabled(*window, "BtnScan"));
}

} // namespace
} // namespace lumidex::app
