#include "tools/fuzz/SampleBackups.h"

#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/DemoDatabases.h"
#include "tests/fixtures/DemoMedia.h"

namespace lumidex::fuzz {

std::vector<SampleBackup> writeSampleBackups(const std::string& root)
{
    using namespace fixtures;
    InfoPlistFields current;
    current.deviceName = current.displayName = "Anna’s iPhone";
    current.lastBackupDate = "2024-03-02T18:45:10Z";
    current.phoneNumber = "+44 7700 900123";
    current.serialNumber = "F17XK0FUZZ01";
    current.productVersion = "17.3.1";
    BackupBuilder modern(root + "/current", ManifestFormat::Database);
    modern.infoPlist(current);
    addDemoMedia(modern);
    addDemoDatabases(modern, DemoDatabaseSet::Modern);
    modern.write();

    InfoPlistFields older;
    older.deviceName = older.displayName = "Old iPhone 5 & <co>";
    older.lastBackupDate = "2016-05-10T08:30:12Z";
    older.serialNumber = "DNPK0FUZZ002";
    BackupBuilder old(root + "/older", ManifestFormat::Mbdb);
    old.infoPlist(older);
    addOldDemoMedia(old);
    old.addDirectory("HomeDomain", "Library/Preferences");
    addDemoDatabases(old, DemoDatabaseSet::Old);
    old.write();

    return {{modern.folder(), true}, {old.folder(), false}};
}

} // namespace lumidex::fuzz
