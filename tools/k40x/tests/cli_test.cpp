/*
 * Runs the built k40x through the Cli fixture against a simulated card file and checks each
 * subcommand three ways: the exit status and printed text, the exact port reads and writes left in
 * the file's access log, and that bad input or an unusable file stops it before any port access.
 * Logs are compared with same() as ordered (port, value, kind) triples, and a running
 * access_count() mark keeps one command's accesses apart from the next. watch and trace --follow
 * run in the background and are paced by reading their output lines, not by sleeping.
 */
#include <algorithm>
#include <filesystem>

#include "card_state.h"
#include "cli_fixture.h"
#include "k406.h"
#include "sim_files.h"

namespace {

using portsim::TraceEntry;

// True only when both logs have the same length and each pair agrees in port, value and kind ('R'
// or 'W'); no other TraceEntry field is compared, and the four-iterator std::equal returns false
// on a length mismatch.
bool same(const std::vector<TraceEntry>& got, const std::vector<TraceEntry>& want) {
    return std::equal(got.begin(), got.end(), want.begin(), want.end(),
                      [](const TraceEntry& a, const TraceEntry& b) {
                          return a.port == b.port && a.value == b.value && a.kind == b.kind;
                      });
}

// Each case expects two writes at base + 2 × channel, high byte first, then the next port: K408
// 2C0 channel 3 gives 0x2C6 and 0x2C7, and code 3071 = 0xBFF gives 0x0B then 0xFF. Printed volts
// are low + code × span / 4095, so -5 + 3071 × 10 / 4095 = 2.4994; 1 V in 0..10 is 409.5, expected
// as code 409 (0x199).
TEST_F(Cli, DaWritesTheLibrarysCodeAndPrintsIt) {
    const struct {
        const char* line;
        uint16_t high_port;
        uint8_t high, low;
        const char* printed;
    } cases[] = {
        {"da K408 2C0 3 2.5 --range -5..5", 0x2C6, 0x0B, 0xFF,
         "K408 0x2C0 channel 3: code 3071 (0xBFF) = 2.4994 V in -5..5 V\n"},
        {"da K406 0x2C0 5 5 --range 0..5V", 0x2CA, 0x0F, 0xFF, "code 4095 (0xFFF) = 5.0000 V"},
        {"da k406 FFFF 1 -10 --range 3", 0x0001, 0x00, 0x00, "code 0 (0x0) = -10.0000 V"},
        {"da K408 300 7 1 --range 0..10", 0x30E, 0x01, 0x99, "code 409 (0x199) = 0.9988 V"},
    };
    // Starts at 0 because the fixture creates the file before any run; after each case it moves to
    // the current count, so each check sees only that case's two writes.
    uint64_t mark = 0;
    for (const auto& c : cases) {
        const testenv::RunResult r = k40x(c.line);
        EXPECT_EQ(r.exit_status, 0) << c.line << r.err;
        EXPECT_NE(r.out.find(c.printed), std::string::npos) << c.line << ": " << r.out;
        // Base FFFF channel 1 is expected at 0xFFFF + 2 = 0x0001 in 16 bits; port + 1 is promoted
        // to int, so the cast brings it back to uint16_t.
        const auto port = c.high_port;
        EXPECT_TRUE(same(sim.accesses_since(mark),
                         {{port, c.high, 'W'}, {static_cast<uint16_t>(port + 1), c.low, 'W'}}))
            << c.line;
        mark = sim.access_count();
    }
}

// Without --range, hex prints the code in all four ranges: 0x7FF = 2047 is 2047 × 5 / 4095 =
// 2.4994 V in 0..5 and -5 + 2047 × 10 / 4095 = -0.0012 V in -5..5. With --range only that range is
// printed.
TEST_F(Cli, HexWritesTheCodeAndGivesEveryRange) {
    const testenv::RunResult r = k40x("hex K406 2C0 0 0x7FF");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(card::written_code(sim, 0x2C0, 0), 0x7FF);
    EXPECT_EQ(r.out,
              "K406 0x2C0 channel 0: code 2047 (0x7FF) = 2.4994 V in 0..5 V, 4.9988 V in 0..10 V, "
              "-0.0012 V in -5..5 V, -0.0024 V in -10..10 V\n");
    EXPECT_EQ(k40x("hex K408 2C0 7 abc --range -10..10").out,
              "K408 0x2C0 channel 7: code 2748 (0xABC) = 3.4212 V in -10..10 V\n");
    EXPECT_EQ(card::written_code(sim, 0x2C0, 7), 0xABC);
}

// Both families write the low byte first, but their ports are ordered oppositely: K406 puts the
// low byte at 0x2CD and the high at 0x2CC, K408 the low at 0x2D0 and the high at 0x2D1. The
// pattern reads as hex with or without 0x.
TEST_F(Cli, DoWritesBothBytesInTheFamilysOrder) {
    ASSERT_EQ(k40x("do K406 2C0 8001").exit_status, 0);
    ASSERT_EQ(k40x("do K408 2C0 0x8001").exit_status, 0);
    EXPECT_TRUE(same(accesses(), {{0x2CD, 0x01, 'W'}, {0x2CC, 0x80, 'W'},
                                  {0x2D0, 0x01, 'W'}, {0x2D1, 0x80, 'W'}}));
}

TEST_F(Cli, DiPrintsTheInputsInEachFormat) {
    card::set_inputs(sim, card::Family::K408, 0x2C0, 0x8001);
    EXPECT_EQ(k40x("di K408 2C0").out, "0x8001\n");
    EXPECT_EQ(k40x("di K408 2C0 --format bin").out, "1000000000000001\n");
    // bin prints bit 15 first while lines lists in0 first; substr(0, 12) is exactly the two
    // six-character lines for in0 and in1.
    const std::string lines = k40x("di K408 2C0 --format lines").out;
    EXPECT_EQ(lines.substr(0, 12), "in0 1\nin1 0\n");
    EXPECT_NE(lines.find("in14 0\nin15 1\n"), std::string::npos) << lines;
    // Three reads, each high byte first.
    const auto log = accesses();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_TRUE(same({log[0], log[1]}, {{0x2D1, 0x80, 'R'}, {0x2D0, 0x01, 'R'}}));
    // K406 reads its own registers.
    card::set_inputs(sim, card::Family::K406, 0x2C0, 0x1234);
    EXPECT_EQ(k40x("di K406 2C0").out, "0x1234\n");
}

// Every class of bad input: exit 2, one line naming the argument, and no
// port access at all (the file's count stays where it was).
TEST_F(Cli, BadInputWritesNothing) {
    const struct {
        const char* line;
        const char* names;
    } cases[] = {
        {"da K407 2C0 0 1 --range 0..5", "bad FAMILY \"K407\""},
        {"do K406 12345 1", "bad BASE \"12345\""},
        {"da K406 2C0 6 1 --range 0..5", "bad CHANNEL \"6\""},
        {"hex K408 2C0 8 1", "bad CHANNEL \"8\""},
        {"da K406 2C0 0 1 --range 0..20", "bad --range \"0..20\""},
        {"da K406 2C0 0 1.2.3 --range 0..5", "bad VOLTS \"1.2.3\""},
        {"da K406 2C0 0 7 --range 0..5", "bad VOLTS \"7\": outside the range 0..5 V"},
        {"do K408 2C0 10000", "bad PATTERN \"10000\""},
        {"watch K408 2C0 --interval 0", "bad --interval"},
        {"frob", "unknown subcommand"},
    };
    // A case passes only if it fails cleanly: status 2, empty stdout, stderr starting with the
    // prefix (rfind at 0 is a prefix test), naming the argument, on one line. The access count is
    // checked once after all cases, so any case that touched a port fails the test.
    for (const auto& c : cases) {
        const testenv::RunResult r = k40x(c.line);
        EXPECT_EQ(r.exit_status, 2) << c.line;
        EXPECT_EQ(r.out, "") << c.line;
        EXPECT_EQ(r.err.rfind("k40x: ", 0), 0u) << c.line << ": " << r.err;
        EXPECT_NE(r.err.find(c.names), std::string::npos) << c.line << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.line << ": " << r.err;
    }
    EXPECT_EQ(sim.access_count(), 0u);
}

// A foreign or truncated file is a runtime failure, status 1, not the 2 of a bad command line.
TEST_F(Cli, NoPortAccessIsAFailureNotASilentSuccess) {
    for (const std::string& bad :
         {testenv::make_foreign_file("foreign"), testenv::make_truncated_file("short")}) {
        const testenv::RunResult r = k40x("do K408 2C0 FFFF", bad);
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err, "k40x: do: this process has no port access (run \"k40x doctor\" to see why)\n");
    }
}

TEST_F(Cli, HelpForEverySubcommand) {
    for (const char* sub : {"da", "hex", "do", "di", "watch", "trace", "doctor", "ramp", "play"}) {
        const testenv::RunResult r = k40x(std::string(sub) + " --help");
        EXPECT_EQ(r.exit_status, 0) << sub;
        EXPECT_EQ(r.out.rfind(std::string("Usage: k40x ") + sub + " ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("Exit status"), std::string::npos) << sub;
    }
    const testenv::RunResult overview = k40x("--help");
    EXPECT_EQ(overview.exit_status, 0);
    EXPECT_NE(overview.out.find("2 bad command line"), std::string::npos);
    EXPECT_EQ(k40x("").exit_status, 2);
    EXPECT_EQ(sim.access_count(), 0u);
}

// --count 3 makes watch exit after its third line, so wait() returns its status; each set_inputs
// waits for the previous value to be printed, so no change is lost between polls.
TEST_F(Cli, WatchPrintsEachChange) {
    card::set_inputs(sim, card::Family::K406, 0x2C0, 0x0001);
    testenv::Running watch(K40X_PROGRAM, {"watch", "K406", "2C0", "--interval", "1", "--count", "3"},
                           file);
    EXPECT_EQ(watch.read_line(), "0x0001");  // blocks until watch has read once
    // Each step changes one byte, so watch cannot catch a half-made word.
    card::set_inputs(sim, card::Family::K406, 0x2C0, 0x8001);
    EXPECT_EQ(watch.read_line(), "0x8001");
    card::set_inputs(sim, card::Family::K406, 0x2C0, 0x80FF);
    EXPECT_EQ(watch.read_line(), "0x80FF");
    EXPECT_EQ(watch.wait(), 0);
    // It polls the K406 input registers, high byte first.
    const auto log = accesses();
    ASSERT_GE(log.size(), 2u);
    EXPECT_TRUE(same({log[0], log[1]}, {{0x2CE, 0x00, 'R'}, {0x2CF, 0x01, 'R'}}));
}

// No driver serves a simulated card: watch polls, and --verbose says so.
TEST_F(Cli, WatchSaysItPolls) {
    // Inputs stay unchanged, so --count 1 prints the fresh file's 0x0000 and stops; the polling
    // note goes to stderr only.
    const testenv::RunResult r = k40x("watch K408 2C0 --count 1 --interval 250 --verbose");
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "k40x: watch: polling the inputs every 250 ms\n");
    EXPECT_EQ(r.out, "0x0000\n");
}

// do then di leave four entries numbered from #0: the K408 output writes low then high, then the
// input reads high (0x2D1) then low (0x2D0). --count 1 keeps only the oldest.
TEST_F(Cli, TraceListsTheFile) {
    ASSERT_EQ(k40x("do K408 2C0 8001").exit_status, 0);
    card::set_inputs(sim, card::Family::K408, 0x2C0, 0xFF00);
    ASSERT_EQ(k40x("di K408 2C0").exit_status, 0);
    const testenv::RunResult r = k40x("trace " + file);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out,
              "#0 write 0x02D0 <- 0x01\n#1 write 0x02D1 <- 0x80\n"
              "#2 read  0x02D1 -> 0xFF\n#3 read  0x02D0 -> 0x00\n");
    EXPECT_EQ(k40x("trace " + file + " --count 1").out, "#0 write 0x02D0 <- 0x01\n");
}

TEST_F(Cli, TraceRefusesWhatIsNotASimulatedPortSpace) {
    const struct {
        std::string path;
        const char* says;
    } cases[] = {
        {testenv::fresh_path("missing"), "cannot open the file"},
        {testenv::make_foreign_file("foreign"), "not a simulated port space"},
        {testenv::make_truncated_file("short"), "truncated"},
    };
    for (const auto& c : cases) {
        const testenv::RunResult r = k40x("trace " + c.path);
        EXPECT_EQ(r.exit_status, 1) << c.path;
        // The expected reason comes from portsim for the same path, opened with Create::No so
        // building it does not create the missing file whose absence is asserted afterwards.
        EXPECT_EQ(r.err, "k40x: trace: " + c.path + ": " + portsim::describe(portsim::SimCard(c.path, portsim::Create::No).status()) + "\n");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(cases[0].path)) << "trace must not create files";
}

// The follower sees accesses this test process makes through the library
// after it started; waiting is on its output, not on time. --follow starts
// at the end, so older accesses are not listed, but --last 1 lists the
// newest one first: the sign that the follower has started.
TEST_F(Cli, TraceFollowShowsNewAccesses) {
    const std::string own = testenv::sim_file();
    K406_DriverInit();  // creates the process's file
    K406_DO(0x2C0, 0x0000);  // older accesses
    const portsim::SimCard mine(own);
    const uint64_t before = mine.access_count();
    testenv::Running follow(K40X_PROGRAM,
                            {"trace", own, "--follow", "--last", "1", "--interval", "1", "--count", "4"}, file);
    // --last 1 lists #before - 1, the high byte of K406_DO(0x0000) written last to 0x2CC; the next
    // DO gives #before (low byte) and #before + 1 (high byte). Of K406_DaHex only its first write,
    // high byte 0x01 of 0x123, is read before --count 4 ends the follower.
    EXPECT_EQ(follow.read_line(), "#" + std::to_string(before - 1) + " write 0x02CC <- 0x00");
    K406_DO(0x2C0, 0x8001);
    EXPECT_EQ(follow.read_line(), "#" + std::to_string(before) + " write 0x02CD <- 0x01");
    EXPECT_EQ(follow.read_line(), "#" + std::to_string(before + 1) + " write 0x02CC <- 0x80");
    K406_DaHex(0x2C0, 0, 0x123);
    EXPECT_EQ(follow.read_line(), "#" + std::to_string(before + 2) + " write 0x02C0 <- 0x01");
    EXPECT_EQ(follow.wait(), 0);
}

TEST_F(Cli, TraceTakesPortioSimAndTheNewestAccesses) {
    ASSERT_EQ(k40x("do K408 2C0 8001").exit_status, 0);
    // do K408 left #0 (low byte) and #1 (high byte at 0x2D1), so the newest is #1.
    const testenv::RunResult last = k40x("trace --last 1");  // the file PORTIO_SIM names
    EXPECT_EQ(last.exit_status, 0) << last.err;
    EXPECT_EQ(last.out, "#1 write 0x02D1 <- 0x80\n");
}

}  // namespace
