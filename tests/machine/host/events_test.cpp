// Edge events on a card's input lines, checked from the boot with a K408 at
// 0x320 whose DI0..7 register (0x330) is an emulated parallel port's data
// register that the guest changes. DI0 is GPIO line 16, DI1 line 17. gpiomon
// prints each event as "OFFSET TYPE SECONDS NANOSECONDS", TYPE 1 rising and
// 0 falling. The driver reads the input word high byte (0x331) then low
// byte (0x330), and only while a line has events enabled.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "guest_output.h"
#include "port_record.h"

namespace machine {
namespace {

using Lines = std::vector<std::string>;

bool events_card_port(uint16_t port) { return port >= 0x320 && port <= 0x337; }

struct EventsBoot {
    PortRecord ports;
    GuestOutput output;
};

const EventsBoot& events_boot() {
    static const EventsBoot b{
        read_port_record(std::string(MACHINE_EVENTS_DIR) + "/trace.log", events_card_port),
        read_guest_output(std::string(MACHINE_EVENTS_DIR) + "/results.txt")};
    return b;
}

const Lines& lines(const std::string& scenario) { return events_boot().output.lines.at(scenario); }

size_t reads_in(const std::string& scenario) {
    const auto& accesses = events_boot().ports.at(scenario);
    return std::count_if(accesses.begin(), accesses.end(), [](const PortAccess& a) { return a.kind == 'R'; });
}

size_t writes_to_inputs_in(const std::string& scenario) {
    const auto& accesses = events_boot().ports.at(scenario);
    return std::count_if(accesses.begin(), accesses.end(),
                         [](const PortAccess& a) { return a.kind == 'W' && a.port == 0x330; });
}

struct Event {
    unsigned offset;
    int type;
    long long seconds, nanoseconds;
};

// The scenario's output: "exit 0" from the listener, then its events.
std::vector<Event> events_after_exit(const std::string& scenario) {
    const Lines& out = lines(scenario);
    EXPECT_FALSE(out.empty()) << scenario;
    if (out.empty()) return {};
    EXPECT_EQ(out.front(), "exit 0") << scenario << ": the listener did not end by itself";
    std::vector<Event> events;
    for (auto line = out.begin() + 1; line != out.end(); ++line) {
        std::istringstream in(*line);
        Event e{};
        EXPECT_TRUE(in >> e.offset >> e.type >> e.seconds >> e.nanoseconds) << "not an event: " << *line;
        events.push_back(e);
    }
    return events;
}

void expect_increasing_times(const std::vector<Event>& events) {
    for (size_t i = 1; i < events.size(); ++i)
        EXPECT_LT(std::make_pair(events[i - 1].seconds, events[i - 1].nanoseconds),
                  std::make_pair(events[i].seconds, events[i].nanoseconds))
            << "event " << i;
}

TEST(InputEvents, GpiomonReportsEachEdgeOfItsLineInOrder) {
    const auto events = events_after_exit("events-both");
    ASSERT_EQ(events.size(), 6u);
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].offset, 16u) << "event " << i;
        EXPECT_EQ(events[i].type, i % 2 == 0 ? 1 : 0) << "event " << i << ": rising and falling alternate";
    }
    expect_increasing_times(events);
}

TEST(InputEvents, RisingEdgeOnlyReportsTheRisesOfTheLineThatChanged) {
    const auto events = events_after_exit("events-rising");
    ASSERT_EQ(events.size(), 2u);
    for (const Event& e : events) {
        EXPECT_EQ(e.offset, 16u);
        EXPECT_EQ(e.type, 1);
    }
    expect_increasing_times(events);
}

TEST(InputEvents, ADebounceLongerThanABurstReportsOneEdgeForIt) {
    EXPECT_EQ(lines("events-debounce"),
              (Lines{"plain: 17 rising 17 falling 17 rising 17 falling 17 rising", "debounced: 16 rising", "exit 0"}));
}

// The same flips as in events-both, watched on all 16 inputs: line 16 is
// "guard", line 17 "start". The first print lists every input.
TEST(InputEvents, WatchPrintsTheSameEdgesAsGpiomonFromTheDriversEvents) {
    const Lines& out = lines("events-watch");
    ASSERT_GE(out.size(), 19u);
    EXPECT_EQ(out[0], "exit 0") << "k40x watch did not end by itself";
    EXPECT_EQ(out[1].rfind("k40x: watch: the driver's input events from /dev/gpiochip", 0), 0u) << out[1];
    EXPECT_EQ(out[2], "guard 0");
    EXPECT_EQ(out[3], "start 0");
    std::string gpiomon_edges, watched_guard, watched_start;
    for (const Event& e : events_after_exit("events-both")) gpiomon_edges += std::to_string(e.type);
    const Lines changes(out.begin() + 18, out.end() - 1);  // after the 16 of the first print; before "polls"
    for (const std::string& line : changes) {
        if (line.rfind("guard ", 0) == 0)
            watched_guard += line.substr(6);
        else if (line.rfind("start ", 0) == 0)
            watched_start += line.substr(6);
        else
            ADD_FAILURE() << "not a change of guard or start: " << line;
    }
    EXPECT_EQ(watched_guard, gpiomon_edges) << "line 16's edges, 1 rising and 0 falling";
    EXPECT_EQ(watched_start, "101");
}

// Its reads of the input register are the driver's: its polls, the word its
// timer starts from, the one that gave the first print, and one per edge
// (gpiolib reads a line that has both edges requested to tell a rise from a
// fall). k40x reads nothing itself.
// Polling every 1 ms on its own, it would add about as many as the driver.
TEST(InputEvents, WatchOnADriverCardMakesNoReadsOfItsOwn) {
    const Lines& out = lines("events-watch");
    ASSERT_FALSE(out.empty());
    std::istringstream last(out.back());
    std::string word;
    size_t polls = 0;
    ASSERT_TRUE(last >> word >> polls) << out.back();
    ASSERT_EQ(word, "polls");
    EXPECT_GT(polls, 0u);
    const auto& accesses = events_boot().ports.at("events-watch");
    const size_t reads = std::count_if(accesses.begin(), accesses.end(),
                                       [](const PortAccess& a) { return a.kind == 'R' && a.port == 0x330; });
    const size_t edges = out.size() - 19;  // "exit 0", the mode, the first print's 16, ..., "polls"
    EXPECT_GE(reads, polls);
    EXPECT_LE(reads, polls + 2 + edges);
}

// No bus traffic while nobody listens: a second of flips, not one read.
TEST(InputEvents, NobodyListeningMeansNoReadOfTheCard) {
    EXPECT_EQ(lines("events-idle"), (Lines{"polls 0"}));
    EXPECT_GT(writes_to_inputs_in("events-idle"), 2u);
    EXPECT_EQ(reads_in("events-idle"), 0u);
}

TEST(InputEvents, WhileGpiomonListensTheDriverReadsTheInputWord) {
    const auto& accesses = events_boot().ports.at("events-both");
    const auto high = std::find(accesses.begin(), accesses.end(), PortAccess{'R', 0x331, 0xD9, 1});
    ASSERT_NE(high, accesses.end()) << "no poll of the input word";
    ASSERT_NE(high + 1, accesses.end());
    EXPECT_EQ((high + 1)->kind, 'R');
    EXPECT_EQ((high + 1)->port, 0x330);
}

TEST(InputEvents, AHeldLineRefusesTheUnloadAndItsReleaseStopsThePolls) {
    EXPECT_EQ(lines("events-unload"), (Lines{"rmmod: can't unload module 'k40x': Resource temporarily unavailable",
                                             "rmmod exit 1", "1"}));
    EXPECT_EQ(lines("events-released"), (Lines{"polls while released: 0", "rmmod exit 0"}));
    EXPECT_GT(writes_to_inputs_in("events-released"), 2u);
    EXPECT_EQ(reads_in("events-released"), 0u);
}

TEST(InputEvents, NoKernelWarning) { EXPECT_EQ(lines("events-kernel-log"), (Lines{"kernel warnings: 0"})); }

}  // namespace
}  // namespace machine
