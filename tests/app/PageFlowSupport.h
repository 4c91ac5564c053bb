// What the page-flow tests share: fixture backups in a test program's backup root, the counts
// a scan of them finds when run without any window, and driving the main window by control
// names.
#pragma once

#include "store/ItemKind.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/fixtures/InfoPlistWriter.h"
#include "toolkit/TreeUI.h"

#include <map>
#include <string>

namespace lumidex::app::testing {

enum class BackupContent
{
    Empty,    // Info.plist and a manifest, nothing in it
    Demo,     // the demo media and the modern demo databases
    Encrypted // enciphered databases, as the sync software writes an encrypted backup
};

// Writes a backup of `content` into `folder` and returns the folder.
std::string writeBackup(const std::string& folder, const fixtures::InfoPlistFields& fields,
                        BackupContent content);

fixtures::InfoPlistFields backupNamed(const std::string& name, const std::string& lastBackupDate);

// Every category's item count after a scan of `folder` without any window.
std::map<ItemKind, std::uint32_t> countsOfDirectScan(const std::string& folder);

// Clicks the named button of `window` and runs the events that follow.
void click(toolkit::WindowImplBase& window, const char* name);

// Whether the named control of `window` is shown (its own flag) and enabled.
bool isShown(const toolkit::WindowImplBase& window, const char* name);
bool isEnabled(const toolkit::WindowImplBase& window, const char* name);

// The node of a category in the scan page's tree, or null.
toolkit::TreeNode* categoryNode(const CMainWnd& window, ItemKind kind);

// Runs events until the latest scan of the window's scan page has ended and the page shows it.
bool waitForScanEnd(CMainWnd& window);

} // namespace lumidex::app::testing
