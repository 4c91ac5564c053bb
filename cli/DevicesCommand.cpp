// lumidex-cli devices [--json]: the devices connected over USB, with what a scan needs to know.
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/JsonWriter.h"
#include "cli/TerminalText.h"
#include "device/DeviceList.h"

#include <cstdio>

namespace lumidex::cli {

namespace {

// Prints one row per device, padded by printf widths. Every string that comes from the device goes
// through terminalText before it is printed.
void printTable(const std::vector<DeviceListing>& devices)
{
    if (devices.empty()) {
        std::puts("No devices connected.");
        return;
    }
    std::printf("%-42s %-24s %-8s %-9s %s\n", "UDID", "Name", "Class", "Version", "Backup encryption");
    for (const DeviceListing& device : devices) {
        // A device whose reading failed shows only its UDID and result code, and its other fields
        // are skipped.
        if (device.result != 0) {
            std::printf("%-42s not readable (result %d): unlock the device and answer Trust on its screen\n",
                        terminalText(device.udid).c_str(), device.result);
            continue;
        }
        std::printf("%-42s %-24s %-8s %-9s %s\n", terminalText(device.udid).c_str(),
                    terminalText(device.name).c_str(), terminalText(device.deviceClass).c_str(),
                    terminalText(device.productVersion).c_str(), device.backupEncrypted ? "on" : "off");
    }
}

} // namespace

int runDevices(const std::vector<std::string>& arguments)
{
    std::string error;
    // Accepts only --json. Since no positional names are given, any positional fails as too many
    // arguments.
    const auto parsed = parseArguments(arguments, {{"--json", false}}, {}, error);
    if (!parsed) {
        std::fprintf(stderr, "lumidex-cli devices: %s\n", terminalText(error).c_str());
        return exitUsage;
    }
    std::vector<DeviceListing> devices;
    // Any nonzero result from listing is reported as the multiplexer being unreachable, with exit
    // status 1 rather than exitUsage.
    if (listDevices(devices) != 0) {
        std::fputs("lumidex-cli devices: usbmuxd cannot be reached; install it and plug the device in "
                   "(see the README)\n",
                   stderr);
        return 1;
    }
    // Without --json an empty list prints a sentence, whereas the JSON form prints an empty array.
    if (!parsed->hasFlag("--json")) {
        printTable(devices);
        return 0;
    }
    JsonWriter json(stdout);
    json.beginArray();
    // Failed devices are listed too, with their result code. The keys are written in alphabetical
    // order, and the strings go to the writer without terminalText.
    for (const DeviceListing& device : devices) {
        json.beginObject();
        json.key("backupEncryption").boolean(device.backupEncrypted);
        json.key("class").string(device.deviceClass);
        json.key("name").string(device.name);
        json.key("result").integer(device.result);
        json.key("udid").string(device.udid);
        json.key("version").string(device.productVersion);
        json.endObject();
    }
    json.endArray();
    json.finish();
    return 0;
}

} // namespace lumidex::cli
