// k40x trace: reads the simulated port space file itself, without the
// library, so it can watch a file another process is driving.
#include <chrono>
#include <thread>

#include "actions.h"
#include "help.h"
#include "trace_listing.h"

namespace k40x {

int run_trace(const Command& c, std::ostream& out, std::ostream& err) {
    const portsim::SimCard sim(c.file, portsim::Create::No);
    if (!sim.is_open()) {
        err << "k40x: trace: " << c.file << ": " << portsim::describe(sim.status()) << '\n';
        return kExitFailure;
    }
    TraceCursor cursor;
    print_new_accesses(sim, cursor, sim.access_count(), c.count, out);
    while (c.follow && (!c.count || cursor.printed < *c.count)) {
        // A writer takes its access number before it stores the entry, so
        // list only accesses numbered before the pause: they are stored.
        const uint64_t settled = sim.access_count();
        std::this_thread::sleep_for(std::chrono::milliseconds(c.interval_ms));
        print_new_accesses(sim, cursor, settled, c.count, out);
    }
    return kExitOk;
}

}  // namespace k40x
