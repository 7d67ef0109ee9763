// Many threads of this process and of a second one drive one simulated
// card through every hardware entry point of both libraries at once. Each
// worker has a block of ports of its own, so every trace entry must be one
// its worker makes, whole; and the access count must equal the accesses made.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "entry_points.h"
#include "simcard.h"

#ifndef STRESS_WORKER_PATH
#error "STRESS_WORKER_PATH must name the helper program"
#endif

extern char** environ;

namespace {

constexpr unsigned kLocalWorkers = 8;   // ids 1..8 in this process
constexpr unsigned kRemoteWorkers = 4;  // ids 101..104 in the second process
constexpr unsigned kRounds = 20000;

pid_t start_second_process() {
    std::vector<std::string> args = {STRESS_WORKER_PATH, std::to_string(kRounds)};
    for (unsigned i = 0; i < kRemoteWorkers; ++i) args.push_back(std::to_string(101 + i));
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

bool is_worker(unsigned id) {
    return (id >= 1 && id <= kLocalWorkers) || (id >= 101 && id < 101 + kRemoteWorkers);
}

TEST(Concurrency, ThreadsAndTwoProcessesLoseAndTearNoAccess) {
    ASSERT_EQ(K406_DriverInit(), ErrNone);
    portsim::SimCard card(std::getenv("PORTIO_SIM"), portsim::Create::No);
    ASSERT_TRUE(card.is_open());
    for (unsigned id = 1; id < 256; ++id)
        if (is_worker(id))
            for (unsigned offset = 0x0E; offset <= 0x11; ++offset)
                card.set_input(static_cast<uint16_t>(workload::base_of(id) + offset),
                               static_cast<uint8_t>(~id));
    const uint64_t start = card.access_count();

    const pid_t second = start_second_process();
    ASSERT_GT(second, 0);
    std::vector<std::thread> threads;
    for (unsigned id = 1; id <= kLocalWorkers; ++id)
        threads.emplace_back([id] {
            for (unsigned n = 0; n < kRounds; ++n) workload::round(id);
        });
    for (auto& t : threads) t.join();
    int status = 0;
    waitpid(second, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const uint64_t made = uint64_t{kLocalWorkers + kRemoteWorkers} * kRounds *
                          workload::kAccessesPerRound;
    EXPECT_EQ(card.access_count() - start, made);

    // The trace keeps the last `capacity` accesses; each must be whole.
    uint64_t bad = 0;
    for (const portsim::TraceEntry& e : card.accesses_since(start)) {
        const unsigned id = e.port >> 8, offset = e.port & 0xFF;
        uint8_t value = 0;
        const bool valid = is_worker(id) && workload::expected_value(id, e.kind, offset, &value) &&
                           e.value == value;
        if (!valid && bad++ < 5)
            ADD_FAILURE() << "torn or foreign entry: " << e.kind << " port 0x" << std::hex
                          << e.port << " value 0x" << int{e.value};
    }
    EXPECT_EQ(bad, 0u);
    // And the written plane holds each worker's bytes.
    for (unsigned id = 1; id < 256; ++id) {
        if (!is_worker(id)) continue;
        for (unsigned offset = 0; offset <= 0x11; ++offset) {
            uint8_t value = 0;
            if (!workload::expected_value(id, 'W', offset, &value)) continue;
            EXPECT_EQ(card.written(static_cast<uint16_t>(workload::base_of(id) + offset)), value)
                << "worker " << id << " offset " << offset;
        }
    }
}

}  // namespace
