// The status line ramp and play keep up to date on a terminal: the volts
// now, time done and left, updates and missed deadlines so far, and the p99
// lateness so far. Only on standard error, only when it is a terminal, and
// at most four times a second, from the schedule's own clock reading.
#ifndef TOOLS_K40X_STATUS_LINE_H
#define TOOLS_K40X_STATUS_LINE_H

#include <optional>
#include <string>
#include <string_view>

#include "schedule.h"

namespace k40x {

// "\r2.500 V | 3.2 s done, 6.8 s left | 321 updates, 0 missed | p99 52 us"
// and an erase to the end of the line; "until stopped" when the run has no
// end.
std::string status_text(const timing::Progress& progress, std::string_view volts,
                        std::optional<double> seconds_left);

// Erases the status line, before the report takes its place.
inline constexpr std::string_view kStatusErase = "\r\x1b[K";

}  // namespace k40x

#endif
