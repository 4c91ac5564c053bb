#include "tools/decrypt/DecryptionRun.h"

#include "platform/SecretMemory.h"
#include "tools/decrypt/ManifestEntries.h"
#include "tools/decrypt/ManifestFiles.h"
#include "tools/decrypt/StoredFileDecryption.h"
#include "tools/decrypt/WorkQueue.h"

#include <openssl/crypto.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lumidex::decrypt {

namespace {

enum class Layout
{
    TwoLevel, // Manifest.db: folder/ab/abcdef…
    Flat      // Manifest.mbdb: folder/abcdef…
};

struct RunState
{
    std::string backupFolder;
    std::string outputFolder;
    Layout layout = Layout::TwoLevel;
    ClassKeys classKeys;
    ProgressLines* progress = nullptr;
    std::mutex errorMutex;
    std::string outputError; // the first failure to write, which ends the run
    std::atomic<bool> failed = false;

    void fail(const std::string& error)
    {
        std::lock_guard lock(errorMutex);
        if (outputError.empty()) {
            outputError = error;
        }
        failed = true;
    }
};

std::uint32_t littleEndian(std::string_view bytes)
{
    std::uint32_t value = 0;
    for (int index = 3; index >= 0; --index) {
        value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(index)]);
    }
    return value;
}

bool isFile(const std::string& path)
{
    struct stat status
    { };
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

void decryptEntry(RunState& state, const ManifestEntry& entry, int worker)
{
    ProgressLines& progress = *state.progress;
    if (!isFileId(entry.fileId)) {
        progress.failed(entry.fileId, "its hashed name is not 40 hex digits");
        return;
    }
    const std::string source = state.layout == Layout::Flat
        ? state.backupFolder + "/" + entry.fileId
        : state.backupFolder + "/" + entry.fileId.substr(0, 2) + "/" + entry.fileId;
    // A record not marked as a regular file is decrypted when it has what a file has: a key and
    // a stored file. Whatever it lacks is named, so no such record is passed over unseen.
    if (!entry.otherKind.empty()) {
        if (!entry.error.empty()) {
            progress.skipped(entry.fileId, entry.otherKind + "; " + entry.error);
            return;
        }
        if (entry.encryptionKey.empty() || !isFile(source)) {
            progress.skipped(entry.fileId,
                             entry.otherKind +
                                 (entry.encryptionKey.empty() ? " and no key" : " and no stored file"));
            return;
        }
    }
    if (!entry.error.empty()) {
        progress.failed(entry.fileId, entry.error);
        return;
    }
    Key fileKey {};
    // An empty file needs no key: nothing of it is decrypted.
    if (!(entry.encryptionKey.empty() && entry.size == 0)) {
        if (entry.encryptionKey.size() != 44) {
            progress.failed(entry.fileId,
                            "its key has " + std::to_string(entry.encryptionKey.size()) +
                                " bytes; 44 are expected");
            return;
        }
        const std::uint32_t protectionClass = littleEndian(entry.encryptionKey);
        const auto classKey = state.classKeys.keys.find(protectionClass);
        if (classKey == state.classKeys.keys.end()) {
            if (state.classKeys.deviceOnly.contains(protectionClass)) {
                progress.skipped(entry.fileId, "needs the device key");
            } else {
                progress.failed(entry.fileId,
                                "no key for protection class " + std::to_string(protectionClass));
            }
            return;
        }
        const auto unwrapped = unwrapKey(classKey->second, std::string_view(entry.encryptionKey).substr(4));
        if (!unwrapped) {
            progress.failed(entry.fileId, "its key does not unwrap");
            return;
        }
        fileKey = *unwrapped;
    }
    // A temporary name per worker: a file never shows under its own name before it is whole.
    const std::string partial =
        state.outputFolder + "/." + entry.fileId + "." + std::to_string(worker) + ".part";
    const std::string target = state.outputFolder + "/" + entry.fileId;
    ::unlink(partial.c_str());
    const DecryptionResult result = decryptStoredFile(source, fileKey, entry.size, partial);
    if (result.status == DecryptionStatus::OutputError) {
        state.fail(result.reason);
    } else if (result.status == DecryptionStatus::BadInput) {
        progress.failed(entry.fileId, result.reason);
    } else if (::rename(partial.c_str(), target.c_str()) != 0) {
        state.fail("cannot write " + target + ": " + std::strerror(errno));
        ::unlink(partial.c_str());
    }
}

// Reads the manifest on this thread and decrypts on a pool of one thread per core.
std::string decryptFiles(RunState& state, bool database)
{
    const unsigned workerCount = std::max(1u, std::thread::hardware_concurrency());
    WorkQueue<ManifestEntry> queue(workerCount * 64);
    std::vector<std::thread> workers;
    for (unsigned worker = 0; worker < workerCount; ++worker) {
        workers.emplace_back([&state, &queue, worker] {
            while (auto entry = queue.pop()) {
                decryptEntry(state, *entry, static_cast<int>(worker));
                if (state.failed) {
                    queue.stop();
                    break;
                }
                state.progress->fileHandled();
            }
        });
    }
    const EntryVisitor visit = [&queue](ManifestEntry entry) { return queue.push(std::move(entry)); };
    const std::string readError = database ? readDatabaseEntries(state.outputFolder + "/Manifest.db", visit)
                                           : readMbdbEntries(state.backupFolder + "/Manifest.mbdb", visit);
    queue.finish();
    for (std::thread& worker : workers) {
        worker.join();
    }
    return state.failed ? state.outputError : readError;
}

int failWith(ProgressLines& progress, const std::string& error)
{
    progress.line("Error: " + error);
    return exitError;
}

} // namespace

int runDecryption(const std::string& backupFolder, const std::string& outputFolder, std::string& password,
                  ProgressLines& progress)
{
    if (::mkdir(outputFolder.c_str(), 0700) != 0 && errno != EEXIST) {
        return failWith(progress, "cannot create " + outputFolder + ": " + std::strerror(errno));
    }
    const ManifestPlist manifest = readManifestPlist(backupFolder);
    if (!manifest.error.empty()) {
        return failWith(progress, manifest.error);
    }
    const KeybagResult parsed = parseKeybag(manifest.keybag);
    if (!parsed.keybag) {
        return failWith(progress, parsed.error);
    }
    // The key that opens the class keys is as good as the password for this backup: both are
    // erased once the class keys are out.
    Key keyEncryptionKey = deriveKeyEncryptionKey(password, *parsed.keybag);
    platform::eraseSecret(password);
    const UnlockResult unlocked = unlockClassKeys(*parsed.keybag, keyEncryptionKey);
    OPENSSL_cleanse(keyEncryptionKey.data(), keyEncryptionKey.size());
    if (unlocked.outcome == UnlockOutcome::WrongPassword) {
        progress.line("Wrong password");
        return exitWrongPassword;
    }
    if (unlocked.outcome == UnlockOutcome::NoPasswordClass) {
        return failWith(progress, "keybag holds no class key that a password opens");
    }

    RunState state;
    state.backupFolder = backupFolder;
    state.outputFolder = outputFolder;
    state.classKeys = unlocked.classKeys;
    state.progress = &progress;
    const bool database = isFile(backupFolder + "/Manifest.db");
    if (database) {
        const std::string error =
            prepareManifestDatabase(backupFolder, outputFolder, manifest.manifestKey, state.classKeys);
        if (!error.empty()) {
            return failWith(progress, error);
        }
    } else if (isFile(backupFolder + "/Manifest.mbdb")) {
        state.layout = Layout::Flat;
    } else {
        return failWith(progress, "backup has neither Manifest.db nor Manifest.mbdb");
    }
    const std::string error = decryptFiles(state, database);
    progress.summary();
    return error.empty() ? exitSuccess : failWith(progress, error);
}

} // namespace lumidex::decrypt
