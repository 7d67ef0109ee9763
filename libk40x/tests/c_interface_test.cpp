// The C interface's own promises, beyond the C++ code it calls (which has
// its own tests, and Python's tests run through this interface): status
// codes with a message per thread, strings cut to a caller's buffer, and a
// run that catches SIGINT only while it lasts.
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "k40x/k40x.h"

namespace {

// Writes text to a temporary file whose name includes the process id, so concurrent test processes
// do not collide. The caller removes the file.
std::string scratch(const std::string& name, const std::string& text) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("k40x-c-" + std::to_string(getpid()) + "-" + name);
    std::ofstream(path) << text;
    return path.string();
}

TEST(CInterface, ACardsFileFaultIsAStatusWithThisThreadsMessageAndLine) {
    const std::string path = scratch("bad.toml", "[rig]\nfamily = \"K408\"\nbase = 0x2C0\nrange = \"0..6\"\n");
    k40x_cards* cards = nullptr;
    ASSERT_EQ(k40x_cards_read_file(path.c_str(), &cards), K40X_ERR_CARDS_FILE);
    EXPECT_EQ(cards, nullptr);
    EXPECT_EQ(std::string(k40x_last_error()).rfind(path + ":4: rig.range: ", 0), 0u) << k40x_last_error();
    EXPECT_EQ(k40x_last_error_line(), 4u);
    // Another thread's failure leaves this thread's message alone.
    std::thread([] {
        k40x_cards* none = nullptr;
        // A file that cannot be read has no line, so this thread's line becomes 0.
        EXPECT_EQ(k40x_cards_read_file("/nonexistent/cards.toml", &none), K40X_ERR_CARDS_FILE);
        EXPECT_EQ(k40x_last_error_line(), 0u);
    }).join();
    // Still 4 here, which shows the line is kept per thread.
    EXPECT_EQ(k40x_last_error_line(), 4u);
    std::filesystem::remove(path);
}

// The simulated card has no driver to trip it: every fail-safe call says
// so with its own code before anything else, and a bad heartbeat before that.
TEST(CInterface, FailSafeOnTheSimulatedCardIsRefusedWithItsOwnCode) {
    // Two cards: rig has a safe value on channel 2 only, and plain has none.
    const std::string path = scratch("safe.toml",
                                     "[rig]\nfamily = \"K406\"\nbase = 0x300\nrange = \"0..5\"\n"
                                     "[rig.channel.2]\nsafe = 5.0\n[plain]\nfamily = \"K408\"\nbase = 0x2C0\n");
    k40x_cards* cards = nullptr;
    ASSERT_EQ(k40x_cards_read_file(path.c_str(), &cards), K40X_OK) << k40x_last_error();
    k40x_safe_state state{};
    ASSERT_EQ(k40x_cards_safe_state(cards, 0, &state), K40X_OK);
    // A safe value of 5.0 on the 0..5 range gives the top code 0xFFF. Channels and outputs without
    // a safe value read K40X_SAFE_KEEP.
    EXPECT_EQ(state.codes[2], 0xFFFu);
    EXPECT_EQ(state.codes[0], K40X_SAFE_KEEP);
    EXPECT_EQ(state.outputs, K40X_SAFE_KEEP);
    EXPECT_EQ(k40x_cards_safe_state(cards, 1, &state), K40X_ERR_NO_SAFE_STATE);
    EXPECT_EQ(std::string(k40x_last_error()).rfind("plain has no safe state: ", 0), 0u) << k40x_last_error();
    // Index 2 is past the file's two cards.
    EXPECT_EQ(k40x_cards_safe_state(cards, 2, &state), K40X_ERR_ARGUMENT);
    k40x_cards_free(cards);
    std::filesystem::remove(path);

    // The path need not exist; setting PORTIO_SIM is enough to make the calls take the simulated
    // card's path.
    ASSERT_EQ(setenv("PORTIO_SIM", "/nonexistent.portsim", 1), 0);
    int fd = -1;
    EXPECT_EQ(k40x_fail_safe_supported(0x300), 0);
    EXPECT_EQ(k40x_fail_safe_arm(0x300, &state, 5, &fd), K40X_ERR_ARGUMENT);  // below 10 ms
    EXPECT_EQ(k40x_fail_safe_arm(0x300, &state, 60001, &fd), K40X_ERR_ARGUMENT);
    // 0 passes the argument check, so it reaches the refusal. 60001 above was just past the top
    // end.
    EXPECT_EQ(k40x_fail_safe_arm(0x300, &state, 0, &fd), K40X_ERR_NO_FAIL_SAFE);
    // A refused arm leaves the descriptor untouched.
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(k40x_fail_safe_clear(0x300), K40X_ERR_NO_FAIL_SAFE);
    k40x_fail_safe status{};
    EXPECT_EQ(k40x_fail_safe_state(0x300, &status), K40X_ERR_NO_FAIL_SAFE);
    EXPECT_EQ(std::string(k40x_last_error()), "the card at 0x300 has no fail-safe here: only the kernel driver "
                                              "has one, and this process does not drive the card through it");
    unsetenv("PORTIO_SIM");
}

TEST(CInterface, APortSpaceIsRefusedByKind) {
    // 200000 bytes is enough that the file is not refused as too small but for lacking the magic.
    // Create does not overwrite an existing file.
    const std::string foreign = scratch("foreign", std::string(200000, 'x'));
    k40x_portspace* space = nullptr;
    EXPECT_EQ(k40x_portspace_open(foreign.c_str(), 1, &space), K40X_ERR_PORT_SPACE);
    EXPECT_EQ(std::string(k40x_last_error()), foreign + ": not a simulated port space (no PORTSIM1 magic)");
    errno = 0;
    // A missing directory is a system error, and the errno from the failed open reaches the
    // caller.
    EXPECT_EQ(k40x_portspace_open("/nonexistent/card.portsim", 0, &space), K40X_ERR_SYSTEM);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(space, nullptr);
    std::filesystem::remove(foreign);
}

TEST(CInterface, TheReportTextIsCutToTheBufferAndSaysItsFullLength) {
    const k40x_timing_report report = {11, 2, 100.0, 1, 1, {3.1, 52.0, 80.4, 95.2}};
    const std::string whole =
        "11 updates at 100 Hz (real time), 2 missed deadlines, lateness min 3.1 us, "
        "median 52.0 us, p99 80.4 us, max 95.2 us, stopped by Ctrl-C";
    char small[8];
    EXPECT_EQ(k40x_timing_report_text(&report, small, sizeof small), whole.size());
    // An 8-byte buffer holds 7 characters and the NUL. A null buffer still gets the full length.
    EXPECT_STREQ(small, "11 upda");
    EXPECT_EQ(k40x_timing_report_text(&report, nullptr, 0), whole.size());
}

// The driver's histogram bins (< 10 us, < 100 us, < 1 ms, < 10 ms, more)
// give each lateness figure as the upper bound of the bin that holds it.
TEST(CInterface, AKernelTimedReportComesFromTheDriversCounters) {
    const struct {
        k40x_stream_counters counters;
        double min, median, p99, max;
    } cases[] = {
        {{0, 0, 0, {0, 0, 0, 0, 0}}, 0, 0, 0, 0},
        {{4, 0, 0, {4, 0, 0, 0, 0}}, 10, 10, 10, 10},
        {{100, 1, 2, {1, 49, 49, 1, 0}}, 10, 100, 1000, 10000},
        {{200, 0, 0, {0, 0, 197, 2, 1}}, 1000, 1000, 10000, 10000},  // rank 198 of 200 is in the 4th bin
    };
    for (const auto& c : cases) {
        k40x_timing_report report{};
        k40x_timing_report_of_stream(&c.counters, 1000, 0, &report);
        EXPECT_EQ(report.updates, c.counters.scans);
        // Underruns and late scans both count as missed: 1 + 2 gives the 3 in the text below.
        EXPECT_EQ(report.missed_deadlines, c.counters.underruns + c.counters.late);
        EXPECT_EQ(report.realtime, 0);
        EXPECT_EQ(std::vector<double>(report.lateness_us, report.lateness_us + 4),
                  (std::vector<double>{c.min, c.median, c.p99, c.max}))
            << c.counters.scans << " scans";
    }
    char text[256];
    k40x_stream_report_text(&cases[2].counters, 1000, 1, text, sizeof text);
    EXPECT_STREQ(text, "100 updates at 1000 Hz (kernel-timed), 3 missed deadlines (1 underruns, 2 late), "
                       "lateness at most min 10.0 us, median 100.0 us, p99 1000.0 us, max 10000.0 us, "
                       "stopped by Ctrl-C");
    // A scan in the open last bin was 10 ms late or more, not at most 10 ms.
    k40x_stream_report_text(&cases[3].counters, 1000, 0, text, sizeof text);
    EXPECT_STREQ(text, "200 updates at 1000 Hz (kernel-timed), 0 missed deadlines (0 underruns, 0 late), "
                       "lateness at most min 1000.0 us, median 1000.0 us, p99 10000.0 us, "
                       "max 10000.0 us or more");
}

// Never called, because every run in this test is refused before scanning.
int no_scan(void*, uint64_t, uint16_t*) { return 0; }

TEST(CInterface, AStreamIsRefusedWhereTheDriverDoesNotServeTheCard) {
    setenv("PORTIO_SIM", "/nonexistent/card.portsim", 1);
    EXPECT_EQ(k40x_kernel_timing_supported(0x2C0), 0);
    EXPECT_EQ(std::string(k40x_last_error()), "the simulated card (PORTIO_SIM) has no kernel timing");
    const unsigned channels[] = {1, 2};
    const unsigned repeated[] = {1, 1};
    const k40x_stream_steps steps = {nullptr, no_scan};
    k40x_stream_counters counters{};
    int stopped = 0;
    EXPECT_EQ(k40x_stream_run(0x2C0, channels, 2, 1000, 4, &steps, nullptr, &counters, &stopped),
              K40X_ERR_NO_KERNEL_TIMING);
    // The repeated channel gives K40X_ERR_ARGUMENT, not the kernel-timing refusal, so arguments
    // are checked first.
    EXPECT_EQ(k40x_stream_run(0x2C0, repeated, 2, 1000, 4, &steps, nullptr, &counters, &stopped), K40X_ERR_ARGUMENT);
    EXPECT_EQ(k40x_stream_run(0x2C0, channels, 0, 1000, 4, &steps, nullptr, &counters, &stopped), K40X_ERR_ARGUMENT);
    EXPECT_EQ(k40x_stream_run(0x2C0, channels, 2, 20001, 4, &steps, nullptr, &counters, &stopped), K40X_ERR_ARGUMENT);
    unsetenv("PORTIO_SIM");
}

// Records how many updates have run and raises SIGINT during the first one.
void raise_sigint(void* context, uint64_t n) {
    *static_cast<uint64_t*>(context) = n + 1;
    std::raise(SIGINT);
}

volatile std::sig_atomic_t before_run_handler_calls = 0;
// The handler that is in place before the run; it must not fire during the run and must be back
// afterwards.
void count_sigint(int) { before_run_handler_calls = before_run_handler_calls + 1; }

TEST(CInterface, ARunCatchesSigintWhileItLastsAndPutsTheHandlerBack) {
    std::signal(SIGINT, count_sigint);
    uint64_t made = 0;
    // The fields are context, no prepare, and update. Five updates one second apart would be due,
    // but the SIGINT sets the run's flag during the first.
    k40x_steps steps = {&made, nullptr, raise_sigint};
    k40x_run_result run{};
    ASSERT_EQ(k40x_run_at_deadlines(1'000'000, 5, &steps, nullptr, 0, nullptr, K40X_RUN_CATCH_SIGINT, &run),
              K40X_OK);
    EXPECT_EQ(made, 1u);  // the update in progress finished, no other began
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.lateness.count, 1u);
    EXPECT_EQ(before_run_handler_calls, 0);
    // The earlier handler is back now that the run has returned.
    std::raise(SIGINT);
    EXPECT_EQ(before_run_handler_calls, 1);
    std::signal(SIGINT, SIG_DFL);
}

TEST(CInterface, ARunRefusesWhatItCannotRun) {
    k40x_steps steps = {nullptr, nullptr, nullptr};
    k40x_run_result run{};
    // A run without an update is refused. The next two calls refuse a zero period and a spin below
    // -1.
    EXPECT_EQ(k40x_run_at_deadlines(1000, 1, &steps, nullptr, -1, nullptr, 0, &run), K40X_ERR_ARGUMENT);
    steps.update = [](void*, uint64_t) {};
    EXPECT_EQ(k40x_run_at_deadlines(0, 1, &steps, nullptr, -1, nullptr, 0, &run), K40X_ERR_ARGUMENT);
    EXPECT_EQ(k40x_run_at_deadlines(1000, 1, &steps, nullptr, -2, nullptr, 0, &run), K40X_ERR_ARGUMENT);
    // Each refusal leaves a message.
    EXPECT_NE(std::string(k40x_last_error()), "");
}

// A poll through a C reader: the changes of one read come in line order
// with one time, the word follows them, and a quiet card times out.
TEST(CInterface, AnInputWatchPollsThroughTheCallersReader) {
    struct Script {
        // The reader returns 0, then 0, then 0x8001 from then on. The change from 0 to 0x8001 sets
        // bits 0 and 15, which are the two rising lines below.
        uint16_t words[3] = {0x0000, 0x0000, 0x8001};
        unsigned reads = 0;
    } script;
    const k40x_input_poller poller = {&script,
                                      [](void* context) {
                                          auto* s = static_cast<Script*>(context);
                                          return s->words[s->reads < 2 ? s->reads++ : 2];
                                      },
                                      1'000'000};
    k40x_inputs* watch = nullptr;
    // Mask 0xFFFF watches all 16 lines, polling once per millisecond.
    ASSERT_EQ(k40x_inputs_open(0x2C0, 0xFFFF, &poller, K40X_INPUTS_POLL_ONLY, &watch), K40X_OK);
    EXPECT_EQ(k40x_inputs_source(watch), K40X_INPUTS_POLL);
    // A polled watch has no chip name.
    EXPECT_STREQ(k40x_inputs_chip(watch), "");
    k40x_input_event first{}, second{};
    ASSERT_EQ(k40x_inputs_next(watch, -1, &first), 1);
    ASSERT_EQ(k40x_inputs_next(watch, 0, &second), 1);
    EXPECT_EQ(first.line, 0u);
    EXPECT_EQ(second.line, 15u);
    EXPECT_TRUE(first.rising && second.rising);
    EXPECT_EQ(first.time_ns, second.time_ns);
    EXPECT_EQ(first.source, K40X_INPUTS_POLL);
    EXPECT_EQ(k40x_inputs_word(watch), 0x8001);
    // The word stays 0x8001, so a 3 ms wait sees no change and returns 0.
    EXPECT_EQ(k40x_inputs_next(watch, 3'000'000, &first), 0);
    k40x_inputs_close(watch);
}

TEST(CInterface, AnInputWatchRefusesWhatItCannotWatch) {
    const k40x_input_poller no_read = {nullptr, nullptr, 1'000'000};
    // 999999 ns is just under the 1 ms low end.
    k40x_input_poller poller = {nullptr, [](void*) -> uint16_t { return 0; }, 999'999};
    k40x_inputs* watch = nullptr;
    EXPECT_EQ(k40x_inputs_open(0x2C0, 0xFFFF, &no_read, 0, &watch), K40X_ERR_ARGUMENT);
    EXPECT_EQ(k40x_inputs_open(0x2C0, 0xFFFF, &poller, 0, &watch), K40X_ERR_ARGUMENT);
    EXPECT_NE(std::string(k40x_last_error()).find("1 ms .. 60 s"), std::string::npos) << k40x_last_error();
    poller.interval_ns = 1'000'000;
    // An empty mask is refused, and so are the flags 2 on the next line.
    EXPECT_EQ(k40x_inputs_open(0x2C0, 0, &poller, 0, &watch), K40X_ERR_ARGUMENT);
    EXPECT_EQ(k40x_inputs_open(0x2C0, 0xFFFF, &poller, 2, &watch), K40X_ERR_ARGUMENT);
    // No driver serves a card in the tests: without a poller there is no way.
    EXPECT_EQ(k40x_inputs_open(0x2C0, 0xFFFF, nullptr, 0, &watch), K40X_ERR_ARGUMENT);
    EXPECT_EQ(watch, nullptr);
}

TEST(CInterface, ALineIsFoundOnTheCardGivenWithNullLabelsAsNone) {
    k40x_named_card card{};
    card.family = K40X_K406;
    card.output_labels[3] = "pump";
    EXPECT_EQ(k40x_named_card_find(&card, K40X_OUTPUT, "pump"), 3);
    EXPECT_EQ(k40x_named_card_find(&card, K40X_INPUT, "pump"), -1);
    // Channels are named by their numbers: on a K406, "5" is found and "6" is not.
    EXPECT_EQ(k40x_named_card_find(&card, K40X_CHANNEL, "5"), 5);
    EXPECT_EQ(k40x_named_card_find(&card, K40X_CHANNEL, "6"), -1);
    EXPECT_EQ(k40x_named_card_find(&card, K40X_CHANNEL, ""), -1);  // no label matches a null one
    // 3 is outside the kinds of line.
    EXPECT_EQ(k40x_named_card_find(&card, 3, "1"), -1);
    EXPECT_EQ(k40x_named_card_find(nullptr, K40X_OUTPUT, "1"), -1);
    card.family = K40X_K408_LEGACY;  // no card of the file has it
    EXPECT_EQ(k40x_named_card_find(&card, K40X_OUTPUT, "1"), -1);
}

TEST(CInterface, NoKeptOutputWordWithoutASimulatedCardOrADriverCard) {
    // Where this device node exists, a driver card could supply a word, so the test does not hold.
    if (std::filesystem::exists("/dev/k40x-2c0")) GTEST_SKIP() << "a k40x driver serves 0x2C0 here";
    uint16_t word = 0x1234;
    EXPECT_EQ(k40x_kept_outputs(nullptr, K40X_K408, 0x2C0, &word), 0);
    EXPECT_EQ(k40x_kept_outputs("", K40X_K408, 0x2C0, &word), 0);
    EXPECT_EQ(k40x_kept_outputs("/nonexistent/card.portsim", K40X_K408, 0x2C0, &word), 0);
    // Family 7 is not known. The word keeps 0x1234 through every refusal.
    EXPECT_EQ(k40x_kept_outputs(nullptr, 7, 0x2C0, &word), 0);
    EXPECT_EQ(word, 0x1234);
}

TEST(CInterface, TimedLimitsHoldTheirEndsAsStated) {
    struct Case {
        int which;
        double value;
        int holds;
    } const cases[] = {
        {K40X_LIMIT_UPDATE_HZ, 0, 0},        {K40X_LIMIT_UPDATE_HZ, 1e-9, 1},
        {K40X_LIMIT_UPDATE_HZ, 10000, 1},    {K40X_LIMIT_UPDATE_HZ, 10000.001, 0},
        {K40X_LIMIT_UPDATE_HZ, NAN, 0},      {K40X_LIMIT_RAMP_RATE, 1e-6, 1},
        {K40X_LIMIT_RAMP_RATE, 1e6, 1},      {K40X_LIMIT_RAMP_RATE, 1.0000001e6, 0},
        {K40X_LIMIT_SPIN_US, 0, 1},          {K40X_LIMIT_SPIN_US, 1e6, 1},
        {K40X_LIMIT_SPIN_US, -1, 0},         {3, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(k40x_timed_limit_holds(c.which, c.value), c.holds) << c.which << " " << c.value;
    k40x_timed_limit limit{};
    ASSERT_EQ(k40x_timed_limit_get(K40X_LIMIT_UPDATE_HZ, &limit), K40X_OK);
    EXPECT_STREQ(limit.what, "updates per second, above 0 and at most 10000");
    EXPECT_EQ(k40x_timed_limit_get(3, &limit), K40X_ERR_ARGUMENT);
}

}  // namespace
