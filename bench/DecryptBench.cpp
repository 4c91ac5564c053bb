// The decryption program's two costs, each next to OpenSSL doing the same work in the same run:
// the key derivation of a real keybag (10,000,000 SHA-256 iterations, then 10,000 SHA-1) against
// PKCS5_PBKDF2_HMAC with the same parameters (target: within 1.05 times), and the decryption of
// stored files against `openssl enc -d -aes-256-cbc` over the same bytes (target: at least 0.8
// times its throughput on one core, and faster than it with every core).
//
//   decrypt_bench WORK_FOLDER [MEBIBYTES]      stored files of MEBIBYTES in all (default 1024)
#include "bench/BenchSupport.h"
#include "tests/fixtures/BackupBuilder.h"
#include "tests/fixtures/BackupEncryptor.h"
#include "tests/fixtures/TempFolder.h"
#include "tools/decrypt/KeyCrypto.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace lumidex;
using namespace lumidex::bench;
namespace fs = std::filesystem;

constexpr std::uint32_t realSha256Iterations = 10'000'000;
constexpr std::uint32_t realSha1Iterations = 10'000;
constexpr std::size_t fileMiB = 16;

void benchKeyDerivation()
{
    decrypt::Keybag keybag;
    keybag.salt = std::string(20, '\x11');
    keybag.sha1Iterations = realSha1Iterations;
    keybag.passwordSalt = std::string(20, '\x22');
    keybag.sha256Iterations = realSha256Iterations;
    const std::string password = "correct horse battery staple";

    double started = processCpuSeconds();
    const decrypt::Key ours = decrypt::deriveKeyEncryptionKey(password, keybag);
    const double oursSeconds = processCpuSeconds() - started;

    started = processCpuSeconds();
    unsigned char first[32];
    unsigned char theirs[32];
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                      reinterpret_cast<const unsigned char*>(keybag.passwordSalt.data()), 20,
                      static_cast<int>(realSha256Iterations), EVP_sha256(), 32, first);
    PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(first), 32,
                      reinterpret_cast<const unsigned char*>(keybag.salt.data()), 20,
                      static_cast<int>(realSha1Iterations), EVP_sha1(), 32, theirs);
    const double theirSeconds = processCpuSeconds() - started;
    const bool same = std::equal(ours.begin(), ours.end(), theirs);
    std::printf("key derivation (10,000,000 SHA-256 + 10,000 SHA-1 iterations)\n"
                "  tool              %6.2f s cpu\n  PKCS5_PBKDF2_HMAC %6.2f s cpu\n"
                "  ratio             %6.3f (target <= 1.05: %s)  same key: %s\n",
                oursSeconds, theirSeconds, oursSeconds / theirSeconds,
                verdict(oursSeconds / theirSeconds <= 1.05 && same), same ? "yes" : "NO");
}

// A backup of MEBIBYTES in stored files of 16 MiB, encrypted in the iOS 10.2 format with low
// iteration counts so that only the decryption of the files is measured.
void writeBenchBackup(const std::string& work, std::size_t mebibytes)
{
    fixtures::BackupBuilder builder(work + "/plain", fixtures::ManifestFormat::Database);
    std::string contents(fileMiB << 20, '\0');
    for (std::size_t index = 0; index < contents.size(); ++index) {
        contents[index] = static_cast<char>((index * 2654435761u) >> 24);
    }
    for (std::size_t file = 0; file < mebibytes / fileMiB; ++file) {
        contents[0] = static_cast<char>(file);
        builder.addFile("CameraRollDomain", "Media/DCIM/IMG_" + std::to_string(file) + ".MOV", contents);
    }
    builder.write();
    fixtures::EncryptionOptions options;
    options.password = "bench";
    fixtures::encryptBackup(work + "/plain", work + "/encrypted", options);
    fs::remove_all(work + "/plain");
}

// Seconds of wall time for one run of a command line; negative when it fails.
double timed(std::vector<std::string> arguments, const std::string& work, const std::string& input)
{
    const std::string inputPath = work + "/password";
    std::FILE* file = std::fopen(inputPath.c_str(), "w");
    std::fputs(input.c_str(), file);
    std::fclose(file);
    arguments.insert(arguments.begin(), {"sh", "-c", "exec \"$0\" \"$@\" < " + inputPath});
    rusage usage {};
    const double started = wallSeconds();
    const bool ran = runQuietly(arguments, usage);
    std::remove(inputPath.c_str());
    return ran ? wallSeconds() - started : -1;
}

void benchThroughput(const std::string& work, std::size_t mebibytes, const std::string& tool)
{
    writeBenchBackup(work, mebibytes);
    std::vector<std::string> stored;
    for (const auto& entry : fs::recursive_directory_iterator(work + "/encrypted")) {
        if (entry.is_regular_file() && entry.path().filename().string().size() == 40) {
            stored.push_back(entry.path().string());
        }
    }
    // openssl over the same bytes, one file after another, on one core. Its key is not the
    // files' key; what it decrypts is noise, but the work per byte is the same.
    std::string script = "for f in \"$@\"; do openssl enc -d -aes-256-cbc -nopad -K "
                         "0000000000000000000000000000000000000000000000000000000000000000 -iv "
                         "00000000000000000000000000000000 -in \"$f\" -out " +
        work + "/openssl.out; done";
    std::vector<std::string> opensslRun = {"taskset", "-c", "0", "sh", "-c", script, "sh"};
    opensslRun.insert(opensslRun.end(), stored.begin(), stored.end());
    double opensslSeconds = -1;
    double oneCoreSeconds = -1;
    double allCoresSeconds = -1;
    for (int round = 0; round < 3; ++round) {
        rusage usage {};
        const double started = wallSeconds();
        if (runQuietly(opensslRun, usage)) {
            const double seconds = wallSeconds() - started;
            opensslSeconds = opensslSeconds < 0 ? seconds : std::min(opensslSeconds, seconds);
        }
        fs::remove_all(work + "/out");
        const double one =
            timed({"taskset", "-c", "0", tool, work + "/encrypted", work + "/out"}, work, "bench\n");
        oneCoreSeconds = oneCoreSeconds < 0 ? one : std::min(oneCoreSeconds, one);
        fs::remove_all(work + "/out");
        const double all = timed({tool, work + "/encrypted", work + "/out"}, work, "bench\n");
        allCoresSeconds = allCoresSeconds < 0 ? all : std::min(allCoresSeconds, all);
    }
    fs::remove_all(work + "/out");
    const double mib = static_cast<double>(stored.size() * fileMiB);
    std::printf("decryption of %.0f MiB in %zu stored files (best of 3, wall time, output to disk)\n"
                "  openssl enc, one core  %7.1f MiB/s\n  tool, one core         %7.1f MiB/s  ratio %.2f "
                "(target >= 0.8: %s)\n  tool, %ld cores        %7.1f MiB/s  ratio %.2f (target > 1: %s)\n",
                mib, stored.size(), mib / opensslSeconds, mib / oneCoreSeconds,
                opensslSeconds / oneCoreSeconds, verdict(opensslSeconds / oneCoreSeconds >= 0.8),
                ::sysconf(_SC_NPROCESSORS_ONLN), mib / allCoresSeconds, opensslSeconds / allCoresSeconds,
                verdict(opensslSeconds / allCoresSeconds > 1));
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount < 2) {
        std::fputs("usage: decrypt_bench WORK_FOLDER [MEBIBYTES]\n", stderr);
        return 2;
    }
    const std::string work = arguments[1];
    const std::size_t mebibytes = argumentCount > 2 ? std::strtoul(arguments[2], nullptr, 10) : 1024;
    const std::string tool = (fs::canonical("/proc/self/exe").parent_path() / "tool").string();
    fs::create_directories(work);
    benchKeyDerivation();
    benchThroughput(work, std::max<std::size_t>(mebibytes, fileMiB), tool);
    fs::remove_all(work + "/encrypted");
    return 0;
}
