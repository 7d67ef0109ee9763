/*
 * Each notify call sends one fixed systemd state string; alive_interval_ms turns the watchdog
 * timeout into a keep-alive period.
 */
#include "service_manager.h"

#include <cstdint>
#include <systemd/sd-daemon.h>

namespace modbus_node {

void notify_ready() { sd_notify(0, "READY=1"); }

void notify_stopping() { sd_notify(0, "STOPPING=1"); }

void notify_alive() { sd_notify(0, "WATCHDOG=1"); }

int alive_interval_ms() {
    uint64_t microseconds = 0;
    if (sd_watchdog_enabled(0, &microseconds) <= 0 || microseconds == 0) return -1;
    const uint64_t half_ms = microseconds / 2000;
    // Clamped to 1..60000 ms: a 30 s timeout is 30000000 µs, giving 15000.
    return half_ms == 0 ? 1 : half_ms > 60000 ? 60000 : static_cast<int>(half_ms);
}

}  // namespace modbus_node
