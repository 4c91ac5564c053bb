// The copy lies three folders deep (case/a/b/backup, case/a/b/out), so that names climbing out
// of the output folder by up to three levels still land inside the case folder, where the
// snapshot taken before and after the run sees them.
#include "tools/fuzz/BackupCheck.h"

#include "export/RecoverNames.h"
#include "tools/fuzz/BackupMutation.h"
#include "tools/fuzz/ChildProcess.h"
#include "tools/fuzz/FolderSnapshot.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace lumidex::fuzz {

namespace fs = std::filesystem;

namespace {

std::string readText(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

std::string firstLines(const std::string& text, std::size_t count)
{
    std::istringstream stream(text);
    std::string line;
    std::string lines;
    for (std::size_t index = 0; index < count && std::getline(stream, line); ++index) {
        lines += line + "\n";
    }
    return lines;
}

// The first frame of a sanitizer stack that lies in Lumidex's own code, without its address,
// so that the same fault reached from different inputs has one signature.
std::string firstOwnFrame(const std::string& report)
{
    static const std::regex frame(
        R"(#\d+ 0x[0-9a-f]+ in (lumidex::[^\n]*?) (/[^\n]*/)?([A-Za-z]+\.(cpp|h):\d+))");
    std::smatch match;
    if (std::regex_search(report, match, frame)) {
        return match[1].str().substr(0, 120) + " " + match[3].str();
    }
    return "no Lumidex frame";
}

// What the command's ending and standard error say went wrong; empty signature when nothing.
Finding classify(const std::string& step, const ChildOutcome& outcome, const std::string& errors)
{
    std::smatch match;
    if (outcome.timedOut) {
        return {step + ": hang", "no end within the time limit"};
    }
    static const std::regex sanitizer(R"(ERROR: (AddressSanitizer|LeakSanitizer): ([\w-]+))");
    if (std::regex_search(errors, match, sanitizer)) {
        return {step + ": " + match[1].str() + " " + match[2].str() + " at " + firstOwnFrame(errors),
                firstLines(errors.substr(static_cast<std::size_t>(match.position(0))), 30)};
    }
    static const std::regex undefined(R"(([A-Za-z]+\.(cpp|h):\d+):\d+: runtime error: ([^\n]*))");
    if (std::regex_search(errors, match, undefined)) {
        return {step + ": undefined behaviour at " + match[1].str() + ": " + match[3].str().substr(0, 80),
                firstLines(errors.substr(static_cast<std::size_t>(match.position(0))), 30)};
    }
    static const std::regex terminate(R"(terminate called[^\n]*)");
    if (std::regex_search(errors, match, terminate)) {
        return {step + ": " + match[0].str(), firstLines(errors, 10)};
    }
    if (outcome.signal != 0) {
        return {step + ": signal " + std::to_string(outcome.signal), firstLines(errors, 10)};
    }
    // 0 and 1 are the commands' answers; 130 needs Ctrl-C, 2 wrong arguments: neither happens here.
    if (outcome.exitStatus != 0 && outcome.exitStatus != 1) {
        return {step + ": exit status " + std::to_string(outcome.exitStatus), firstLines(errors, 10)};
    }
    return {};
}

// The files below the output folder that lie where no category puts one: each category folder
// holds its files at one depth (Message also holds sms.csv beside its conversation folders), so a
// name that climbed out of its folder, or split into folders, shows as a wrong depth or top.
std::string misplacedFiles(const fs::path& out)
{
    namespace folder = recoverFolder;
    static const std::map<std::string_view, std::set<std::size_t>> depths = {
        {folder::cameraRoll, {2}},
        {folder::photoStream, {2}},
        {folder::messageAttachments, {2}},
        {folder::whatsAppAttachments, {2}},
        {folder::appPhotos, {3}},
        {folder::appVideos, {3}},
        {folder::messages, {2, 3}},
        {folder::whatsAppMessages, {3}},
        {folder::contacts, {3}},
        {folder::callHistory, {2}},
        {folder::notes, {2}},
    };
    std::string misplaced;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(out, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (fs::is_directory(it->symlink_status(error))) {
            continue;
        }
        const fs::path relative = it->path().lexically_relative(out);
        const std::size_t depth = static_cast<std::size_t>(std::distance(relative.begin(), relative.end()));
        const auto allowed = depths.find(relative.begin()->string());
        if (allowed == depths.end() || !allowed->second.contains(depth)) {
            misplaced += relative.string() + "\n";
        }
    }
    return misplaced;
}

std::map<std::string, std::string> environmentFor(const fs::path& appData)
{
    return {
        {"XDG_DATA_HOME", appData.string()},
        {"TZ", "UTC0"},
        {"ASAN_OPTIONS", "detect_leaks=1:halt_on_error=1:exitcode=86"},
        {"UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1:exitcode=87"},
    };
}

} // namespace

CheckResult checkBackup(const CheckSetup& setup, const std::string& backup, const std::string& caseFolder)
{
    const fs::path root(caseFolder);
    fs::remove_all(root);
    const fs::path work = root / "a" / "b";
    const fs::path copy = work / "backup";
    const fs::path out = work / "out";
    const fs::path appData = work / "appdata";
    copyTree(backup, copy.string());
    fs::create_directories(appData);
    const fs::path logs = root / "logs";
    fs::create_directories(logs);
    const std::vector<std::string> skipped = {"a/b/out", "a/b/appdata", "logs"};
    const FolderSnapshot before = snapshotFolder(root.string(), skipped);

    CheckResult result;
    const auto environment = environmentFor(appData);
    const ChildOutcome scan =
        runChild(setup.cli, {"scan", copy.string(), "--json"}, environment, (logs / "scan.out").string(),
                 (logs / "scan.err").string(), setup.timeoutSeconds);
    result.scanError = readText((logs / "scan.err").string());
    if (Finding finding = classify("scan", scan, result.scanError); !finding.signature.empty()) {
        result.findings.push_back(std::move(finding));
    } else if (const std::string output = readText((logs / "scan.out").string()); !output.empty()) {
        if (nlohmann::json::parse(output, nullptr, false).is_discarded()) {
            result.findings.push_back({"scan: output is no JSON", firstLines(output, 5)});
        }
    }

    const ChildOutcome recover =
        runChild(setup.cli, {"recover", copy.string(), out.string(), "--json"}, environment,
                 (logs / "recover.out").string(), (logs / "recover.err").string(), setup.timeoutSeconds);
    result.recoverError = readText((logs / "recover.err").string());
    if (Finding finding = classify("recover", recover, result.recoverError); !finding.signature.empty()) {
        result.findings.push_back(std::move(finding));
    }
    if (const std::string misplaced = misplacedFiles(out); !misplaced.empty()) {
        result.findings.push_back({"recover: a file outside its category folder", misplaced});
    }

    const std::string backupPrefix = "a/b/backup";
    std::string backupChanges;
    std::string outsideWrites;
    for (const std::string& path : changedPaths(before, snapshotFolder(root.string(), skipped))) {
        (path.starts_with(backupPrefix) ? backupChanges : outsideWrites) += path + "\n";
    }
    if (!backupChanges.empty()) {
        result.findings.push_back({"the backup was changed", backupChanges});
    }
    if (!outsideWrites.empty()) {
        result.findings.push_back({"written outside the output folder", outsideWrites});
    }
    return result;
}

} // namespace lumidex::fuzz
