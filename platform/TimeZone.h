// The system time zone as the backup summaries need it.
#pragma once

namespace lumidex::platform {

// The standard bias of the system time zone in minutes, such that UTC = local time + bias
// (a zone east of Greenwich has a negative bias). Daylight saving is not part of it.
long standardTimeZoneBiasMinutes();

} // namespace lumidex::platform
