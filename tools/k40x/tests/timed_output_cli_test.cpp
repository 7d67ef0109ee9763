// k40x ramp and play run as a script would run them, on a simulated card:
// what reaches the card, in which order, and what is refused. Rates are
// high so the runs are short; nothing here depends on how late an update is.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <pty.h>
#include <nlohmann/json.hpp>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli_fixture.h"
#include "conversion.h"

namespace {

// The codes written to each channel, in order, checking that every update
// wrote a channel's high byte then its low byte.
std::vector<std::pair<uint16_t, uint16_t>> channel_codes(const std::vector<portsim::TraceEntry>& log,
                                                         uint16_t base) {
    std::vector<std::pair<uint16_t, uint16_t>> codes;  // (channel, code)
    EXPECT_EQ(log.size() % 2, 0u);
    for (size_t i = 0; i + 1 < log.size(); i += 2) {
        const uint16_t channel = static_cast<uint16_t>((log[i].port - base) / 2);
        EXPECT_EQ(log[i].kind, 'W');
        EXPECT_EQ(log[i + 1].port, log[i].port + 1) << "update " << i / 2;
        codes.emplace_back(channel, static_cast<uint16_t>((log[i].value & 0x0F) << 8 | log[i + 1].value));
    }
    return codes;
}

std::vector<std::pair<uint16_t, uint16_t>> expected(uint16_t config,
                                                    const std::vector<std::pair<uint16_t, float>>& volts) {
    std::vector<std::pair<uint16_t, uint16_t>> codes;
    for (const auto& [channel, v] : volts) codes.emplace_back(channel, conversion::volts_to_code(config, v));
    return codes;
}

// k40x with standard input from a file or pipe, its standard error kept;
// the pid is there to signal it.
struct Child {
    pid_t pid = -1;
    int err_fd = -1;

    Child(const std::vector<std::string>& args, const std::string& sim_file, int stdin_fd) {
        int err[2];
        if (pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        std::vector<char*> argv = {const_cast<char*>(K40X_PROGRAM)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            dup2(stdin_fd, STDIN_FILENO);
            dup2(err[1], STDERR_FILENO);
            setenv("PORTIO_SIM", sim_file.c_str(), 1);
            execv(K40X_PROGRAM, argv.data());
            _exit(127);
        }
        close(err[1]);
        err_fd = err[0];
    }
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(err_fd);
    }
    bool running() const { return waitpid(pid, nullptr, WNOHANG) == 0; }
    // Waits for the exit; returns the status and what it wrote on stderr.
    std::pair<int, std::string> finish() {
        std::string text;
        char chunk[4096];
        for (ssize_t n; (n = read(err_fd, chunk, sizeof chunk)) != 0;)
            if (n > 0) text.append(chunk, static_cast<size_t>(n));
            else if (errno != EINTR) break;
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
    }
};

class TimedCli : public Cli {
protected:
    std::string write_rows(const std::string& text) {
        const std::string path = testenv::fresh_path("rows");
        std::ofstream(path) << text;
        return path;
    }

    // Runs k40x with `text` as standard input.
    std::pair<int, std::string> with_input(const std::vector<std::string>& args, const std::string& text) {
        const int in = open(write_rows(text).c_str(), O_RDONLY | O_CLOEXEC);
        Child child(args, file, in);
        close(in);
        return child.finish();
    }

    // Bounded: a k40x that died or never writes ends the wait too.
    bool wait_for_accesses(Child& child, uint64_t count) {
        for (long spin = 0; spin < 200'000'000; ++spin) {
            if (sim.access_count() >= count) return true;
            if (spin % 1024 == 0 && !child.running()) return false;
            sched_yield();
        }
        return false;
    }
};

TEST_F(TimedCli, RampStepsEvenlyFromFromToExactlyTo) {
    const struct {
        const char* line;
        uint16_t config;
        std::vector<std::pair<uint16_t, float>> volts;
    } cases[] = {
        {"ramp K408 2C0 3 --from 0 --to 1 --rate 100 --update-hz 1000 --range 0..10 --spin-us 0", 1,
         {{3, 0.0f}, {3, 0.1f}, {3, 0.2f}, {3, 0.3f}, {3, 0.4f}, {3, 0.5f}, {3, 0.6f}, {3, 0.7f},
          {3, 0.8f}, {3, 0.9f}, {3, 1.0f}}},
        // Downwards, across zero; waiting on the clock all the time.
        {"ramp K406 2C0 5 --from 2 --to -2 --rate 8000 --update-hz 10000 --range -5..5 --spin-us 1000000", 2,
         {{5, 2.0f}, {5, 1.2f}, {5, 0.4f}, {5, -0.4f}, {5, -1.2f}, {5, -2.0f}}},
        // 3.3 updates' worth of change: rounded up to 4 even steps, so the
        // ramp is never faster than asked.
        {"ramp K408 2C0 0 --from 0 --to 1 --rate 3000 --update-hz 10000 --range 0..5 --spin-us auto", 0,
         {{0, 0.0f}, {0, 0.25f}, {0, 0.5f}, {0, 0.75f}, {0, 1.0f}}},
        {"ramp K408 2C0 7 --from 4.5 --to 4.5 --rate 1 --range 0..5", 0, {{7, 4.5f}}},
    };
    for (const auto& c : cases) {
        const uint64_t mark = sim.access_count();
        const testenv::RunResult r = k40x(c.line);
        EXPECT_EQ(r.exit_status, 0) << c.line << r.err;
        EXPECT_EQ(channel_codes(sim.accesses_since(mark), 0x2C0), expected(c.config, c.volts)) << c.line;
        EXPECT_NE(r.err.find(std::to_string(c.volts.size()) + " updates"), std::string::npos) << r.err;
    }
}

TEST_F(TimedCli, PlayPutsOutEveryRowInOrderAndLoops) {
    const std::string rows = write_rows("# volts for channels 2 and 0\n1.5, 2\n\n-0,0.001\r\n5,4.999");
    const testenv::RunResult r =
        k40x("play K406 2C0 " + rows + " --range 0..5 --hz 10000 --channels 2,0 --loop 2");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::vector<std::pair<uint16_t, float>> once = {{2, 1.5f}, {0, 2.0f},   {2, 0.0f},
                                                          {0, 0.001f}, {2, 5.0f}, {0, 4.999f}};
    std::vector<std::pair<uint16_t, float>> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(channel_codes(accesses(), 0x2C0), expected(0, twice));
    EXPECT_NE(r.err.find("k40x: play: 6 updates at 10000 Hz"), std::string::npos) << r.err;
}

TEST_F(TimedCli, PlayFromStandardInput) {
    const auto [status, err] = with_input(
        {"play", "K408", "2C0", "-", "--range", "-10..10", "--hz", "10000", "--channels", "7"},
        "-10\n10\n0\n");
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(channel_codes(accesses(), 0x2C0), expected(3, {{7, -10.0f}, {7, 10.0f}, {7, 0.0f}}));
}

// Every bad input: status 2, one line naming the fault, and not one port
// access, even when the fault is on the last line of a file.
TEST_F(TimedCli, BadInputWritesNothing) {
    const std::string good = write_rows("1,2\n3,4\n");
    const std::string three_columns = write_rows("1,2\n3,4\n5,6,7\n");
    const std::string not_a_number = write_rows("1,2\n\n3,four\n");
    const std::string outside = write_rows("1,2\n3,4\n5,5.01\n");
    const std::string empty = write_rows("# nothing\n\n");
    const std::string play = "play K406 2C0 --range 0..5 --hz 1000 ";
    const std::string ramp = "ramp K408 2C0 0 --range 0..5 ";
    const struct {
        std::string line;
        std::string names;
    } cases[] = {
        {play + "--channels 0,1 " + three_columns, three_columns + " line 3: expected 2 values, one per channel, got 3"},
        {play + "--channels 0,1 " + not_a_number, not_a_number + " line 3: bad value \"four\" in column 2"},
        {play + "--channels 0,1 " + outside, outside + " line 3: value \"5.01\" in column 2 is outside the range 0..5 V"},
        {play + "--channels 0 " + good, "line 1: expected 1 value, one per channel, got 2"},
        {play + "--channels 0,1 " + empty, "no rows to play"},
        {play + "--channels 0,6 " + good, "bad --channels \"0,6\""},
        {play + "--channels 1,1 " + good, "bad --channels \"1,1\""},
        {play + "--channels 0,1 --loop 0 " + good, "bad --loop \"0\""},
        {play + "--channels 0,1 --loop 2 -", "--loop needs a FILE"},
        {"play K406 2C0 --range 0..5 --hz 0 --channels 0,1 " + good, "bad --hz \"0\""},
        {"play K406 2C0 --range 0..5 --hz 10001 --channels 0,1 " + good, "bad --hz \"10001\""},
        {"play K406 2C0 --range 0..5 --channels 0,1 " + good, "missing --hz"},
        {ramp + "--from 0 --to 5 --rate 0", "bad --rate \"0\""},
        {ramp + "--from 0 --to 5 --rate 2e6", "bad --rate \"2e6\""},
        {ramp + "--from 0 --to 5 --rate 1 --update-hz 1e5", "bad --update-hz \"1e5\""},
        {ramp + "--to 5 --rate 1", "missing --from (a card cannot tell what it puts out now)"},
        {ramp + "--from 0 --to 5.5 --rate 1", "bad --to \"5.5\": outside the range 0..5 V"},
        {ramp + "--from x --to 5 --rate 1", "bad --from \"x\""},
        {"ramp K408 2C0 8 --from 0 --to 1 --rate 1 --range 0..5", "bad CHANNEL \"8\""},
        {ramp + "--from 0 --to 1 --rate 1 --stats xml", "bad --stats \"xml\""},
        {ramp + "--from 0 --to 1 --rate 1 --realtime=always", "bad --realtime \"always\""},
        {ramp + "--from 0 --to 1 --rate 1 --spin-us 1000001", "bad --spin-us \"1000001\""},
        {ramp + "--from 0 --to 1 --rate 1 --spin-us -1", "bad --spin-us \"-1\""},
        {play + "--channels 0,1 --spin-us 0.5 " + good, "bad --spin-us \"0.5\""},
        {play + "--channels 0,1 --timing driver " + good, "bad --timing \"driver\": expected kernel, process or auto"},
    };
    for (const auto& c : cases) {
        const testenv::RunResult r = k40x(c.line);
        EXPECT_EQ(r.exit_status, 2) << c.line;
        EXPECT_EQ(r.err.rfind("k40x: ", 0), 0u) << c.line << ": " << r.err;
        EXPECT_NE(r.err.find(c.names), std::string::npos) << c.line << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.line << ": " << r.err;
    }
    EXPECT_EQ(sim.access_count(), 0u);
}

// Only the kernel driver has a timer: on the simulated card --timing kernel
// is refused before anything is written (or a stats file made), and auto
// plays as process does.
TEST_F(TimedCli, KernelTimingIsRefusedOnTheSimulatedCardAndAutoFallsBackToTheProcess) {
    const std::string rows = write_rows("1,2\n3,4\n");
    const std::string stats = testenv::fresh_path("stats");
    const std::string play = "play K406 2C0 --range 0..5 --hz 10000 --channels 1,0 " + rows;
    const std::string ramp = "ramp K408 2C0 3 --range 0..5 --from 0 --to 1 --rate 1000 --hz 1000";
    for (const std::string& line : {play, ramp}) {
        const testenv::RunResult r = k40x(line + " --timing kernel --stats-file " + stats);
        EXPECT_EQ(r.exit_status, 2) << line;
        EXPECT_EQ(r.err.rfind("k40x: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("--timing kernel refused, nothing written: the simulated card (PORTIO_SIM) has "
                             "no kernel timing"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(sim.access_count(), 0u);
    EXPECT_NE(access(stats.c_str(), F_OK), 0) << "a refused run made its stats file";

    const auto played = expected(0, {{1, 1}, {0, 2}, {1, 3}, {0, 4}});
    for (const char* timing : {"", " --timing auto", " --timing process"}) {
        const uint64_t before = sim.access_count();
        const testenv::RunResult r = k40x(play + timing + " --stats json");
        ASSERT_EQ(r.exit_status, 0) << timing << ": " << r.err;
        EXPECT_EQ(channel_codes(sim.accesses_since(before), 0x2C0), played) << timing;
        const auto report = nlohmann::json::parse(r.out);
        EXPECT_EQ(report["updates"], 2) << timing;
        EXPECT_FALSE(report.contains("timing")) << timing << ": process-timed, yet " << r.out;
    }
}

TEST_F(TimedCli, StandardInputStopsAtTheBadLineAfterTheRowsBeforeIt) {
    const auto [status, err] = with_input(
        {"play", "K406", "2C0", "-", "--range", "0..10", "--hz", "10000", "--channels", "0,1"},
        "1,2\n# fine\n3,4\n5,x\n7,8\n");
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.find("k40x: play: standard input line 4: bad value \"x\" in column 2"), std::string::npos)
        << err;
    EXPECT_NE(err.find("2 updates"), std::string::npos) << err;
    EXPECT_EQ(channel_codes(accesses(), 0x2C0), expected(1, {{0, 1}, {1, 2}, {0, 3}, {1, 4}}));
}

TEST_F(TimedCli, HelpTellsTheTimingRules) {
    for (const char* sub : {"ramp", "play"}) {
        const std::string help = k40x(std::string(sub) + " --help").out;
        for (const char* says : {"missed", "without a", "burst", "Ctrl-C", "--realtime=try", "json"})
            EXPECT_NE(help.find(says), std::string::npos) << sub << ": " << says;
    }
}

// Real time refused: run as root without the capabilities it needs (and
// with no real-time priority limit), --realtime writes nothing and says
// why; --realtime=try says why and goes on.
TEST_F(TimedCli, RealTimeRefusedSaysWhyAndGoesOnOnlyWhenAllowed) {
    const char* setpriv = "/usr/bin/setpriv";
    if (access(setpriv, X_OK) != 0) GTEST_SKIP() << "no setpriv to drop the capabilities";
    const std::vector<std::string> ramp = {"--bounding-set=-sys_nice,-ipc_lock", K40X_PROGRAM, "ramp", "K406",
                                           "2C0", "0", "--from", "0", "--to", "1", "--rate", "10000",
                                           "--update-hz", "10000", "--range", "0..5"};
    // The same rights must still honour PORTIO_SIM, or the runs below
    // would reach the real ports; doctor tells without touching one.
    const std::vector<std::string> doctor = {ramp[0], K40X_PROGRAM, "doctor"};
    if (testenv::run(setpriv, doctor, file).out.find("Simulated card: in use") == std::string::npos)
        GTEST_SKIP() << "without the capabilities, k40x would not use the simulated card";
    auto required = ramp, tried = ramp;
    required.push_back("--realtime");
    tried.push_back("--realtime=try");
    const testenv::RunResult refused = testenv::run(setpriv, required, file);
    if (refused.exit_status == 0) GTEST_SKIP() << "this system grants real time without the capabilities";
    EXPECT_EQ(refused.exit_status, 1) << refused.err;
    EXPECT_NE(refused.err.find("k40x: ramp: real-time mode refused, nothing written: SCHED_FIFO refused: "),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("CAP_SYS_NICE"), std::string::npos) << refused.err;
    EXPECT_EQ(sim.access_count(), 0u);

    const testenv::RunResult went_on = testenv::run(setpriv, tried, file);
    EXPECT_EQ(went_on.exit_status, 0) << went_on.err;
    EXPECT_NE(went_on.err.find("real-time mode refused, going on at normal priority: SCHED_FIFO refused"),
              std::string::npos)
        << went_on.err;
    EXPECT_NE(went_on.err.find("2 updates at 10000 Hz, "), std::string::npos) << went_on.err;
    EXPECT_EQ(channel_codes(accesses(), 0x2C0), expected(0, {{0, 0.0f}, {0, 1.0f}}));
}

TEST_F(TimedCli, JsonReport) {
    const testenv::RunResult r =
        k40x("ramp K406 2C0 0 --from 0 --to 5 --rate 25000 --update-hz 10000 --range 0..5 --stats json");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // on standard output alone, so it can be piped
    const auto report = nlohmann::json::parse(r.out);
    EXPECT_EQ(report.at("updates"), 3);
    EXPECT_EQ(report.at("hz"), 10000.0);
    EXPECT_EQ(report.at("stopped"), false);
    EXPECT_TRUE(report.at("missed_deadlines").is_number_unsigned());
    EXPECT_TRUE(report.at("realtime").is_boolean());
    const auto& lateness = report.at("lateness_us");
    EXPECT_LE(lateness.at("min").get<double>(), lateness.at("median").get<double>());
    EXPECT_LE(lateness.at("median").get<double>(), lateness.at("p99").get<double>());
    EXPECT_LE(lateness.at("p99").get<double>(), lateness.at("max").get<double>());
}

// Ctrl-C lands wherever it lands; the run must stop on a whole row (two
// channels: four writes per row), report, and say it was stopped. Once
// while updates run, once while waiting for standard input. SIGTERM (kill,
// timeout, systemd) stops it the same way.
TEST_F(TimedCli, CtrlCStopsOnAWholeRowAndReports) {
    const std::string rows = write_rows("1,2\n3,4\n");
    const struct {
        int signal;
        int status;
        const char* said;
    } stops[] = {{SIGINT, 130, ", stopped by Ctrl-C\n"}, {SIGTERM, 143, ", stopped by SIGTERM\n"}};
    for (const auto& stop : stops)
    for (const bool from_pipe : {false, true}) {
        const uint64_t mark = sim.access_count();
        int in[2];
        ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
        std::vector<std::string> args = {"play", "K406", "2C0", from_pipe ? "-" : rows,
                                         "--range", "0..10", "--hz", "10000", "--channels", "0,1"};
        if (!from_pipe) args.insert(args.end(), {"--loop", "forever"});
        Child child(args, file, in[0]);
        close(in[0]);
        if (from_pipe) {
            ASSERT_EQ(write(in[1], "1,2\n", 4), 4);
        }
        ASSERT_TRUE(wait_for_accesses(child, mark + (from_pipe ? 4 : 8))) << from_pipe;
        kill(child.pid, stop.signal);
        const auto [status, err] = child.finish();
        close(in[1]);
        EXPECT_EQ(status, stop.status) << err;
        EXPECT_NE(err.find(stop.said), std::string::npos) << err;
        const auto log = sim.accesses_since(mark);
        ASSERT_EQ(log.size() % 4, 0u) << "a row was cut";
        const auto codes = channel_codes({log.end() - 4, log.end()}, 0x2C0);
        EXPECT_EQ(codes[0].first, 0);
        EXPECT_EQ(codes[1].first, 1);
    }
}

}  // namespace

// On a terminal the run keeps a status line on standard error, then erases
// it for the report; through a pipe (every test above) there is none.
TEST_F(TimedCli, StatusLineOnlyOnATerminal) {
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("PORTIO_SIM", file.c_str(), 1);
        execl(K40X_PROGRAM, "k40x", "ramp", "K408", "2C0", "3", "--from", "0", "--to", "1", "--rate", "100",
              "--update-hz", "1000", "--range", "0..10", nullptr);
        _exit(127);
    }
    std::string seen;
    char buffer[512];
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR);)
        if (got > 0) seen.append(buffer, static_cast<size_t>(got));
    close(terminal);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << seen;
    // The first update's line (its times depend on the machine's load).
    EXPECT_EQ(seen.rfind("\r0.000 V | ", 0), 0u) << seen;
    // How many deadlines a loaded machine misses is not the point here.
    EXPECT_NE(seen.find(" s left | 1 updates, "), std::string::npos) << seen;
    EXPECT_NE(seen.find(" missed | p99 "), std::string::npos) << seen;
    EXPECT_NE(seen.find("\x1b[K\r\x1b[Kk40x: ramp: 11 updates at 1000 Hz"), std::string::npos) << seen;
}
