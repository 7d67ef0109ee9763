#include "trace_listing.h"

#include <cstdio>

namespace k40x {

void print_new_accesses(const portsim::SimCard& sim, TraceCursor& cursor, uint64_t end,
                        std::optional<uint64_t> count, std::ostream& out, std::ostream& notes) {
    // Entries from before the current count's last lap are overwritten.
    const uint64_t now = sim.access_count();
    if (now > sim.capacity() && cursor.next < now - sim.capacity()) {
        const uint64_t oldest = now - sim.capacity();
        out << std::flush;
        notes << "(" << oldest - cursor.next << " earlier accesses are no longer in the trace)\n" << std::flush;
        cursor.next = oldest;
    }
    for (; cursor.next < end && (!count || cursor.printed < *count); ++cursor.next) {
        const portsim::TraceEntry e = portsim::load_entry(sim.mapping(), cursor.next);
        // A writer numbers its access before it stores the entry; on the
        // trace's first lap an entry not stored yet is still zero. Stop
        // there and list it once it is stored.
        if (e.kind != 'W' && e.kind != 'R') break;
        char line[64];
        if (e.kind == 'W')
            std::snprintf(line, sizeof line, "#%llu write 0x%04X <- 0x%02X\n",
                          static_cast<unsigned long long>(cursor.next), unsigned{e.port},
                          unsigned{e.value});
        else
            std::snprintf(line, sizeof line, "#%llu read  0x%04X -> 0x%02X\n",
                          static_cast<unsigned long long>(cursor.next), unsigned{e.port},
                          unsigned{e.value});
        out << line;
        ++cursor.printed;
    }
    out << std::flush;
}

}  // namespace k40x
