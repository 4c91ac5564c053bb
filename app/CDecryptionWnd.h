// The backup password dialog: what is asked (a backup on disk, a connected device before its
// scan, or a device whose backup encryption is to be turned on again), the password field of at
// most 256 characters, OK and Cancel. Enter is OK and Escape cancels, as in every pop-up of the
// program.
#pragma once

#include "app/CPopUpWnd.h"

namespace lumidex::app {

class CDecryptionWnd : public CPopUpWnd
{
public:
    enum class Mode
    {
        Device = 0,            // the device encrypts its backups ("MSG0601")
        Backup = 1,            // a backup on disk is encrypted ("MSG0602")
        RestoreEncryption = 2, // the device's backup encryption was left off ("MSG0306")
        ConfirmRestore = 3     // the same password once more: it becomes the device's ("MSG0307")
    };

    CDecryptionWnd(const LanguageSettings& texts, Mode mode);

    // The password typed when the dialog closed with OK; empty otherwise.
    const QString& password() const { return m_password; }

protected:
    void initialise() override;
    void clicked(const toolkit::Notification& notification) override;
    QString defaultButton() const override;

private:
    Mode m_mode;
    QString m_password;
};

} // namespace lumidex::app
