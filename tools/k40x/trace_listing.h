// Listing the access trace of a simulated port space, readable, from a
// cursor that advances as new accesses arrive.
#ifndef TOOLS_K40X_TRACE_LISTING_H
#define TOOLS_K40X_TRACE_LISTING_H

#include <cstdint>
#include <optional>
#include <ostream>

#include "simcard.h"

namespace k40x {

struct TraceCursor {
    uint64_t next = 0;     // access number to print next
    uint64_t printed = 0;  // accesses printed so far
};

// Prints the accesses from cursor.next up to (not including) access number
// `end`, but no more than `count` in all, as "#41 write 0x02C6 <- 0x0B"
// lines; a note on `notes` says how many were overwritten before they could
// be shown. Stops early at an entry that is not stored yet.
void print_new_accesses(const portsim::SimCard& sim, TraceCursor& cursor, uint64_t end,
                        std::optional<uint64_t> count, std::ostream& out, std::ostream& notes);

}  // namespace k40x

#endif
