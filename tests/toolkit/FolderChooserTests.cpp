// The folder chooser with its check box, shown for real (the test hook off): the folder it starts
// in, its New Folder button and its date column.
#include "QtTestEnvironment.h"
#include "toolkit/FolderChooser.h"
#include "toolkit/ModalTestHook.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

namespace lumidex::toolkit {
namespace {

class FolderChooser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ModalTestHook::reset();
        ASSERT_TRUE(home.isValid());
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("HOME", savedHome); }

    // Opens the chooser, runs `look` on it once it is up, then chooses `folder`, or cancels
    // when there is none.
    std::optional<FolderChoice> choose(const std::function<void(QFileDialog&)>& look,
                                       const std::optional<QString>& folder)
    {
        // The lambda is queued before the blocking call at the end of this method, so it runs
        // inside the dialog's modal loop once the dialog is up; capturing by reference holds
        // because this method does not return until the dialog closes.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                ADD_FAILURE() << "no folder dialog is up";
                // Closing whatever else is modal lets the blocking call below return, so the
                // failure is reported instead of the test hanging.
                if (QWidget* other = QApplication::activeModalWidget()) {
                    other->close();
                }
                return;
            }
            look(*dialog);
            if (!folder) {
                dialog->reject();
                return;
            }
            // Both the shown directory and the selection are set to the folder so that accepting
            // picks that folder itself, not an entry inside it.
            dialog->setDirectory(*folder);
            dialog->selectFile(*folder);
            // Accept is invoked by name through the meta-object system and runs at once on this
            // thread, closing the dialog before the lambda ends.
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        });
        return chooseFolderWithOption(nullptr, QStringLiteral("Pick"), QStringLiteral("And this"));
    }

    // Opens a chooser, records the directory it opened in, then cancels, so nothing is chosen and
    // the remembered folder is left as it was.
    QString startOfNextChooser()
    {
        QString start;
        choose([&start](QFileDialog& dialog) { start = dialog.directory().absolutePath(); }, std::nullopt);
        return start;
    }

    QTemporaryDir home;
    QByteArray savedHome;
};

TEST_F(FolderChooser, StartsInTheHomeFolderThenInTheFolderLastChosen)
{
    // With HOME pointed at the temporary folder and no folder chosen yet, the chooser must open
    // there.
    EXPECT_EQ(startOfNextChooser(), home.path());

    QTemporaryDir elsewhere;
    const auto choice = choose([](QFileDialog&) {}, elsewhere.path());
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->folder, elsewhere.path());
    EXPECT_EQ(startOfNextChooser(), elsewhere.path());
    EXPECT_EQ(startOfNextChooser(), elsewhere.path()) << "a cancel forgets nothing";

    // A folder that is gone by then gives way to the home folder.
    elsewhere.remove();
    // After the remembered folder is deleted, the next chooser falls back to HOME again.
    EXPECT_EQ(startOfNextChooser(), home.path());
}

TEST_F(FolderChooser, MakesANewFolderInPlaceAndShowsItsDateWhole)
{
    choose(
        [this](QFileDialog& dialog) {
            auto* newFolder = dialog.findChild<QToolButton*>(QStringLiteral("newFolderButton"));
            ASSERT_NE(newFolder, nullptr);
            EXPECT_TRUE(newFolder->isVisible());
            ASSERT_TRUE(newFolder->isEnabled());
            newFolder->click();
            // HOME is a fresh, empty temporary folder, so exactly one entry here means the click
            // created one folder in the folder being shown.
            const QStringList made = QDir(home.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            ASSERT_EQ(made.size(), 1) << "a new folder in the folder shown";

            auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(view, nullptr);
            // Column 3 of the file dialog's model is the modification date, and row 0 under the
            // root is the new folder, the only entry.
            const auto dateShown = [view] {
                return view->model()->index(0, 3, view->rootIndex()).data().toString();
            };
            // The file model lists directories asynchronously, so the date is polled until it
            // appears rather than read at once.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !dateShown().isEmpty(); })) << "the file model lists it";
            const QString date = dateShown();
            // The date column must be at least as wide as the date text plus 8 pixels of padding,
            // so the date is never cut off.
            EXPECT_GE(view->header()->sectionSize(3), view->fontMetrics().horizontalAdvance(date) + 8)
                << date.toStdString();
        },
        std::nullopt);
}

} // namespace
} // namespace lumidex::toolkit
