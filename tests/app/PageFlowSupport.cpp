// Fixture backups and window driving for the page-flow tests.
#include "tests/app/PageFlowSupport.h"

#include "store/BackupReader.h"
#include "store/LocalBackupRecovery.h"
#include "store/ScanRun.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/DemoDatabases.h"
#include "tests/fixtures/DemoMedia.h"
#include "tests/fixtures/SampleMedia.h"
#include "toolkit/ButtonUI.h"

#include <gtest/gtest.h>

namespace lumidex::app::testing {

// Every backup gets Info.plist from `fields` and a database-form manifest. Empty adds no files.
// The folder is returned as given, so a call can be passed straight on.
std::string writeBackup(const std::string& folder, const fixtures::InfoPlistFields& fields,
                        BackupContent content)
{
    fixtures::BackupBuilder backup(folder, fixtures::ManifestFormat::Database);
    backup.infoPlist(fields);
    if (content == BackupContent::Demo) {
        fixtures::addDemoMedia(backup);
        fixtures::addDemoDatabases(backup, fixtures::DemoDatabaseSet::Modern);
    } else if (content == BackupContent::Encrypted) {
        // A single enciphered address book database in HomeDomain is enough to mark the backup as
        // encrypted.
        backup.addFile("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb",
                       fixtures::sampleEncryptedBytes());
    }
    backup.write();
    return folder;
}

fixtures::InfoPlistFields backupNamed(const std::string& name, const std::string& lastBackupDate)
{
    fixtures::InfoPlistFields fields;
    fields.deviceName = fields.displayName = name;
    fields.lastBackupDate = lastBackupDate;
    // For example, "Anna's iPhone" gives "SN-Ann"; a name shorter than three characters is taken
    // whole.
    fields.serialNumber = "SN-" + name.substr(0, 3);
    return fields;
}

// Reads the backup's summary, attaches a local recovery source to the reader and runs a ScanRun to
// its end with no window. It then reads every category's count under withStatistics; a category
// without a node counts 0. A failed summary read is recorded but the scan still runs.
std::map<ItemKind, std::uint32_t> countsOfDirectScan(const std::string& folder)
{
    BackupReader reader;
    BackupSummary summary;
    EXPECT_EQ(reader.readBackupSummary(summary, folder), 0) << folder;
    reader.setCurrentBackup(summary);
    auto source = std::make_unique<CLocalBuckupRecovery>();
    source->attach(&reader);
    // The reader is declared before the run, so it is destroyed after it and outlives the source
    // that points to it.
    ScanRun run(std::move(source), "", {});
    run.start();
    run.waitUntilFinished();
    std::map<ItemKind, std::uint32_t> counts;
    run.withStatistics([&](const CStatisticsObj& statistics) {
        for (const ItemKind kind : allItemKinds) {
            const CountNode* node = statistics.categoryNode(kind);
            counts[kind] = node != nullptr ? node->items : 0;
        }
    });
    return counts;
}

void click(toolkit::WindowImplBase& window, const char* name)
{
    auto* button = window.find<toolkit::ButtonUI>(QString::fromLatin1(name));
    // On failure this ASSERT returns from click only; the calling test goes on.
    ASSERT_NE(button, nullptr) << name;
    button->performClick();
    runPendingEvents();
}

bool isShown(const toolkit::WindowImplBase& window, const char* name)
{
    const toolkit::Control* control = window.findControl(QString::fromLatin1(name));
    // A missing control records a failure and reads as not shown, without stopping the test.
    EXPECT_NE(control, nullptr) << name;
    return control != nullptr && control->isVisible();
}

bool isEnabled(const toolkit::WindowImplBase& window, const char* name)
{
    const toolkit::Control* control = window.findControl(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control != nullptr && control->isEnabled();
}

// The tree has two levels: groups at the top, categories below them, each category tagged with its
// ItemKind value. The first match is returned.
toolkit::TreeNode* categoryNode(const CMainWnd& window, ItemKind kind)
{
    const auto* tree = window.find<toolkit::TreeUI>(QStringLiteral("NodeTree"));
    for (toolkit::TreeNode* group : tree->topNodes()) {
        for (toolkit::TreeNode* node : tree->children(group)) {
            if (node->tag == static_cast<quintptr>(kind)) {
                return node;
            }
        }
    }
    return nullptr;
}

bool waitForScanEnd(CMainWnd& window)
{
    const bool ended = runEventsUntil([&window] {
        const ScanRun* run = window.scanPage().run();
        // Finished alone is not enough: the toolbar must also be hidden, meaning the page has
        // switched to the results.
        return run != nullptr && run->isFinished() && !isShown(window, "ScanToolBar");
    });
    // Runs what the end of the scan left queued. Returns false when runEventsUntil gave up
    // waiting.
    runPendingEvents();
    return ended;
}

} // namespace lumidex::app::testing
