// The run of the decryption program on the scan's worker. Its output is read line by line, so
// that a line cut in two by the pipe still counts, and its end is always awaited: only a program
// that exited with 0 leaves a decrypted copy worth reading. A stop, a wrong password or a report
// that says stop ends the program by its process id and reaps it.
#include "store/Decryption.h"

#include "platform/ChildProcess.h"
#include "platform/ErrorText.h"
#include "platform/Folders.h"
#include "platform/ResultCodes.h"
#include "records/ReadControl.h"
#include "store/BackupReader.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>

namespace lumidex {

namespace {

constexpr int outputWaitMs = 50;
// After the program has exited, what it wrote last is read for this many more waits (a program
// it started could hold the pipe open for ever).
constexpr int passesAfterExit = 10;
// A line longer than this is taken as it stands, so the output never grows without bound.
constexpr std::size_t longestLine = 64 * 1024;

bool stopRequested()
{
    const ReadScope* scope = ReadScope::current();
    return scope && scope->stopRequested();
}

// The decimal number right after the first "Count:" of a line (blanks and a sign allowed; no
// digits give 0), held to 0..fileCount: a count beyond the files listed would push the bar past
// the step.
std::int64_t countOf(std::string_view line, std::size_t at, std::size_t fileCount)
{
    const std::string rest(line.substr(at + std::strlen("Count:")));
    const long long count = std::strtoll(rest.c_str(), nullptr, 10);
    return std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(fileCount));
}

class OutputLines
{
public:
    explicit OutputLines(DecryptionProgress& progress)
        : m_progress(progress)
    { }

    // Handles one line of the program's output; returns 0 to go on, -110 for a wrong password or
    // the non-zero answer of a report.
    std::int32_t handle(std::string_view line)
    {
        if (line.find("Wrong password") != std::string_view::npos) {
            return result::WrongPassword;
        }
        if (const std::size_t at = line.find("Count:"); at != std::string_view::npos) {
            const std::int64_t count = countOf(line, at, m_progress.fileCount);
            if (m_progress.progressDone == 0) {
                m_progress.progressDone = 1;
                if (const std::int32_t answer = report(1); answer != 0) {
                    return answer;
                }
            }
            const std::int64_t files =
                std::max<std::int64_t>(static_cast<std::int64_t>(m_progress.fileCount), 1);
            return report(static_cast<std::int32_t>(m_progress.stepWeight * count / files) +
                          m_progress.progressDone);
        }
        if (line.starts_with("Error:")) {
            m_reason = line.substr(std::strlen("Error:"));
            m_reason.erase(0, m_reason.find_first_not_of(' '));
        }
        return 0;
    }

    // Handles every complete line of `pending` and keeps the rest; at the end of the output the
    // rest is a line too.
    std::int32_t handleLines(std::string& pending, bool endOfOutput)
    {
        std::size_t start = 0;
        std::int32_t outcome = 0;
        for (std::size_t end; outcome == 0 && (end = pending.find('\n', start)) != std::string::npos;
             start = end + 1) {
            outcome = handle(std::string_view(pending).substr(start, end - start));
        }
        pending.erase(0, start);
        if (outcome == 0 && !pending.empty() && (endOfOutput || pending.size() > longestLine)) {
            outcome = handle(pending);
            pending.clear();
        }
        return outcome;
    }

    // The reason of the program's last "Error:" line, if it gave one.
    const std::string& reason() const { return m_reason; }

private:
    std::int32_t report(std::int32_t value) const
    {
        return m_progress.callback ? m_progress.callback(value) : 0;
    }

    DecryptionProgress& m_progress;
    std::string m_reason;
};

std::string exitText(const platform::ChildExit& exit, const std::string& reason)
{
    if (exit.signalled) {
        return "the decryption program was ended by signal " + std::to_string(exit.code) + " (" +
            strsignal(exit.code) + ") before it was done";
    }
    const std::string code = "the decryption program ended with code " + std::to_string(exit.code);
    return reason.empty() ? code : reason + " (" + code + ")";
}

} // namespace

std::int32_t decryptBackup(BackupReader& reader, const std::string& password, std::string& outputFolder,
                           const std::string& backupFolder, DecryptionProgress& progress,
                           std::string& failure)
{
    failure.clear();
    outputFolder = reader.decryptionOutputFolder();
    if (const std::int32_t made = platform::createPrivateFolder(outputFolder); made != 0) {
        failure = "the folder for the decrypted copy, " + outputFolder +
            ", could not be made: " + platform::errorText(made);
        return result::Missing;
    }
    // What an earlier decryption left must not be read as part of this backup.
    reader.emptyDecryptionOutputFolder();

    const std::string program = reader.decryptionProgram();
    platform::ChildProcess child;
    if (const std::int32_t started = child.start(program, {backupFolder, outputFolder}, password + "\n");
        started != 0) {
        failure =
            "the decryption program " + program + " could not be started: " + platform::errorText(started);
        return result::Missing;
    }

    OutputLines lines(progress);
    std::string pending;
    std::int32_t outcome = 0;
    bool outputOpen = true;
    int passesLeft = passesAfterExit;
    while (outcome == 0) {
        if (stopRequested()) {
            outcome = result::Stopped;
            break;
        }
        const bool exited = child.poll().has_value();
        if (exited && (!outputOpen || passesLeft-- == 0)) {
            break;
        }
        if (outputOpen) {
            outputOpen = child.readOutput(pending, outputWaitMs);
            outcome = lines.handleLines(pending, !outputOpen);
        } else {
            // The program closed its output but works on: wait for its end, a stop still heard.
            std::this_thread::sleep_for(std::chrono::milliseconds(outputWaitMs));
        }
    }

    std::int32_t decrypted = outcome;
    if (outcome != 0) {
        child.endNow();
    } else if (const std::optional<platform::ChildExit> exit = child.poll();
               exit && (exit->signalled || exit->code != 0)) {
        failure = exitText(*exit, lines.reason());
        decrypted = result::DecryptionFailed;
    }
    if (progress.callback) {
        progress.callback(progress.stepWeight + progress.progressDone);
    }
    return decrypted;
}

} // namespace lumidex
