// The device page in the real main window over a simulated device: its three tabs as the
// multiplexer and the device come and go, the device's label, a refused connection that is not
// tried again until the device is plugged in anew, and Start Scan: a device scan with the
// counts of the same backup read from disk, the password step of an encrypting device, Stop
// during a slow backup, a device that goes away during its backup, and the device whose backup
// encryption was left off.
#include "app/CScanVrtWnd.h"
#include "app/DeviceWatch.h"
#include "app/LocalFileOpener.h"
#include "device/DeviceSession.h"
#include "device/EncryptionNote.h"
#include "platform/Paths.h"
#include "platform/ResultCodes.h"
#include "store/ScanRun.h"
#include "tests/app/DevicePageSupport.h"
#include "toolkit/ButtonUI.h"
#include "toolkit/ContainerUI.h"
#include "toolkit/EditUI.h"
#include "toolkit/ModalTestHook.h"
#include "toolkit/TreeUI.h"

#include <QTest>
#include <gtest/gtest.h>

namespace lumidex::app {
namespace {

using namespace testing;
using toolkit::ModalTestHook;

// Layout paths by which ModalTestHook names each dialog it records; the helpers below and the
// tests compare record.layout against these to tell which dialogs appeared and in what order.
const QString passwordDialog = QStringLiteral("xml\\DecryptionWnd.xml");
const QString informationBox = QStringLiteral("xml\\MessageBox_Information.xml");
const QString warningBox = QStringLiteral("xml\\MessageBox_Warning.xml");
const QString errorBox = QStringLiteral("xml\\MessageBox_Error.xml");
const QString questionBox = QStringLiteral("xml\\MessageBox_Question.xml");

// The next password dialog is confirmed with `password`.
void answerPassword(const char* password)
{
    // Answers queue in call order and each modal dialog takes the next one, which is how the tests
    // pair a password with the box that follows it. The text is set before BtnOK is clicked
    // because the click confirms the dialog. The lambda keeps only the pointer, so callers pass
    // literals that outlive the answer.
    ModalTestHook::setNextAnswer([password](toolkit::WindowImplBase& dialog) {
        dialog.find<toolkit::EditUI>(QStringLiteral("EditPassword"))->setText(QString::fromUtf8(password));
        dialog.find<toolkit::ButtonUI>(QStringLiteral("BtnOK"))->performClick();
    });
}

std::vector<QString> shownLayouts()
{
    // Layouts of all dialogs recorded since the last ModalTestHook::reset, in the order they were
    // shown; comparing the whole vector also checks that nothing else appeared.
    std::vector<QString> layouts;
    for (const ModalTestHook::Record& record : ModalTestHook::records()) {
        layouts.push_back(record.layout);
    }
    return layouts;
}

bool wasShown(const QString& layout)
{
    // Builds the list anew on each call, so it can be polled inside runEventsUntil while dialogs
    // are still being recorded.
    const std::vector<QString> layouts = shownLayouts();
    return std::find(layouts.begin(), layouts.end(), layout) != layouts.end();
}

QString textOfRecord(const QString& layout, const char* control)
{
    // Only the first record with the given layout is read: with two password dialogs this yields
    // the first one's text, which is why tests read records()[1] directly for the second.
    for (const ModalTestHook::Record& record : ModalTestHook::records()) {
        if (record.layout == layout) {
            const auto text = record.texts.find(QString::fromLatin1(control));
            // Placeholders instead of an empty string, so a failed EXPECT_EQ shows whether the
            // dialog or only its control was absent.
            return text != record.texts.end() ? text->second : QStringLiteral("<no %1>").arg(control);
        }
    }
    return QStringLiteral("<not shown>");
}

class DevicePage : public DevicePageTest
{
protected:
    CScanVrtWnd& scanPage() const { return window->scanPage(); }

    // Whether the session holds a device handle, asked once no connection is being made (the
    // connecting thread writes the handle).
    bool holdsDevice() const
    {
        return !window->devicePage().isConnecting() && deviceSession().device != nullptr;
    }
    bool holdsNoDevice() const
    {
        // Not the negation of holdsDevice: while a connection is being made both are false, so
        // waiting on either lasts until the connecting thread is done.
        return !window->devicePage().isConnecting() && deviceSession().device == nullptr;
    }

    // Runs the watch for a few of its ticks: what did not change meanwhile does not change by
    // itself. (A slow machine runs fewer ticks; the test then shows less, never wrongly.)
    void runSomeTicks() { QTest::qWait(3 * CIosDeviceVrtWnd::watchInterval + 500); }

    QString countText(ItemKind kind) const
    {
        const toolkit::TreeNode* node = categoryNode(*window, kind);
        return node != nullptr ? node->text : QStringLiteral("<no node>");
    }

    void expectCountsOf(const std::map<ItemKind, std::uint32_t>& expected) const
    {
        // Every kind in allItemKinds is checked, so `expected` must hold each one, as at() throws
        // on a missing kind; a kind named X with 12 items must read "X (12)".
        for (const ItemKind kind : allItemKinds) {
            const QString name = QString::fromUtf8(itemKindName(kind).data(),
                                                   static_cast<qsizetype>(itemKindName(kind).size()));
            EXPECT_EQ(countText(kind), QStringLiteral("%1 (%2)").arg(name).arg(expected.at(kind)));
        }
    }

    // Plugs a device that sends a file every 400 ms, clicks Start Scan and waits for the scan
    // page: the backup is then running.
    void startSlowDeviceScan()
    {
        test::SimulatedDeviceOptions options;
        options.backupSource = demoBackup();
        // At 400 ms per file the backup runs long enough for the tests to click Stop or Pause
        // while it is still going.
        options.delayPerFile = std::chrono::milliseconds(400);
        plug(options);
        show();
        // An ASSERT inside a helper returns only from the helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to end the test as well.
        ASSERT_TRUE(waitForTab(2));
        click(*window, "BtnDeviceScan");
        // Index 1 of MainTabPage is the scan page, which Start Scan switches to.
        ASSERT_TRUE(runEventsUntil([this] {
            return window->find<toolkit::TabLayoutUI>(QStringLiteral("MainTabPage"))->currentIndex() == 1;
        }));
    }

    // Clicks Start Scan and waits until the scan it started has ended.
    void scanTheDevice()
    {
        click(*window, "BtnDeviceScan");
        // The run must exist before its end is awaited, so the wait for the end applies to this
        // scan.
        ASSERT_TRUE(runEventsUntil([this] { return scanPage().run() != nullptr; }));
        ASSERT_TRUE(waitForScanEnd(*window));
    }
};

TEST_F(DevicePage, WithoutMultiplexerTheSupportPageShowsAndRetryFindsItOnceItIsThere)
{
    // Tab 0 is the support page shown without a multiplexer; ticks of the watch alone must not
    // leave it, only the retry button looks again.
    unplugMultiplexer();
    show();
    EXPECT_EQ(devicePageTab(), 0);
    runSomeTicks();
    EXPECT_EQ(devicePageTab(), 0);
    click(*window, "BtnItunesRetry");
    EXPECT_EQ(devicePageTab(), 0) << "still no multiplexer";

    // Default options with the device not attached: the multiplexer is now there but has no
    // device, so retry leads to tab 1, the page for no attached device.
    plug({}, false);
    click(*window, "BtnItunesRetry");
    EXPECT_EQ(devicePageTab(), 1);
}

TEST_F(DevicePage, WithoutMultiplexerThePageSaysWhatToInstallAndLinksToTheGuide)
{
    std::vector<QString> openedFiles;
    bool browserStarts = true;
    // Stands in for opening local files: it records every path and returns browserStarts as the
    // opener's success, so the test chooses whether opening succeeds.
    const LocalFileOpenerHook opener([&](const QString& path) {
        openedFiles.push_back(path);
        return browserStarts;
    });
    unplugMultiplexer();
    const struct
    {
        const char* language;
        const char* guidePage;
        const char* link;
    } cases[] = {
        {"English", "help/en/usb.html", "How to connect an iPhone on Linux"},
        {"German", "help/de/usb.html", "So verbinden Sie ein iPhone unter Linux"},
    };
    // Each language is shown afresh after setLanguage, and each must name both the multiplexer and
    // libimobiledevice and link to its own guide page.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.language);
        ASSERT_EQ(program.texts().setLanguage(each.language), 0);
        show();
        ASSERT_EQ(devicePageTab(), 0);
        EXPECT_TRUE(textOf(*window, "LblDesc1").contains(QStringLiteral("usbmuxd")));
        EXPECT_TRUE(textOf(*window, "LblDesc2").contains(QStringLiteral("libimobiledevice")));
        EXPECT_TRUE(textOf(*window, "BtnAppleUrl").contains(QString::fromUtf8(each.link)));
        // Nothing of another system's sync software to download.
        for (const char* name : {"LblDesc1", "LblDesc2", "BtnAppleUrl", "LblDesc3"}) {
            const QString text = textOf(*window, name);
            for (const char* word : {"iTunes", "http", "Download", "herunter"}) {
                EXPECT_FALSE(text.contains(QString::fromLatin1(word), Qt::CaseInsensitive))
                    << name << " " << word;
            }
        }

        // The guide is a local page under the program folder, opened through the file opener;
        // openedUrls staying empty at the end shows no URL was opened instead.
        const QString guidePage = QString::fromStdString(platform::programFolder() + each.guidePage);
        openedFiles.clear();
        browserStarts = true;
        ModalTestHook::setNextAnswer(1); // taken by a box that should not come
        click(*window, "BtnAppleUrl");
        EXPECT_EQ(openedFiles, std::vector<QString> {guidePage});
        EXPECT_EQ(ModalTestHook::pendingAnswers(), 1) << "a box was shown";

        // When the opener reports failure, exactly one information box appears, and its message
        // carries the guide's path.
        browserStarts = false;
        // Reset drops the records and the unused bait answer from the successful click, so the
        // count below sees only this click's box.
        ModalTestHook::reset();
        ModalTestHook::setNextAnswer(1);
        click(*window, "BtnAppleUrl");
        ASSERT_EQ(ModalTestHook::records().size(), 1u);
        EXPECT_EQ(ModalTestHook::records().front().layout, informationBox);
        EXPECT_TRUE(ModalTestHook::records().front().texts.at(QStringLiteral("message")).contains(guidePage));
        ModalTestHook::reset();
    }
    EXPECT_TRUE(openedUrls.empty());
}

TEST_F(DevicePage, TheTabsFollowTheDeviceAsItIsAttachedAndDetached)
{
    plug({}, false);
    show();
    // Tab 1 shows a multiplexer with no attached device; a few ticks must not connect anything.
    EXPECT_EQ(devicePageTab(), 1);
    runSomeTicks();
    EXPECT_EQ(devicePageTab(), 1);
    EXPECT_FALSE(window->devicePage().isConnected());

    device->setAttached(true);
    ASSERT_TRUE(waitForTab(2));
    EXPECT_EQ(textOf(*window, "IphoneInfo"), QStringLiteral("Test iPhone (iPhone 15.4.1)"));
    EXPECT_TRUE(window->devicePage().isConnected());
    EXPECT_EQ(deviceSession().workFolder, workFolder());

    device->setAttached(false);
    ASSERT_TRUE(waitForTab(1));
    EXPECT_FALSE(window->devicePage().isConnected());
    // Tab 1 can come before the connecting side has released the handle, so the test waits for
    // that too.
    EXPECT_TRUE(runEventsUntil([this] { return holdsNoDevice(); }));

    device->setAttached(true);
    ASSERT_TRUE(waitForTab(2)) << "plugged in again";
}

TEST_F(DevicePage, ADeviceWithoutANameShowsClassAndVersion)
{
    test::SimulatedDeviceOptions options;
    // An empty name leaves only the bracketed class and version, with no leading blank.
    options.deviceName = "";
    options.deviceClass = "iPad";
    options.productVersion = "9.3.5";
    plug(options);
    show();
    ASSERT_TRUE(waitForTab(2));
    EXPECT_EQ(textOf(*window, "IphoneInfo"), QStringLiteral("(iPad 9.3.5)"));
}

TEST(DeviceLabel, NameClassAndVersion)
{
    const struct
    {
        const char* name;
        const char* deviceClass;
        const char* version;
        const char* label;
    } cases[] = {
        {"Anna's iPhone", "iPhone", "15.4.1", "Anna's iPhone (iPhone 15.4.1)"},
        {"", "iPad", "9.3.5", "(iPad 9.3.5)"},   // no blank after a missing name
        {"Work", "iPhone", "", "Work (iPhone)"}, // no blank before a missing version
        {"", "", "", "()"},
    };
    // Labels read "name (class version)", leaving out each missing part together with its blank;
    // with all three empty only the brackets remain.
    for (const auto& each : cases) {
        DeviceSession session;
        session.deviceName = each.name;
        session.deviceClass = each.deviceClass;
        session.productVersion = each.version;
        EXPECT_EQ(deviceLabel(session), each.label);
    }
}

TEST_F(DevicePage, ARefusedConnectionIsNotTriedAgainUntilTheDeviceIsPluggedInAnew)
{
    test::SimulatedDeviceOptions refusing;
    // The device refuses pairing; the session still ends up holding its handle, yet the page stays
    // on tab 1.
    refusing.pairingError = "UserDeniedPairing";
    plug(refusing);
    show();
    ASSERT_TRUE(runEventsUntil([this] { return holdsDevice(); }));
    runSomeTicks();
    EXPECT_EQ(devicePageTab(), 1);
    ASSERT_TRUE(holdsDevice()) << "the failed connection keeps its device";

    // The same device, now trusting this computer: as long as it stays attached, nothing asks.
    auto refused = std::move(device);
    // The refused device is moved into a local so it stays alive, while plug() puts a default one,
    // which does not refuse, into `device`; the watch must still not retry while the attachment it
    // already saw lasts.
    plug();
    runSomeTicks();
    EXPECT_EQ(devicePageTab(), 1) << "a failed connection is not tried again while its device stays";

    // Detaching and waiting until the handle is gone lets the next attachment count as new, and
    // only then is a connection tried again.
    device->setAttached(false);
    ASSERT_TRUE(runEventsUntil([this] { return holdsNoDevice(); }));
    device->setAttached(true);
    ASSERT_TRUE(waitForTab(2)) << "plugged in anew";
}

TEST_F(DevicePage, StartScanScansTheDeviceWithTheCountsOfItsBackupOnDisk)
{
    const std::string content = demoBackup();
    // The expected counts come from scanning the same backup content directly, so the device scan
    // must find exactly what a scan from disk finds.
    const auto expected = countsOfDirectScan(content);
    test::SimulatedDeviceOptions options;
    options.backupSource = content;
    options.deviceName = "Anna's iPhone";
    plug(options);
    show();
    ASSERT_TRUE(waitForTab(2));
    ModalTestHook::setNextAnswer(2); // no dialog is expected: one would be cancelled
    scanTheDevice();

    EXPECT_TRUE(ModalTestHook::records().empty()) << "no password step for a device that does not encrypt";
    EXPECT_EQ(scanPage().kind(), CScanVrtWnd::ScanKind::Device);
    EXPECT_EQ(scanPage().run()->result(), 0);
    EXPECT_TRUE(device->backupCompleted());
    // MSG0503 and MSG0504 are the texts the scan-type and remark labels must show for a device
    // scan.
    EXPECT_EQ(textOf(*window, "LblScanType"), message("MSG0503"));
    EXPECT_EQ(textOf(*window, "LblRemark"), message("MSG0504"));
    EXPECT_EQ(scanPage().scannedName(), "Anna's iPhone") << "what the recover window names";
    expectCountsOf(expected);
    EXPECT_EQ(window->find<toolkit::TabLayoutUI>(QStringLiteral("MainTabPage"))->currentIndex(), 1);
    // The scan's end ends the connection; the watch connects again.
    ASSERT_TRUE(waitForTab(2));
}

TEST_F(DevicePage, AnEncryptingDeviceAsksForThePasswordAndAWrongOneStartsNothing)
{
    test::SimulatedDeviceOptions options;
    options.backupSource = demoBackup();
    options.willEncrypt = true;
    options.backupPassword = "secret";
    plug(options);
    show();
    ASSERT_TRUE(waitForTab(2));

    // Two answers are queued: the password dialog gets "wrong", then the information box about it
    // is confirmed.
    answerPassword("wrong");
    ModalTestHook::setNextAnswer(1); // the wrong password's message
    click(*window, "BtnDeviceScan");
    ASSERT_TRUE(runEventsUntil([] { return ModalTestHook::records().size() == 2; }));
    EXPECT_EQ(shownLayouts(), (std::vector<QString> {passwordDialog, informationBox}));
    EXPECT_EQ(textOfRecord(passwordDialog, "Description"), message("MSG0601"));
    EXPECT_EQ(textOfRecord(informationBox, "message"), message("MSG0302"));
    runPendingEvents();
    EXPECT_EQ(scanPage().run(), nullptr) << "nothing starts";
    EXPECT_TRUE(device->willEncrypt());

    ModalTestHook::reset();
    ModalTestHook::setNextAnswer(2); // cancelled: nothing starts either
    click(*window, "BtnDeviceScan");
    runPendingEvents();
    EXPECT_EQ(scanPage().run(), nullptr);

    answerPassword("secret");
    scanTheDevice();
    EXPECT_EQ(scanPage().run()->result(), 0);
    EXPECT_TRUE(device->backupCompleted());
    EXPECT_TRUE(device->willEncrypt()) << "encryption is on again after the scan";
    // The wrong password is refused when turning encryption off; the right one turns it off for
    // the backup and on again afterwards: three changes, in that order.
    EXPECT_EQ(device->passwordChanges(), (std::vector<std::string> {"off refused", "off ok", "on ok"}));
    // A successful round leaves no note and shows no warning box about encryption left off.
    EXPECT_FALSE(hasEncryptionNote(workFolder(), options.udid));
    EXPECT_FALSE(wasShown(warningBox));
}

TEST_F(DevicePage, StopDuringASlowBackupEndsTheScanAsStopped)
{
    ASSERT_NO_FATAL_FAILURE(startSlowDeviceScan());
    ModalTestHook::setNextAnswer(1); // stop: yes
    click(*window, "BtnScanStop");
    ASSERT_TRUE(waitForScanEnd(*window));

    // A stop by the user ends with result::Stopped and only the question box; no error box
    // follows.
    EXPECT_EQ(scanPage().run()->result(), result::Stopped);
    EXPECT_FALSE(device->backupCompleted());
    EXPECT_EQ(shownLayouts(), std::vector<QString> {questionBox}) << "a stop is no failure";
    EXPECT_TRUE(isShown(*window, "ReocveryToolBar"));
    ASSERT_TRUE(waitForTab(2)) << "the device is still there";
}

TEST_F(DevicePage, ADeviceThatGoesAwayDuringItsBackupEndsTheScanWithTheFailure)
{
    test::SimulatedDeviceOptions options;
    options.backupSource = demoBackup();
    // The simulated device disappears after 3 files, part way through the backup.
    options.vanishAfterFiles = 3;
    plug(options);
    show();
    ASSERT_TRUE(waitForTab(2));
    ModalTestHook::setNextAnswer(1); // the failure
    scanTheDevice();

    EXPECT_NE(scanPage().run()->result(), 0);
    EXPECT_EQ(shownLayouts(), std::vector<QString> {errorBox});
    // The message text holds backslash-n escapes that the box shows as line breaks, so the
    // expected text is converted before comparing.
    EXPECT_EQ(textOfRecord(errorBox, "message"), message("MSG0201").replace(QStringLiteral("\\n"), "\n"));
    EXPECT_TRUE(isShown(*window, "ReocveryToolBar"));
    EXPECT_TRUE(isEnabled(*window, "BtnHome"));
    // The device is gone, so the page falls back to tab 1 and reports no connection.
    ASSERT_TRUE(waitForTab(1));
    EXPECT_FALSE(window->devicePage().isConnected());
}

TEST_F(DevicePage, ADeviceUnpluggedWhileItsScanIsPausedLeavesTheWindowFreeToResume)
{
    ASSERT_NO_FATAL_FAILURE(startSlowDeviceScan());
    click(*window, "BtnScanPause");
    ASSERT_TRUE(scanPage().isPaused());
    device->setAttached(false);
    // The paused backup cannot stop until it is resumed: the watch must not wait for it.
    ASSERT_TRUE(waitForTab(1));
    EXPECT_TRUE(scanPage().isScanning());

    ModalTestHook::setNextAnswer(1); // the failure
    // The second click on the pause button resumes; the resumed backup then finds the device gone
    // and fails with one error box.
    click(*window, "BtnScanPause");
    ASSERT_TRUE(waitForScanEnd(*window));
    EXPECT_NE(scanPage().run()->result(), 0);
    EXPECT_EQ(shownLayouts(), std::vector<QString> {errorBox});
    EXPECT_FALSE(device->backupCompleted());
}

TEST_F(DevicePage, EncryptionLeftOffByAVanishedDeviceIsToldAfterTheScan)
{
    test::SimulatedDeviceOptions options;
    options.backupSource = demoBackup();
    options.willEncrypt = true;
    options.backupPassword = "secret";
    options.vanishAfterFiles = 3;
    plug(options);
    show();
    ASSERT_TRUE(waitForTab(2));
    // Three answers queue in order: the password, the error box of the vanished device and the
    // warning that encryption stayed off.
    answerPassword("secret");
    ModalTestHook::setNextAnswer(1); // the failure
    ModalTestHook::setNextAnswer(1); // encryption left off
    scanTheDevice();
    ASSERT_TRUE(runEventsUntil([] { return wasShown(warningBox); }));

    EXPECT_TRUE(wasShown(errorBox));
    EXPECT_EQ(textOfRecord(warningBox, "message"), message("MSG0305").replace(QStringLiteral("\\n"), "\n"));
    // The vanished device never got encryption back, so a note is written to the work folder under
    // its udid.
    EXPECT_FALSE(device->willEncrypt());
    EXPECT_TRUE(hasEncryptionNote(workFolder(), options.udid)) << "asked about at the next connection";
    EXPECT_FALSE(deviceSession().encryptionLeftOff) << "told once";
}

TEST_F(DevicePage, ANotedDeviceIsAskedForThePasswordToTurnEncryptionOnAgain)
{
    test::SimulatedDeviceOptions options;
    options.backupPassword = "secret";
    // A note written before the device is plugged makes the connection ask for the password and
    // then for its confirmation, with MSG0306 and MSG0307.
    ASSERT_TRUE(writeEncryptionNote(workFolder(), options.udid));
    answerPassword("secret");
    answerPassword("secret"); // confirmed
    plug(options);
    show();
    ASSERT_TRUE(runEventsUntil([] { return ModalTestHook::records().size() == 2; }));
    runPendingEvents();

    EXPECT_EQ(shownLayouts(), (std::vector<QString> {passwordDialog, passwordDialog}));
    EXPECT_EQ(ModalTestHook::records()[0].texts.at(QStringLiteral("Description")), message("MSG0306"));
    EXPECT_EQ(ModalTestHook::records()[1].texts.at(QStringLiteral("Description")), message("MSG0307"));
    EXPECT_TRUE(device->willEncrypt());
    // A single change turns encryption on, after which the note is removed and the device page
    // reaches tab 2.
    EXPECT_EQ(device->passwordChanges(), std::vector<std::string> {"on ok"});
    EXPECT_FALSE(hasEncryptionNote(workFolder(), options.udid));
    EXPECT_EQ(devicePageTab(), 2);
}

// The device cannot check the password that turns encryption on: it becomes the backup password,
// so a typing mistake must not reach the device.
TEST_F(DevicePage, ANotedDeviceKeepsEncryptionOffWhenTheConfirmationDiffers)
{
    test::SimulatedDeviceOptions options;
    options.backupPassword = "secret";
    ASSERT_TRUE(writeEncryptionNote(workFolder(), options.udid));
    answerPassword("secret");
    // The confirmation differs from the first entry, so a warning follows, no change reaches the
    // device and the note stays.
    answerPassword("secert");
    ModalTestHook::setNextAnswer(1); // encryption left off
    plug(options);
    show();
    ASSERT_TRUE(runEventsUntil([] { return ModalTestHook::records().size() == 3; }));
    EXPECT_EQ(shownLayouts(), (std::vector<QString> {passwordDialog, passwordDialog, warningBox}));
    EXPECT_FALSE(device->willEncrypt());
    EXPECT_TRUE(device->passwordChanges().empty()) << "nothing was sent to the device";
    EXPECT_TRUE(hasEncryptionNote(workFolder(), options.udid));
}

TEST_F(DevicePage, ANotedDeviceWhoseStepIsCancelledIsToldAndAskedOnlyOnce)
{
    test::SimulatedDeviceOptions options;
    options.backupPassword = "secret";
    ASSERT_TRUE(writeEncryptionNote(workFolder(), options.udid));
    ModalTestHook::setNextAnswer(2); // the password step: cancelled
    ModalTestHook::setNextAnswer(1); // encryption left off
    plug(options);
    show();
    ASSERT_TRUE(runEventsUntil([] { return ModalTestHook::records().size() == 2; }));
    EXPECT_EQ(shownLayouts(), (std::vector<QString> {passwordDialog, warningBox}));
    EXPECT_FALSE(device->willEncrypt());
    EXPECT_TRUE(hasEncryptionNote(workFolder(), options.udid));

    // Replugging the same device in this window does not ask again, although the note remains.
    device->setAttached(false);
    ASSERT_TRUE(waitForTab(1));
    device->setAttached(true);
    ASSERT_TRUE(waitForTab(2));
    runSomeTicks();
    EXPECT_EQ(ModalTestHook::records().size(), 2U) << "asked once";
}

TEST_F(DevicePage, ANotedDeviceThatEncryptsAgainLosesItsNoteWithoutAQuestion)
{
    test::SimulatedDeviceOptions options;
    options.willEncrypt = true;
    options.backupPassword = "secret";
    ASSERT_TRUE(writeEncryptionNote(workFolder(), options.udid));
    ModalTestHook::setNextAnswer(2); // no dialog is expected: one would be cancelled
    plug(options);
    show();
    ASSERT_TRUE(waitForTab(2));
    runPendingEvents();
    EXPECT_TRUE(ModalTestHook::records().empty());
    // A device that already encrypts loses its note with no dialog at all.
    EXPECT_FALSE(hasEncryptionNote(workFolder(), options.udid));
}

} // namespace
} // namespace lumidex::app
