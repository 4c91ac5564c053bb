#include "platform/SecretMemory.h"

#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace lumidex::platform {

bool disableCoreDumps()
{
    // Both: with fs.suid_dumpable set to 2 a process that is not dumpable still leaves a core
    // file (readable by root), and a core handler may ignore the size limit.
    const rlimit none {0, 0};
    const bool limited = ::setrlimit(RLIMIT_CORE, &none) == 0;
    const bool undumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return limited && undumpable;
}

void eraseSecret(std::string& secret)
{
    // Growing to the capacity reallocates nothing and makes the spare bytes the string's own.
    secret.resize(secret.capacity());
    ::explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

} // namespace lumidex::platform
