// Asking for the password of an encrypted backup before its scan: the password dialog, and when
// it is confirmed empty, the warning "MSG0301" that offers to type one after all.
#pragma once

#include "store/BackupSummary.h"

#include <optional>
#include <string>

class QWidget;

namespace lumidex::app {

class LanguageSettings;

// Nothing when the user cancelled the dialog; otherwise the password for the scan, empty for a
// backup that is not encrypted (no dialog is shown then) or when the user went on without one
// (the decryption then reports a wrong password). GUI thread.
std::optional<std::string> askBackupPassword(const LanguageSettings& texts, QWidget* owner,
                                             const BackupSummary& summary);

} // namespace lumidex::app
