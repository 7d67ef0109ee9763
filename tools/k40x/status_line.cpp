#include "status_line.h"

#include <cstdio>

namespace k40x {

std::string status_text(const timing::Progress& p, std::string_view volts, std::optional<double> seconds_left) {
    char left[48] = "until stopped";
    if (seconds_left) std::snprintf(left, sizeof left, "%.1f s left", *seconds_left);
    char text[200];
    std::snprintf(text, sizeof text, "%.*s V | %.1f s done, %s | %llu updates, %llu missed | p99 %.0f us",
                  static_cast<int>(volts.size()), volts.data(), static_cast<double>(p.elapsed_ns) / 1e9, left,
                  static_cast<unsigned long long>(p.updates), static_cast<unsigned long long>(p.missed_deadlines),
                  static_cast<double>(p.p99_ns) / 1e3);
    return std::string(kStatusErase.substr(0, 1)) + text + "\x1b[K";
}

}  // namespace k40x
