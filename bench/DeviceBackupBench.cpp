// A full device backup over loopback from the simulated device: Lumidex's backup next to
// Debian's idevicebackup2 of the same simulated device in the same run (target: within 1.1 times
// its wall time), and Lumidex's peak memory for the same bytes in small and in large files
// (target: independent of the file sizes). Each backup runs in a child process of its own, so
// that its peak memory is its own and the simulator's work is not counted in it.
//
//   device_backup_bench [FILES [MEBIBYTES]]    default 10,000 files, 1,024 MiB
//   device_backup_bench --lumidex-backup DIR   (the child: one backup into DIR)
#include "bench/BenchSupport.h"
#include "device/DeviceBackup.h"
#include "device/DeviceSession.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/SimulatedDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace lumidex;
using namespace lumidex::bench;
namespace fs = std::filesystem;

constexpr int rounds = 3;

int lumidexBackup(const std::string& folder)
{
    DeviceSession& session = deviceSession();
    bool willEncrypt = false;
    if (const std::int32_t connected = connectDevice(session, willEncrypt); connected != 0) {
        std::fprintf(stderr, "connect failed: %d\n", connected);
        return 1;
    }
    session.mode = backupIntoFolderMode;
    session.progressShare = 20;
    const std::int32_t backedUp = runBackup(session, folder, {});
    disconnectDevice(session);
    if (backedUp != 0) {
        std::fprintf(stderr, "backup failed: %d\n", backedUp);
    }
    return backedUp == 0 ? 0 : 1;
}

// A backup of `files` files that share `mebibytes` between them, in the device's own layout.
void writeSource(const std::string& folder, std::size_t files, std::size_t mebibytes)
{
    fixtures::BackupBuilder builder(folder, fixtures::ManifestFormat::Database);
    builder.manifestPlist(false);
    std::string contents((mebibytes << 20) / files, '\0');
    for (std::size_t index = 0; index < contents.size(); ++index) {
        contents[index] = static_cast<char>((index * 2654435761u) >> 24);
    }
    for (std::size_t file = 0; file < files; ++file) {
        std::snprintf(contents.data(), contents.size(), "%zu", file);
        builder.addFile("CameraRollDomain", "Media/DCIM/100APPLE/IMG_" + std::to_string(file) + ".JPG",
                        contents);
    }
    builder.write();
}

struct Run
{
    bool succeeded = false;
    double seconds = 0;
    double peakMiB = 0;
};

// The high-water mark of a running process's memory, in MiB (0 once it has ended). Read from
// the process itself: the rusage of a spawned child also counts the parent's memory it shared
// before its exec.
double highWaterMiB(pid_t child)
{
    std::ifstream status("/proc/" + std::to_string(child) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
        }
    }
    return 0;
}

Run timed(std::vector<std::string> arguments, const std::string& output)
{
    Run run;
    const double started = wallSeconds();
    const pid_t child = startProgram(std::move(arguments), output);
    if (child == 0) {
        return run;
    }
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        run.peakMiB = std::max(run.peakMiB, highWaterMiB(child));
        ::usleep(2000);
    }
    run.seconds = wallSeconds() - started;
    run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

bool fileHolds(const std::string& path, const std::string& text)
{
    std::ifstream in(path);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str().find(text) != std::string::npos;
}

Run lumidexRun(const std::string& self, const std::string& work)
{
    const std::string target = work + "/lumidex";
    fs::remove_all(target);
    Run run = timed({self, "--lumidex-backup", target}, work + "/lumidex.log");
    fs::remove_all(target);
    return run;
}

Run referenceRun(const std::string& work)
{
    const std::string target = work + "/reference";
    fs::remove_all(target);
    fs::create_directories(target);
    Run run = timed({"idevicebackup2", "backup", target}, work + "/reference.log");
    run.succeeded = run.succeeded && fileHolds(work + "/reference.log", "Backup Successful.");
    fs::remove_all(target);
    return run;
}

Run best(const std::vector<Run>& runs)
{
    Run fastest = runs.front();
    for (const Run& run : runs) {
        fastest.succeeded = fastest.succeeded && run.succeeded;
        fastest.seconds = std::min(fastest.seconds, run.seconds);
        fastest.peakMiB = std::max(fastest.peakMiB, run.peakMiB);
    }
    return fastest;
}

void compare(const std::string& self, const std::string& work, std::size_t files, std::size_t mebibytes)
{
    const std::string source = work + "/source";
    std::printf("Writing the device's backup: %zu files, %zu MiB\n", files, mebibytes);
    writeSource(source, files, mebibytes);
    test::SimulatedDeviceOptions options;
    options.backupSource = source;
    test::SimulatedDevice device(options);
    device.exportAddress();

    std::vector<Run> ours;
    std::vector<Run> theirs;
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(lumidexRun(self, work));
        theirs.push_back(referenceRun(work));
    }
    const Run lumidex = best(ours);
    const Run reference = best(theirs);
    std::printf("device backup of %zu files, %zu MiB, best of %d (wall time)\n"
                "  Lumidex         %7.2f s  %8.1f MiB/s  peak %6.1f MiB  %s\n"
                "  idevicebackup2  %7.2f s  %8.1f MiB/s  peak %6.1f MiB  %s\n"
                "  ratio           %7.3f (target <= 1.1: %s)\n",
                files, mebibytes, rounds, lumidex.seconds, static_cast<double>(mebibytes) / lumidex.seconds,
                lumidex.peakMiB, lumidex.succeeded ? "ok" : "FAILED", reference.seconds,
                static_cast<double>(mebibytes) / reference.seconds, reference.peakMiB,
                reference.succeeded ? "ok" : "FAILED", lumidex.seconds / reference.seconds,
                verdict(lumidex.succeeded && lumidex.seconds / reference.seconds <= 1.1));
    fs::remove_all(source);
}

// The same bytes in a few large files and in many small ones: the peak must not follow the
// size of the largest file.
void compareMemory(const std::string& self, const std::string& work, std::size_t mebibytes)
{
    std::printf("Lumidex's peak memory, %zu MiB in files of different sizes\n", mebibytes);
    for (const std::size_t files : {std::size_t {4}, std::size_t {64}, std::size_t {4096}}) {
        const std::string source = work + "/source";
        writeSource(source, files, mebibytes);
        test::SimulatedDeviceOptions options;
        options.backupSource = source;
        test::SimulatedDevice device(options);
        device.exportAddress();
        const Run run = lumidexRun(self, work);
        std::printf("  %5zu files of %8.2f MiB  peak %6.1f MiB  %s\n", files,
                    static_cast<double>(mebibytes) / static_cast<double>(files), run.peakMiB,
                    run.succeeded ? "ok" : "FAILED");
        fs::remove_all(source);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--lumidex-backup") {
        return lumidexBackup(argv[2]);
    }
    const std::size_t files = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10'000;
    const std::size_t mebibytes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
    const std::string work = makeWorkFolder("devicebench");
    if (work.empty() || files == 0 || mebibytes == 0) {
        std::fputs("usage: device_backup_bench [FILES [MEBIBYTES]]\n", stderr);
        return 2;
    }
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    compare(self, work, files, mebibytes);
    compareMemory(self, work, std::min<std::size_t>(mebibytes, 512));
    fs::remove_all(work);
    return 0;
}
