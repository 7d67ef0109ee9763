// k40x arm and k40x safe on the simulated card, which has no driver to trip
// it: arm writes the safe state itself when the command ends, and says once
// that a kill of arm itself is not covered.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "card_state.h"
#include "cli_fixture.h"
#include "range.h"
#include "sim_trip.h"

namespace {

constexpr const char* kNote = "is not covered";

size_t count_of(const std::string& text, const std::string& words) {
    size_t count = 0;
    for (size_t at = text.find(words); at != std::string::npos; at = text.find(words, at + 1)) ++count;
    return count;
}

class ArmCli : public Cli {
protected:
    void SetUp() override {
        const std::string cards = testenv::fresh_path("cards.toml");
        std::ofstream(cards) << "[rig]\nfamily = \"K408\"\nbase = 0x2C0\nrange = \"0..10\"\n"
                                "safe_outputs = 0x0001\n"
                                "[rig.channel.4]\nlabel = \"heater\"\nsafe = 0.5\n"
                                "[bench]\nfamily = \"K406\"\nbase = 0x300\nrange = \"0..5\"\n";
        setenv("K40X_CARDS", cards.c_str(), 1);
        setenv("XDG_CONFIG_HOME", testenv::fresh_path("config").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("K40X_CARDS");
        unsetenv("XDG_CONFIG_HOME");
    }

    testenv::RunResult arm(const std::string& script) {
        return testenv::run(K40X_PROGRAM, {"arm", "rig", "--", "sh", "-c", script}, file);
    }

    // The safe sequence, in the driver's order, as the last four accesses.
    void expect_safe_state_last() {
        const auto log = accesses();
        ASSERT_GE(log.size(), 4u);
        const uint16_t safe = card::volts_to_code(1, 0.5f);
        const std::vector<portsim::TraceEntry> tail(log.end() - 4, log.end());
        const std::vector<std::pair<uint16_t, uint8_t>> want = {
            {0x2C8, safe >> 8}, {0x2C9, safe & 0xFF}, {0x2D0, 0x01}, {0x2D1, 0x00}};
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(tail[i].port, want[i].first) << i;
            EXPECT_EQ(tail[i].value, want[i].second) << i;
            EXPECT_EQ(tail[i].kind, 'W') << i;
        }
        EXPECT_EQ(card::read_card(sim, card::Family::K408, 0x2C0).codes[4], safe);
    }
};

TEST_F(ArmCli, TheSafeStateFollowsTheCommandsLastWriteAndItsStatusIsPassedOn) {
    const testenv::RunResult r = arm(std::string(K40X_PROGRAM) + " da rig heater 7.5 && " + K40X_PROGRAM +
                                     " do rig ff00; exit 3");
    EXPECT_EQ(r.exit_status, 3) << r.err;
    EXPECT_EQ(count_of(r.err, kNote), 1u) << r.err;
    EXPECT_NE(r.err.find("the simulated card"), std::string::npos) << r.err;
    // The command's own writes come first: channel 4 and the output word.
    const auto log = accesses();
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log[0].port, 0x2C8);
    EXPECT_EQ(log[0].value, card::volts_to_code(1, 7.5f) >> 8);
    expect_safe_state_last();
    EXPECT_EQ(card::read_card(sim, card::Family::K408, 0x2C0).outputs, 0x0001);
}

// However the command ends: killed, or not there at all.
TEST_F(ArmCli, AKilledOrMissingCommandStillLeavesTheSafeState) {
    const struct {
        std::vector<std::string> command;
        int status;
    } cases[] = {
        {{"sh", "-c", "kill -KILL $$"}, 128 + 9},
        {{"sh", "-c", "kill -TERM $$"}, 128 + 15},
        {{"/nonexistent/program"}, 127},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"arm", "rig", "--"};
        args.insert(args.end(), c.command.begin(), c.command.end());
        const testenv::RunResult r = testenv::run(K40X_PROGRAM, args, file);
        EXPECT_EQ(r.exit_status, c.status) << c.command.back() << r.err;
        expect_safe_state_last();
    }
}

TEST_F(ArmCli, ACardWithoutSafeStateOrABadLineRunsNothingAndTouchesNoPort) {
    const std::string marker = testenv::fresh_path("ran");
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"arm", "bench", "--", "touch", marker}, "bench has no safe state: give safe_outputs"},
        {{"arm", "K408", "2C0", "--", "touch", marker}, "bad CARD \"K408\": expected the name of a card"},
        {{"arm", "rig", "touch", marker}, "missing -- COMMAND"},
        {{"arm", "rig", "--"}, "missing COMMAND after --"},
        {{"arm", "rig", "--heartbeat", "9", "--", "touch", marker}, "bad --heartbeat \"9\": expected milliseconds 10..60000"},
        {{"arm", "nothing", "--", "touch", marker}, "bad CARD \"nothing\""},
        {{"safe", "K406", "300"}, "bad CARD \"K406\""},
    };
    for (const auto& c : cases) {
        const testenv::RunResult r = testenv::run(K40X_PROGRAM, c.args, file);
        EXPECT_EQ(r.exit_status, 2) << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
    EXPECT_FALSE(std::ifstream(marker).good()) << "a command ran";
    EXPECT_EQ(sim.access_count(), 0u);
}

// The command's options after -- are its own, --help included.
TEST_F(ArmCli, OptionsAfterTheDashesAreTheCommands) {
    const testenv::RunResult r =
        testenv::run(K40X_PROGRAM, {"arm", "rig", "--", K40X_PROGRAM, "da", "--help"}, file);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Usage: k40x da", 0), 0u) << r.out;
    expect_safe_state_last();
}

TEST_F(ArmCli, SafeAndDoctorSayTheSimulatedCardHasNoFailSafe) {
    const testenv::RunResult safe = k40x("safe rig");
    EXPECT_EQ(safe.exit_status, 1);
    EXPECT_NE(safe.err.find("rig has no fail-safe here: this process drives it through the simulated card"),
              std::string::npos)
        << safe.err;
    EXPECT_EQ(k40x("safe rig --clear").exit_status, 1);
    const testenv::RunResult doctor = k40x("doctor");
    EXPECT_NE(doctor.out.find("Fail-safe of rig: no fail-safe here"), std::string::npos) << doctor.out;
    EXPECT_NE(doctor.out.find("safe state: channel 4 (heater) 0.5 V, outputs 0x0001; the other channels "
                              "keep theirs."),
              std::string::npos)
        << doctor.out;
    EXPECT_NE(doctor.out.find("Fail-safe of bench: no fail-safe here"), std::string::npos);
    EXPECT_EQ(sim.access_count(), 0u);
}

// Nothing latches the simulated card, so its trip is a record beside the
// file, per card: arm leaves it, safe and doctor show it, writes still
// reach the card, and safe --clear removes it.
TEST_F(ArmCli, ARecordBesideTheFileShowsTheTripUntilSafeClearsIt) {
    const std::string record = card::sim_trip_path(file, 0x2C0);
    const testenv::RunResult armed = arm("exit 0");
    ASSERT_EQ(armed.exit_status, 0) << armed.err;
    std::string line;
    std::getline(std::ifstream(record), line);
    long pid = 0;
    long long time = 0;
    char after = 0;
    EXPECT_EQ(std::sscanf(line.c_str(), "tripped cause=exit pid=%ld time=%lld%c", &pid, &time, &after), 2) << line;
    EXPECT_GT(pid, 0) << line;
    EXPECT_GT(time, 0) << line;
    EXPECT_FALSE(std::ifstream(card::sim_trip_path(file, 0x300)).good());

    const testenv::RunResult shown = k40x("safe rig");
    EXPECT_EQ(shown.exit_status, 0) << shown.err;
    EXPECT_NE(shown.out.find("rig: " + line + " (recorded by k40x arm"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("does not refuse writes while tripped"), std::string::npos) << shown.out;
    const testenv::RunResult doctor = k40x("doctor");
    EXPECT_NE(doctor.out.find("Fail-safe of rig: " + line), std::string::npos) << doctor.out;
    EXPECT_NE(doctor.out.find("Fail-safe of bench: no fail-safe here"), std::string::npos) << doctor.out;

    EXPECT_EQ(k40x("do rig 00ff").exit_status, 0);
    EXPECT_EQ(card::read_card(sim, card::Family::K408, 0x2C0).outputs, 0x00FF);

    const testenv::RunResult cleared = k40x("safe rig --clear");
    EXPECT_EQ(cleared.exit_status, 0) << cleared.err;
    EXPECT_NE(cleared.out.find("rig: trip cleared"), std::string::npos) << cleared.out;
    EXPECT_FALSE(std::ifstream(record).good());
    EXPECT_EQ(k40x("safe rig").exit_status, 1);
    EXPECT_EQ(k40x("safe rig --clear").exit_status, 1);
}

}  // namespace
