#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "args.h"
#include "args_table.h"
#include "help.h"

namespace k40x {
namespace {

Settings parsed_settings(const std::vector<std::string_view>& args) {
    const ParseResult r = parse_args(args);
    if (const auto* e = std::get_if<UsageError>(&r)) ADD_FAILURE() << e->message;
    return std::holds_alternative<Command>(r) ? std::get<Command>(r).settings : Settings{};
}

template <class S>
S settings_of(const std::vector<std::string_view>& args) {
    const Settings settings = parsed_settings(args);
    if (!std::holds_alternative<S>(settings)) {
        ADD_FAILURE() << args[0] << ": parsed into another subcommand's settings";
        return S{};
    }
    return std::get<S>(settings);
}

// Each row lands in its own field: a row bound to a neighbour's field (or to
// another subcommand's settings) parses, and acts on the wrong value.
TEST(ArgsTable, EveryOptionReachesItsOwnSetting) {
    const InputSettings watch = settings_of<InputSettings>(
        {"watch", "K406", "0", "--format", "bin", "--interval", "5", "--count", "2", "--timestamps", "--verbose"});
    EXPECT_EQ(watch.format, Format::Bin);
    EXPECT_EQ(watch.interval_ms, 5u);
    EXPECT_EQ(watch.count, 2u);
    EXPECT_TRUE(watch.timestamps && watch.verbose && !watch.json);
    EXPECT_TRUE(settings_of<InputSettings>({"di", "K406", "0", "--json"}).json);

    const TraceSettings trace =
        settings_of<TraceSettings>({"trace", "f", "--follow", "--interval", "7", "--count", "3", "--last", "4"});
    EXPECT_EQ(trace.file, "f");
    EXPECT_TRUE(trace.follow);
    EXPECT_EQ(trace.interval_ms, 7u);
    EXPECT_EQ(trace.count, 3u);
    EXPECT_EQ(trace.last, 4u);

    EXPECT_TRUE(settings_of<DoctorSettings>({"doctor", "--json"}).json);
    EXPECT_TRUE(settings_of<CardsSettings>({"cards", "--check"}).check);
    EXPECT_TRUE(settings_of<CardsSettings>({"cards", "--modprobe"}).modprobe);
    EXPECT_TRUE(settings_of<CardsSettings>({"cards", "--driver-header"}).driver_header);
    EXPECT_TRUE(settings_of<CardsSettings>({"cards", "--json"}).json);

    const RampSettings ramp = settings_of<RampSettings>(
        {"ramp", "K408", "0", "7", "--from", "-1", "--to", "2", "--rate", "3", "--range", "-5..5", "--update-hz",
         "50", "--realtime=try", "--spin-us", "6", "--stats", "json", "--stats-file", "s.json", "--timing",
         "process"});
    EXPECT_EQ(ramp.channel, 7);
    EXPECT_EQ(ramp.from, -1.0f);
    EXPECT_EQ(ramp.to, 2.0f);
    EXPECT_EQ(ramp.rate, 3.0);
    EXPECT_EQ(ramp.range, 2);
    EXPECT_EQ(ramp.hz, 50.0);
    EXPECT_EQ(ramp.realtime, timing::RealtimeMode::Try);
    EXPECT_EQ(ramp.spin_ns, 6000);
    EXPECT_EQ(ramp.stats, StatsFormat::Json);
    EXPECT_EQ(ramp.stats_file, "s.json");
    EXPECT_EQ(ramp.timing, Timing::Process);

    const PlaySettings play = settings_of<PlaySettings>(
        {"play", "K406", "0", "rows", "--hz", "5", "--channels", "1,0", "--range", "0..10", "--loop", "3",
         "--spin-us", "auto", "--timing", "kernel"});
    EXPECT_EQ(play.file, "rows");
    EXPECT_EQ(play.hz, 5.0);
    EXPECT_EQ(play.channels, (std::vector<uint16_t>{1, 0}));
    EXPECT_EQ(play.ranges, (std::vector<uint16_t>{1, 1}));
    EXPECT_EQ(play.loops, 3u);
    EXPECT_FALSE(play.spin_ns.has_value());
    EXPECT_EQ(play.timing, Timing::Kernel);
}

// An option added to a table is also in its subcommand's help.
TEST(ArgsTable, EveryOptionIsInItsSubcommandsHelp) {
    for (const Syntax& syntax : syntaxes()) {
        const std::string help = help_text(syntax.action);
        for (const ArgumentRow& option : syntax.options)
            EXPECT_NE(help.find(option.name), std::string::npos) << syntax.name << ": " << option.name;
    }
}

}  // namespace
}  // namespace k40x
