// k40x trace: reads the simulated port space file itself, without the
// library, so it can watch a file another process is driving.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "actions.h"
#include "help.h"
#include "trace_listing.h"

namespace k40x {

int run_trace(const Command&, const TraceSettings& t, std::ostream& out, std::ostream& err) {
    // Without FILE, the card the other programs of this shell use.
    const char* named = std::getenv("PORTIO_SIM");
    const std::string file = !t.file.empty() ? t.file : named ? named : "";
    if (file.empty()) {
        err << "k40x: trace: missing FILE (or set PORTIO_SIM to the simulated port space)\n";
        return kExitUsage;
    }
    const portsim::SimCard sim(file, portsim::Create::No);
    if (!sim.is_open()) {
        err << "k40x: trace: " << file << ": " << portsim::describe(sim.status()) << '\n';
        return kExitFailure;
    }
    // --last N: the newest N; --follow alone: only what comes from now on.
    TraceCursor cursor;
    const uint64_t now = sim.access_count();
    if (t.last)
        cursor.next = now - std::min(now, *t.last);
    else if (t.follow)
        cursor.next = now;
    print_new_accesses(sim, cursor, now, t.count, out, err);
    while (t.follow && (!t.count || cursor.printed < *t.count)) {
        // A writer takes its access number before it stores the entry, so
        // list only accesses numbered before the pause: they are stored.
        const uint64_t settled = sim.access_count();
        std::this_thread::sleep_for(std::chrono::milliseconds(t.interval_ms));
        print_new_accesses(sim, cursor, settled, t.count, out, err);
    }
    return kExitOk;
}

}  // namespace k40x
