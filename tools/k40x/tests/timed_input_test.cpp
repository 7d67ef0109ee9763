#include <gtest/gtest.h>

#include <unistd.h>

#include "args.h"
#include "ramp_plan.h"
#include "rows.h"

namespace k40x {
namespace {

TEST(RampPlan, EvenStepsNeverFasterThanTheRate) {
    const struct {
        float from, to;
        double rate, hz;
        uint64_t intervals;
    } cases[] = {
        {0, 5, 0.5, 100, 1000},   // 10 s at 100 Hz
        {0, 1, 0.1f, 10, 100},    // 0.1 is not exact in binary: still 100, not 101
        {0, 1, 3, 10, 4},         // 3.3 steps' worth: rounded up
        {2, -2, 8000, 10000, 5},
        {1, 1, 1, 100, 0},        // nothing to move: one update
        {-10, 10, 1e6, 1, 1},     // faster than one update: a single jump
    };
    for (const auto& c : cases) {
        const RampPlan plan = plan_ramp(c.from, c.to, c.rate, c.hz);
        EXPECT_EQ(plan.intervals, c.intervals) << c.from << ".." << c.to << " at " << c.rate;
        EXPECT_EQ(plan.volts(0), c.from);
        EXPECT_EQ(plan.volts(plan.intervals), c.to);  // exactly, however many steps
    }
    // Each step from its index: the middle of 0..5 in 1000 steps is 2.5.
    EXPECT_EQ(plan_ramp(0, 5, 0.5, 100).volts(500), 2.5f);
    const RampPlan third = plan_ramp(0.1f, 0.7f, 0.2, 1);
    EXPECT_FLOAT_EQ(third.volts(1), 0.3f);
    EXPECT_FLOAT_EQ(third.volts(2), 0.5f);
}

TEST(Rows, EachLineIsARowASkipOrOneFault) {
    const struct {
        const char* line;
        size_t columns;
        ParsedLine::Kind kind;
        Row row;
        const char* error;
    } cases[] = {
        {"1.5,2", 2, ParsedLine::Values, {1.5f, 2.0f}, ""},
        {" 1.5 ,\t2 \r", 2, ParsedLine::Values, {1.5f, 2.0f}, ""},
        {"0,5", 2, ParsedLine::Values, {0.0f, 5.0f}, ""},  // both ends of 0..5
        {"", 2, ParsedLine::Skip, {}, ""},
        {"  \r", 2, ParsedLine::Skip, {}, ""},
        {"  # a comment, with commas", 2, ParsedLine::Skip, {}, ""},
        {"1", 2, ParsedLine::Bad, {}, "expected 2 values, one per channel, got 1"},
        {"1,2,", 2, ParsedLine::Bad, {}, "expected 2 values, one per channel, got 3"},
        {"1,", 2, ParsedLine::Bad, {}, "bad value \"\" in column 2"},
        {"1;2", 2, ParsedLine::Bad, {}, "got 1"},
        {"1,2V", 2, ParsedLine::Bad, {}, "bad value \"2V\" in column 2"},
        {"nan,1", 2, ParsedLine::Bad, {}, "bad value \"nan\" in column 1"},
        {"5.0001,1", 2, ParsedLine::Bad, {}, "value \"5.0001\" in column 1 is outside the range 0..5 V"},
        {"1,-0.01", 2, ParsedLine::Bad, {}, "outside the range 0..5 V"},
        {"1,\x1b[2J", 2, ParsedLine::Bad, {}, "bad value \"\\x1b[2J\""},
    };
    for (const auto& c : cases) {
        const ParsedLine parsed = parse_line(c.line, std::vector<uint16_t>(c.columns, 0));
        EXPECT_EQ(parsed.kind, c.kind) << c.line;
        EXPECT_EQ(parsed.row, c.row) << c.line;
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << c.line << ": " << parsed.error;
        EXPECT_EQ(parsed.error.find('\x1b'), std::string::npos) << c.line;
    }
}

TEST(Rows, LinesAcrossReadsAndALastLineWithoutNewline) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    LineReader reader(fds[0], nullptr);
    std::string line;
    ASSERT_EQ(write(fds[1], "1,2\n3,", 6), 6);
    ASSERT_EQ(reader.next(line), LineReader::Line);
    EXPECT_EQ(line, "1,2");
    ASSERT_EQ(write(fds[1], "4\n\n5,6", 6), 6);
    close(fds[1]);
    for (const char* want : {"3,4", "", "5,6"}) {
        ASSERT_EQ(reader.next(line), LineReader::Line);
        EXPECT_EQ(line, want);
    }
    EXPECT_EQ(reader.line_number(), 4u);
    EXPECT_EQ(reader.next(line), LineReader::End);
    close(fds[0]);
}

Command parse_line_ok(const std::vector<std::string_view>& args) {
    const ParseResult r = parse_args(args);
    if (const auto* e = std::get_if<UsageError>(&r)) ADD_FAILURE() << e->message;
    return std::holds_alternative<Command>(r) ? std::get<Command>(r) : Command{};
}

TEST(Args, RampAndPlayTakeTheirOptions) {
    const Command ramp_command = parse_line_ok({"ramp", "K406", "2C0", "1", "--from", "-5", "--to=5",
                                                "--rate", "0.5", "--range", "-5..5", "--realtime"});
    EXPECT_EQ(ramp_command.action, Action::Ramp);
    const RampSettings ramp = std::get<RampSettings>(ramp_command.settings);
    EXPECT_EQ(ramp.from, -5.0f);
    EXPECT_EQ(ramp.to, 5.0f);
    EXPECT_EQ(ramp.rate, 0.5);
    EXPECT_EQ(ramp.hz, kDefaultRampHz);
    EXPECT_EQ(ramp.realtime, timing::RealtimeMode::Require);
    EXPECT_EQ(ramp.stats, StatsFormat::Text);

    // --realtime takes a value only after "=": the FILE after it stays FILE.
    const PlaySettings play = std::get<PlaySettings>(
        parse_line_ok({"play", "K408", "2C0", "--hz", "250", "--channels", "7,0,3", "--range", "0", "--realtime",
                       "rows.csv", "--stats", "json"})
            .settings);
    EXPECT_EQ(play.file, "rows.csv");
    EXPECT_EQ(play.hz, 250.0);
    EXPECT_EQ(play.channels, (std::vector<uint16_t>{7, 0, 3}));
    EXPECT_EQ(play.loops, uint64_t{1});
    EXPECT_EQ(play.stats, StatsFormat::Json);

    const PlaySettings looped = std::get<PlaySettings>(
        parse_line_ok({"play", "K406", "2C0", "f", "--hz", "1", "--channels", "0", "--range", "0", "--loop",
                       "forever", "--realtime=try"})
            .settings);
    EXPECT_FALSE(looped.loops.has_value());
    EXPECT_EQ(looped.realtime, timing::RealtimeMode::Try);
    EXPECT_EQ(std::get<PlaySettings>(
                  parse_line_ok({"play", "K406", "2C0", "-", "--hz", "1", "--channels", "0", "--range", "0"}).settings)
                  .file,
              "-");
}

// The bounds and words are libk40x's; Python's checks refuse with the same words.
TEST(Args, TimedValuesOutsideTheirBoundsAreRefusedWithTheSharedWords) {
    const struct {
        std::string_view option, value, expected;
    } cases[] = {
        {"--rate", "0", "expected volts per second, above 0 and at most 1e6"},
        {"--rate", "1.1e6", "expected volts per second, above 0 and at most 1e6"},
        {"--rate", "fast", "expected volts per second, above 0 and at most 1e6"},
        {"--update-hz", "0", "expected updates per second, above 0 and at most 10000"},
        {"--update-hz", "10000.5", "expected updates per second, above 0 and at most 10000"},
        {"--spin-us", "1000001", "expected auto or microseconds, 0 to 1000000"},
        {"--spin-us", "-1", "expected auto or microseconds, 0 to 1000000"},
    };
    for (const auto& c : cases) {
        std::vector<std::string_view> args = {"ramp", "K406", "2C0", "1", "--from", "0", "--to", "1",
                                              "--range", "0..5", c.option, c.value};
        if (c.option != "--rate") args.insert(args.end(), {"--rate", "1"});
        const ParseResult r = parse_args(args);
        const auto* error = std::get_if<UsageError>(&r);
        ASSERT_NE(error, nullptr) << c.option << " " << c.value;
        EXPECT_NE(error->message.find(c.expected), std::string::npos) << error->message;
    }
    EXPECT_TRUE(std::holds_alternative<Command>(parse_args({"ramp", "K406", "2C0", "1", "--from", "0", "--to",
                                                            "1", "--rate", "1e6", "--update-hz", "10000",
                                                            "--spin-us", "1000000", "--range", "0..5"})));
}

}  // namespace
}  // namespace k40x
