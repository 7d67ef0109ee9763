// A fully parsed k40x command line: what to do, on which card, with which
// values. Produced by parse_args() only when every argument is valid, so
// nothing acts on a half-understood command.
#ifndef TOOLS_K40X_COMMAND_H
#define TOOLS_K40X_COMMAND_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "family.h"
#include "named_card.h"
#include "realtime.h"

namespace k40x {

enum class Action { Help, Da, Hex, Do, Di, Watch, Trace, Doctor, Ramp, Play, Cards, Arm, Safe };

// How di and watch print the input word.
enum class Format { Hex, Bin, Lines };

inline constexpr unsigned kDefaultIntervalMs = 100;
inline constexpr unsigned kMaxIntervalMs = 60000;

// Timed output: the ramp's default rate (the bounds are in timed_limits.h).
inline constexpr double kDefaultRampHz = 100;

// Who keeps the time of ramp and play: the kernel driver's timer where it
// serves the card (Auto's first choice), or this process.
enum class Timing { Auto, Kernel, Process };

// How ramp and play report their timing.
enum class StatsFormat { Text, Json };

struct Command {
    Action action = Action::Help;
    Action help_topic = Action::Help;  // for Help: the subcommand, or Help for all
    card::Family family = card::Family::K406;
    uint16_t base = 0;
    bool has_card = false;  // doctor: FAMILY and BASE, or a card's name, were given
    std::optional<card::NamedCard> named;  // the card was given by its name in the cards file
    std::vector<std::string> warnings;     // one line each, printed before anything is done
    uint16_t channel = 0;
    float volts = 0;
    std::optional<uint16_t> range;  // config code 0..3: --range, else the cards file's
    uint16_t code = 0;
    uint16_t pattern = 0;
    Format format = Format::Hex;
    unsigned interval_ms = kDefaultIntervalMs;
    std::optional<uint64_t> count;  // watch/trace: stop after this many lines
    std::optional<uint64_t> last;   // trace: start with the newest this many accesses
    bool follow = false;
    bool json = false;        // di, watch, doctor, cards: JSON on standard output
    bool timestamps = false;  // watch: each print starts with the time it was read
    bool verbose = false;     // watch: say whether the changes come from the kernel or a poll
    std::string file;  // trace: the port space ("": PORTIO_SIM's); play: the rows, "-" for standard input

    // ramp and play
    std::optional<float> from, to;  // ramp: volts
    double rate = 0;                // ramp: V/s
    double hz = kDefaultRampHz;     // updates per second
    std::vector<uint16_t> channels;  // play: one column per channel, in order
    std::vector<uint16_t> ranges;    // play: each column's config code
    std::optional<uint64_t> loops = 1;  // play: times through the rows; none: until interrupted
    timing::RealtimeMode realtime = timing::RealtimeMode::Off;
    std::optional<int64_t> spin_ns;  // waited out on the clock before each deadline; none: learned
    StatsFormat stats = StatsFormat::Text;
    Timing timing = Timing::Auto;
    std::string stats_file;  // --stats-file: the report as JSON there too ("": none)

    // cards
    bool check = false;     // --check: only validate the files
    bool modprobe = false;  // --modprobe: the kernel driver's options line
    bool driver_header = false;  // --driver-header: the cards built into the module

    // arm and safe
    uint32_t heartbeat_ms = 0;              // arm --heartbeat: 0 for none
    std::vector<std::string> command_line;  // arm: COMMAND and its ARGS
    bool clear = false;                     // safe --clear
};

}  // namespace k40x

#endif
