#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "args.h"

namespace k40x {
namespace {

std::vector<std::string_view> split(const std::string& line, std::vector<std::string>& store) {
    std::istringstream in(line);
    store.clear();
    for (std::string word; in >> word;) store.push_back(word);
    return {store.begin(), store.end()};
}

Command parse_ok(const std::string& line) {
    std::vector<std::string> store;
    const ParseResult r = parse_args(split(line, store));
    if (const auto* e = std::get_if<UsageError>(&r)) ADD_FAILURE() << line << ": " << e->message;
    return std::holds_alternative<Command>(r) ? std::get<Command>(r) : Command{};
}

// The settings of the subcommand the line parsed to.
template <class Settings>
Settings parse_settings(const std::string& line) {
    const Command c = parse_ok(line);
    const auto* settings = std::get_if<Settings>(&c.settings);
    if (!settings) ADD_FAILURE() << line << ": parsed to other settings";
    return settings ? *settings : Settings{};
}

std::string parse_error(const std::string& line) {
    std::vector<std::string> store;
    const ParseResult r = parse_args(split(line, store));
    if (std::holds_alternative<Command>(r)) {
        ADD_FAILURE() << line << ": parsed, expected an error";
        return "";
    }
    return std::get<UsageError>(r).message;
}

TEST(Args, DaTakesEveryArgument) {
    const Command c = parse_ok("da k408 0x2c0 7 -2.5 --range -5..5V");
    EXPECT_EQ(c.action, Action::Da);
    EXPECT_EQ(c.family, card::Family::K408);
    EXPECT_EQ(c.base, 0x2C0);
    const AnalogSettings& a = std::get<AnalogSettings>(c.settings);
    EXPECT_EQ(a.channel, 7);
    EXPECT_EQ(a.volts, -2.5f);
    EXPECT_EQ(a.range, 2);
}

TEST(Args, OptionsGoAnywhereWithOrWithoutEquals) {
    EXPECT_EQ(parse_settings<AnalogSettings>("da --range=3 K406 2C0 5 -10").range, 3);
    EXPECT_EQ(parse_settings<AnalogSettings>("da K406 2C0 5 10 --range 0..10").range, 1);
    const Command watch = parse_ok("watch K408 FFFF --count 3 --interval=1 --format lines");
    const InputSettings& w = std::get<InputSettings>(watch.settings);
    EXPECT_EQ(w.count, 3u);
    EXPECT_EQ(w.interval_ms, 1u);
    EXPECT_EQ(w.format, Format::Lines);
    EXPECT_EQ(watch.base, 0xFFFF);
    const TraceSettings t = parse_settings<TraceSettings>("trace --follow -- --odd-name");
    EXPECT_EQ(t.file, "--odd-name");
    EXPECT_TRUE(t.follow);
}

TEST(Args, RangeBoundsAreInclusive) {
    EXPECT_EQ(parse_settings<AnalogSettings>("da K406 0 0 5 --range 0..5").volts, 5.0f);
    EXPECT_EQ(parse_settings<AnalogSettings>("da K406 0 0 -10 --range -10..10").volts, -10.0f);
    EXPECT_EQ(parse_settings<AnalogSettings>("da K406 0 0 0 --range 0").volts, 0.0f);
}

TEST(Args, HexDoDiDoctor) {
    const AnalogSettings h = parse_settings<AnalogSettings>("hex K406 2C0 5 FFF");
    EXPECT_EQ(h.code, 0xFFF);
    EXPECT_FALSE(h.range.has_value());
    EXPECT_EQ(parse_settings<PatternSettings>("do K408 2C0 0x8001").pattern, 0x8001);
    EXPECT_EQ(parse_settings<InputSettings>("di K406 2C0 --format bin").format, Format::Bin);
    EXPECT_FALSE(parse_ok("doctor").has_card);
    const Command d = parse_ok("doctor K408 300");
    EXPECT_TRUE(d.has_card);
    EXPECT_EQ(d.base, 0x300);
}

TEST(Args, ErrorsQuoteControlCharactersEscaped) {
    const std::vector<std::string_view> args = {"da", "K408\n\x1b[2J", "2C0", "0", "1"};
    const ParseResult r = parse_args(args);
    ASSERT_TRUE(std::holds_alternative<UsageError>(r));
    const std::string& message = std::get<UsageError>(r).message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
    EXPECT_NE(message.find("\"K408\\x0a\\x1b[2J\""), std::string::npos) << message;
}

TEST(Args, HelpWinsOverBadArguments) {
    EXPECT_EQ(parse_settings<HelpSettings>("--help").topic, Action::Help);
    EXPECT_EQ(parse_settings<HelpSettings>("help trace").topic, Action::Trace);
    const Command c = parse_ok("da K999 nothex --help");
    EXPECT_EQ(c.action, Action::Help);
    EXPECT_EQ(std::get<HelpSettings>(c.settings).topic, Action::Da);
}

// Every bad input: one message that names the argument at fault.
TEST(Args, BadInputNamesTheArgument) {
    const struct {
        const char* line;
        const char* names;
    } cases[] = {
        {"", "missing subcommand"},
        {"dance K406 2C0", "unknown subcommand \"dance\""},
        {"da K407 2C0 0 1 --range 0..5", "bad FAMILY \"K407\""},
        {"da K4066 2C0 0 1 --range 0..5", "bad FAMILY \"K4066\""},
        {"do K406 12345 0", "bad BASE \"12345\""},
        {"do K406 -1 0", "bad BASE \"-1\""},
        {"do K406 0x 0", "bad BASE \"0x\""},
        {"do K406 2G0 0", "bad BASE \"2G0\""},
        {"da K406 2C0 6 1 --range 0..5", "bad CHANNEL \"6\": K406 has channels 0..5"},
        {"hex K408 2C0 8 0", "bad CHANNEL \"8\": K408 has channels 0..7"},
        {"hex K408 2C0 +1 0", "bad CHANNEL \"+1\""},
        {"da K406 2C0 0 1 --range 0..7", "bad --range \"0..7\""},
        {"da K406 2C0 0 1 --range 4", "bad --range \"4\""},
        {"da K406 2C0 0 2,5 --range 0..5", "bad VOLTS \"2,5\""},
        {"da K406 2C0 0 1V --range 0..5", "bad VOLTS \"1V\""},
        {"da K406 2C0 0 nan --range 0..5", "bad VOLTS \"nan\""},
        {"da K406 2C0 0 inf --range 0..5", "bad VOLTS \"inf\""},
        {"da K406 2C0 0 1e39 --range 0..10", "bad VOLTS \"1e39\""},
        {"da K406 2C0 0 5.002 --range 0..5", "bad VOLTS \"5.002\": outside the range 0..5 V"},
        {"da K406 2C0 0 -0.001 --range 0..5", "bad VOLTS \"-0.001\": outside"},
        {"da K406 2C0 0 1", "missing --range"},
        {"hex K406 2C0 0 1000", "bad CODE \"1000\""},
        {"do K406 2C0 1FFFF", "bad PATTERN \"1FFFF\""},
        {"do K406 2C0 0x10000", "bad PATTERN \"0x10000\""},
        {"do K406 2C0", "missing PATTERN"},
        {"do K406 2C0 1 2", "unexpected argument \"2\""},
        {"do K406 2C0 1 --range 0..5", "unknown option \"--range\""},
        {"di K406 2C0 --format oct", "bad --format \"oct\""},
        {"watch K406 2C0 --interval 0", "bad --interval \"0\""},
        {"watch K406 2C0 --interval 60001", "bad --interval \"60001\""},
        {"watch K406 2C0 --count", "--count needs a value"},
        {"trace f --follow=yes", "--follow takes no value"},
        {"trace f --count 1 --count 2", "--count given twice"},
        {"doctor K406", "missing BASE"},
        {"help frobnicate", "unknown subcommand \"frobnicate\""},
    };
    for (const auto& c : cases) {
        const std::string message = parse_error(c.line);
        EXPECT_NE(message.find(c.names), std::string::npos) << c.line << " -> " << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << c.line;
    }
}

}  // namespace
}  // namespace k40x
