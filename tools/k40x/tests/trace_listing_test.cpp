/*
 * Tests print_new_accesses over a trace file filled through portsim::record. Each listing starts
 * where the TraceCursor stopped, prints up to an end and an optional count, and advances the
 * cursor so that later calls show only newer accesses. The fixture sends both the listing and its
 * notices to one stream, so both appear in the returned text.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "sim_env.h"
#include "trace_listing.h"

namespace k40x {
namespace {

// Records accesses straight into a fresh file, as the port layer does.
struct TraceFile : testing::Test {
    portsim::SimCard sim{testenv::fresh_path("trace")};
    void access(uint16_t port, uint8_t value, char kind) {
        portsim::record(sim.mapping(), port, value, kind);
    }
    // Lists up to every access recorded so far, with notices and entries in the same string.
    std::string list(TraceCursor& cursor, std::optional<uint64_t> count = std::nullopt) {
        std::ostringstream out;
        print_new_accesses(sim, cursor, sim.access_count(), count, out, out);
        return out.str();
    }
};

TEST_F(TraceFile, ListsWritesAndReadsThenOnlyNewOnes) {
    access(0x2C6, 0x0B, 'W');
    access(0x2D1, 0xFF, 'R');
    TraceCursor cursor;
    // A read prints "read " with a trailing space so its address lines up with the address of a
    // write.
    EXPECT_EQ(list(cursor), "#0 write 0x02C6 <- 0x0B\n#1 read  0x02D1 -> 0xFF\n");
    EXPECT_EQ(list(cursor), "");
    access(0xFFFF, 0x00, 'W');
    EXPECT_EQ(list(cursor), "#2 write 0xFFFF <- 0x00\n");
}

TEST_F(TraceFile, StopsAtTheCountAndResumes) {
    for (uint8_t v = 0; v < 5; ++v) access(0x300, v, 'W');
    TraceCursor cursor;
    EXPECT_EQ(list(cursor, 2), "#0 write 0x0300 <- 0x00\n#1 write 0x0300 <- 0x01\n");
    // The count caps the cursor's total, not this one call: with 2 already printed, a count of 3
    // adds only #2.
    EXPECT_EQ(list(cursor, 3), "#2 write 0x0300 <- 0x02\n");
}

TEST_F(TraceFile, ListsOnlyUpToTheGivenEnd) {
    access(0x300, 1, 'W');
    access(0x301, 2, 'W');
    TraceCursor cursor;
    std::ostringstream out;
    print_new_accesses(sim, cursor, 1, std::nullopt, out, out);
    EXPECT_EQ(out.str(), "#0 write 0x0300 <- 0x01\n");
    EXPECT_EQ(list(cursor), "#1 write 0x0301 <- 0x02\n");
}

// A writer that has numbered its access but not stored it yet: the listing
// waits for the entry instead of printing a zero one.
TEST_F(TraceFile, WaitsForAnEntryNumberedButNotStored) {
    access(0x300, 1, 'W');
    portsim::reserve_access(sim.mapping());
    TraceCursor cursor;
    EXPECT_EQ(list(cursor), "#0 write 0x0300 <- 0x01\n");
    // The cursor stops before the reserved slot that holds nothing yet, so the next listing tries
    // that slot again.
    EXPECT_EQ(cursor.next, 1u);
    __atomic_store_n(&sim.mapping().trace[1], portsim::pack_entry(0x301, 2, 'R'), __ATOMIC_RELEASE);
    EXPECT_EQ(list(cursor), "#1 read  0x0301 -> 0x02\n");
}

TEST_F(TraceFile, SaysHowManyAccessesWereOverwritten) {
    const uint64_t total = sim.capacity() + 3;
    for (uint64_t n = 0; n < total; ++n) access(static_cast<uint16_t>(n), 1, 'W');
    TraceCursor cursor;
    std::istringstream lines(list(cursor));
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(first, "(3 earlier accesses are no longer in the trace)");
    EXPECT_EQ(second, "#3 write 0x0003 <- 0x01");
    // The notice line is not counted as printed: of capacity+3 accesses, only the last capacity
    // entries are listed, from #3 onward.
    EXPECT_EQ(cursor.printed, sim.capacity());
}

}  // namespace
}  // namespace k40x
