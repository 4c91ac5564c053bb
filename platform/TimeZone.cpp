// Time-zone bias from the C library's tzset() and its `timezone` variable (seconds west of UTC).
#include "platform/TimeZone.h"

#include <ctime>

namespace lumidex::platform {

long standardTimeZoneBiasMinutes()
{
    ::tzset();
    return ::timezone / 60;
}

} // namespace lumidex::platform
