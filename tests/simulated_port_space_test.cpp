// The simulated port space file: its exact layout as the library creates it,
// and that accesses from many threads and from two processes sharing one
// file are all recorded, none lost and none torn.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "sim_fixture.h"
#include "versioned_symbols.h"

#ifndef SIM_HAMMER_PATH
#error "SIM_HAMMER_PATH must name the helper program"
#endif

namespace {

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
           uint32_t{b[at + 3]} << 24;
}

uint64_t le64(const std::vector<uint8_t>& b, size_t at) {
    return le32(b, at) | uint64_t{le32(b, at + 4)} << 32;
}

class SimulatedPortSpace : public SimulatedCard {};

TEST_F(SimulatedPortSpace, FileHasTheFixedLayout) {
    const uint64_t before = card_.access_count();
    K406_DaHex(0x1234, 1, 0x0ABC);           // W 0x1236=0x0A, W 0x1237=0xBC
    card_.set_input(0x4321, 0x5A);
    legacy_K408_DI(0x4311);                   // R 0x4321, R 0x4322

    std::ifstream in(std::getenv("PORTIO_SIM"), std::ios::binary);
    const std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(f.size(), 131136u + 4u * 65536u);
    EXPECT_EQ(std::memcmp(f.data(), "PORTSIM1", 8), 0);
    EXPECT_EQ(le32(f, 8), 1u);
    EXPECT_EQ(le32(f, 12), 65536u);
    EXPECT_EQ(le64(f, 16), before + 4);
    for (size_t i = 24; i < 64; ++i) EXPECT_EQ(f[i], 0) << "reserved byte " << i;
    EXPECT_EQ(f[64 + 0x1236], 0x0A);
    EXPECT_EQ(f[64 + 0x1237], 0xBC);
    EXPECT_EQ(f[65600 + 0x4321], 0x5A);
    const auto entry = [&](uint64_t n) { return le32(f, 131136 + 4 * static_cast<size_t>(n % 65536)); };
    EXPECT_EQ(entry(before + 0), 0x570A1236u);  // 'W' 0x0A port 0x1236
    EXPECT_EQ(entry(before + 1), 0x57BC1237u);
    EXPECT_EQ(entry(before + 2), 0x525A4321u);  // 'R' 0x5A port 0x4321
    EXPECT_EQ(entry(before + 3), 0x52004322u);
}

// The count is 64 bits wide; 32-bit x86 adds to its low half alone and
// carries into the high half, and a call's two accesses may straddle the
// carry. Past 2^32 every access must still be counted and land in its slot.
TEST_F(SimulatedPortSpace, TheCountCarriesPast32Bits) {
    const uint64_t start = (uint64_t{1} << 32) - 3;
    for (const uint64_t from : {start, start + (uint64_t{1} << 32)}) {  // the carry into bit 32, then 33
        __atomic_store_n(card_.mapping().count, from, __ATOMIC_RELAXED);
        K408_DaHex(0x2C0, 1, 0x0123);  // accesses from, from + 1
        K406_DO(0x2C0, 0xA55A);        // from + 2, from + 3: the low half wraps between them
        card_.set_input(0x2CE, 0x81);
        card_.set_input(0x2CF, 0x7E);
        EXPECT_EQ(K406_DI(0x2C0), 0x817E);  // from + 4, from + 5
        EXPECT_EQ(card_.access_count(), from + 6);
        std::vector<Access> got;
        for (const auto& e : card_.accesses_since(from)) got.push_back({e.kind, e.port, e.value});
        EXPECT_EQ(got, (std::vector<Access>{W(0x2C2, 0x01), W(0x2C3, 0x23), W(0x2CD, 0x5A), W(0x2CC, 0xA5),
                                            R(0x2CE, 0x81), R(0x2CF, 0x7E)}))
            << "from " << from;
    }
}

// One writer's accesses: K408_DaHex(base, 0, 0x0A00 | id) and K408_DI(base),
// whose input registers hold id and ~id. Any torn or lost entry shows up as
// an unexpected (kind, port, value) or a wrong count.
struct Workload {
    uint16_t base;
    uint8_t id;
};

std::map<uint32_t, int> expected_entries(const std::vector<Workload>& loads, int calls) {
    std::map<uint32_t, int> counts;
    for (const auto& w : loads) {
        const auto b = w.base;
        counts[portsim::pack_entry(b, 0x0A, 'W')] += calls;
        counts[portsim::pack_entry(static_cast<uint16_t>(b + 1), w.id, 'W')] += calls;
        counts[portsim::pack_entry(static_cast<uint16_t>(b + 0x11), w.id, 'R')] += calls;
        counts[portsim::pack_entry(static_cast<uint16_t>(b + 0x10), static_cast<uint8_t>(~w.id),
                                   'R')] += calls;
    }
    return counts;
}

std::map<uint32_t, int> recorded_entries(const portsim::SimCard& card, uint64_t since) {
    std::map<uint32_t, int> counts;
    for (const auto& e : card.accesses_since(since)) ++counts[portsim::pack_entry(e.port, e.value, e.kind)];
    return counts;
}

void prepare_inputs(portsim::SimCard& card, const std::vector<Workload>& loads) {
    for (const auto& w : loads) {
        card.set_input(static_cast<uint16_t>(w.base + 0x11), w.id);
        card.set_input(static_cast<uint16_t>(w.base + 0x10), static_cast<uint8_t>(~w.id));
    }
}

void run_workload(Workload w, int calls) {
    for (int i = 0; i < calls; ++i) {
        K408_DaHex(w.base, 0, static_cast<uint16_t>(0x0A00 | w.id));
        dual_K408_DI(w.base);
    }
}

constexpr int kCalls = 4000;  // 4 accesses each; all runs fit in the trace

TEST_F(SimulatedPortSpace, ThreadsHammeringOneFileLoseAndTearNothing) {
    std::vector<Workload> loads;
    for (uint8_t id = 1; id <= 4; ++id) loads.push_back({static_cast<uint16_t>(0x1000 * id), id});
    prepare_inputs(card_, loads);
    const uint64_t before = card_.access_count();
    std::vector<std::thread> threads;
    for (const auto& w : loads) threads.emplace_back(run_workload, w, kCalls);
    for (auto& t : threads) t.join();
    EXPECT_EQ(card_.access_count() - before, 4u * kCalls * loads.size());
    EXPECT_EQ(recorded_entries(card_, before), expected_entries(loads, kCalls));
}

TEST_F(SimulatedPortSpace, TwoProcessesShareOneFile) {
    const std::vector<Workload> loads = {{0x2000, 0x21}, {0x3000, 0x32}, {0x5000, 0x53},
                                         {0x6000, 0x64}};
    prepare_inputs(card_, loads);
    const uint64_t before = card_.access_count();
    // Each child runs two of the workloads, on two threads.
    std::vector<pid_t> children;
    for (size_t i = 0; i < loads.size(); i += 2) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const std::string calls = std::to_string(kCalls);
            const std::string a = std::to_string(loads[i].base) + ":" + std::to_string(loads[i].id);
            const std::string b =
                std::to_string(loads[i + 1].base) + ":" + std::to_string(loads[i + 1].id);
            execl(SIM_HAMMER_PATH, SIM_HAMMER_PATH, calls.c_str(), a.c_str(), b.c_str(), nullptr);
            _exit(127);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }
    EXPECT_EQ(card_.access_count() - before, 4u * kCalls * loads.size());
    EXPECT_EQ(recorded_entries(card_, before), expected_entries(loads, kCalls));
}

}  // namespace
