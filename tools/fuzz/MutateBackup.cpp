// mutate-backup: the whole-backup mutation driver. Writes the sample backups of the fixtures,
// then over and over copies one, mutates a few of its files, runs lumidex-cli scan and recover
// on it under the sanitizer build and keeps every input that crashes, hangs, leaks, changes the
// backup or writes outside the output folder as a reproducer.
//
//   mutate-backup --work DIR [--seconds N] [--iterations N] [--seed N] [--timeout S] [--keep N]
//                 [--cli PATH] [--known] [--verbose]
//       mutates for N seconds (default 60) or N iterations; reproducers go to DIR/findings/,
//       at most --keep (default 3) per distinct fault, and a summary to DIR/summary.txt;
//       --known adds the mutations of known faults (see mutateBackupFolder), --verbose prints
//       every iteration's mutations
//   mutate-backup --replay REPRODUCER [--timeout S] [--cli PATH]
//       runs the checks again on a kept reproducer (its backup/ folder); exit status 1 when a
//       fault still shows
//
// lumidex-cli is taken from beside this program unless --cli names it.
#include "tools/fuzz/BackupCheck.h"
#include "tools/fuzz/BackupMutation.h"
#include "tools/fuzz/SampleBackups.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace lumidex::fuzz;

struct Options
{
    std::string work;
    std::string replay;
    std::string cli;
    double seconds = 60;
    std::uint64_t iterations = 0; // 0: as many as the time allows
    std::uint64_t seed = 0;
    bool seedGiven = false;
    double timeout = 60;
    unsigned keep = 3;
    bool verbose = false;
    bool knownFaults = false;
};

int usage()
{
    std::fputs("usage: mutate-backup --work DIR [--seconds N] [--iterations N] [--seed N] [--timeout S]\n"
               "                     [--keep N] [--cli PATH] [--known] [--verbose]\n"
               "       mutate-backup --replay REPRODUCER [--timeout S] [--cli PATH]\n",
               stderr);
    return 2;
}

template <typename Number>
bool parseNumber(std::string_view text, Number& value)
{
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    return parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
}

std::optional<Options> parseOptions(int argc, char** argv)
{
    Options options;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--verbose" || argument == "--known") {
            (argument == "--verbose" ? options.verbose : options.knownFaults) = true;
            continue;
        }
        if (index + 1 >= argc) {
            return std::nullopt;
        }
        const std::string_view value = argv[++index];
        bool good = true;
        if (argument == "--work") {
            options.work = value;
        } else if (argument == "--replay") {
            options.replay = value;
        } else if (argument == "--cli") {
            options.cli = value;
        } else if (argument == "--seconds") {
            good = parseNumber(value, options.seconds) && options.seconds > 0;
        } else if (argument == "--iterations") {
            good = parseNumber(value, options.iterations);
        } else if (argument == "--seed") {
            good = parseNumber(value, options.seed);
            options.seedGiven = true;
        } else if (argument == "--timeout") {
            good = parseNumber(value, options.timeout) && options.timeout > 0;
        } else if (argument == "--keep") {
            good = parseNumber(value, options.keep);
        } else {
            good = false;
        }
        if (!good) {
            return std::nullopt;
        }
    }
    if (options.work.empty() == options.replay.empty()) {
        return std::nullopt;
    }
    if (options.cli.empty()) {
        options.cli = (fs::read_symlink("/proc/self/exe").parent_path() / "lumidex-cli").string();
    }
    return options;
}

void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << text;
}

// A folder name made of a signature's letters and digits.
std::string slugOf(const std::string& signature)
{
    std::string slug;
    for (const char character : signature) {
        const bool plain = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
            (character >= '0' && character <= '9');
        if (plain) {
            slug += character;
        } else if (!slug.empty() && slug.back() != '-') {
            slug += '-';
        }
        if (slug.size() >= 60) {
            break;
        }
    }
    return slug;
}

int replay(const Options& options)
{
    const fs::path backup = fs::path(options.replay) / "backup";
    if (!fs::is_directory(backup)) {
        std::fprintf(stderr, "mutate-backup: %s holds no backup/ folder\n", options.replay.c_str());
        return 2;
    }
    char pattern[] = "/tmp/lumidex-replay-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("mutate-backup: cannot make a temporary folder");
        return 2;
    }
    const CheckResult result = checkBackup({options.cli, options.timeout}, backup.string(), pattern);
    for (const Finding& finding : result.findings) {
        std::printf("%s\n%s\n", finding.signature.c_str(), finding.detail.c_str());
    }
    if (result.findings.empty()) {
        std::printf("no fault shows\n");
        fs::remove_all(pattern);
    } else {
        std::printf("(logs in %s)\n", pattern);
    }
    return result.findings.empty() ? 0 : 1;
}

struct Tally
{
    std::uint64_t count = 0;
    std::vector<std::string> kept;
};

int mutate(const Options& options)
{
    const fs::path work = fs::absolute(options.work);
    const fs::path samples = work / "samples";
    const fs::path findings = work / "findings";
    fs::remove_all(samples);
    fs::create_directories(findings);
    const std::vector<SampleBackup> backups = writeSampleBackups(samples.string());
    const std::uint64_t seed = options.seedGiven
        ? options.seed
        : static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    std::printf("mutate-backup: seed %llu, %s\n", static_cast<unsigned long long>(seed), options.cli.c_str());
    std::fflush(stdout);

    std::map<std::string, Tally> tallies;
    const auto started = std::chrono::steady_clock::now();
    auto lastReport = started;
    std::uint64_t iteration = 0;
    const auto elapsed = [&started] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    while (options.iterations > 0 ? iteration < options.iterations : elapsed() < options.seconds) {
        Random random(seed + iteration);
        const SampleBackup& sample = backups[random() % backups.size()];
        const fs::path input = work / "run" / "input";
        fs::remove_all(work / "run");
        copyTree(sample.folder, input.string());
        const std::vector<std::string> mutations =
            mutateBackupFolder(input.string(), random, options.knownFaults);
        if (options.verbose) {
            std::printf("%llu %s:", static_cast<unsigned long long>(iteration),
                        fs::path(sample.folder).filename().c_str());
            for (const std::string& line : mutations) {
                std::printf(" [%s]", line.c_str());
            }
            std::printf("\n");
        }
        const CheckResult result =
            checkBackup({options.cli, options.timeout}, input.string(), (work / "run" / "case").string());
        for (const Finding& finding : result.findings) {
            Tally& tally = tallies[finding.signature];
            ++tally.count;
            if (tally.kept.size() >= options.keep) {
                continue;
            }
            const fs::path kept = findings /
                (slugOf(finding.signature) + "-" + std::to_string(seed) + "-" + std::to_string(iteration));
            fs::remove_all(kept);
            copyTree(input.string(), (kept / "backup").string());
            std::string log = "seed " + std::to_string(seed + iteration) + ", sample " +
                fs::path(sample.folder).filename().string() + "\n";
            for (const std::string& line : mutations) {
                log += line + "\n";
            }
            writeText(kept / "mutations.txt", log);
            writeText(kept / "finding.txt", finding.signature + "\n\n" + finding.detail);
            writeText(kept / "scan.stderr", result.scanError);
            writeText(kept / "recover.stderr", result.recoverError);
            tally.kept.push_back(kept.string());
        }
        ++iteration;
        if (std::chrono::steady_clock::now() - lastReport > std::chrono::seconds(60)) {
            lastReport = std::chrono::steady_clock::now();
            std::printf("mutate-backup: %llu iterations in %.0f s, %zu distinct faults\n",
                        static_cast<unsigned long long>(iteration), elapsed(), tallies.size());
            std::fflush(stdout);
        }
    }
    fs::remove_all(work / "run");

    std::string summary = "mutate-backup: " + std::to_string(iteration) + " iterations in " +
        std::to_string(static_cast<long>(elapsed())) + " s, seed " + std::to_string(seed) + ", " +
        std::to_string(tallies.size()) + " distinct faults\n";
    for (const auto& [signature, tally] : tallies) {
        summary += std::to_string(tally.count) + "x " + signature + "\n";
        for (const std::string& kept : tally.kept) {
            summary += "    " + kept + "\n";
        }
    }
    writeText(work / "summary.txt", summary);
    std::fputs(summary.c_str(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        return usage();
    }
    try {
        return options->replay.empty() ? mutate(*options) : replay(*options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mutate-backup: %s\n", error.what());
        return 1;
    }
}
