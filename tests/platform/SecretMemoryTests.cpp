// Keeping a password out of core files and freed memory.
#include "platform/SecretMemory.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumidex::platform {
namespace {

// In a child of its own, so that the test program stays as it was: the child exits 0 only when
// it is no longer dumpable and may write no core file.
TEST(SecretMemory, AfterDisablingCoreDumpsTheProcessIsNotDumpableAndWritesNoCore)
{
    ASSERT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1) << "a test program starts dumpable";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool disabled = disableCoreDumps();
        rlimit core {};
        const bool noCore = ::getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur == 0 && core.rlim_max == 0;
        ::_exit(disabled && ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 && noCore ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(SecretMemory, ErasingZeroesEveryByteTheStringHeld)
{
    for (const std::size_t length : {std::size_t {3}, std::size_t {15}, std::size_t {1000}}) {
        std::string secret(length, 'p');
        secret.resize(length / 2); // the rest stays in the spare capacity
        const char* buffer = secret.data();
        const std::size_t capacity = secret.capacity();
        eraseSecret(secret);
        EXPECT_TRUE(secret.empty());
        ASSERT_EQ(secret.data(), buffer) << "erasing keeps the buffer, so it can be looked at";
        for (std::size_t index = 0; index < capacity; ++index) {
            ASSERT_EQ(buffer[index], '\0') << length << " at " << index;
        }
    }
}

} // namespace
} // namespace lumidex::platform
