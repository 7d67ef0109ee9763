// The server's command line: a pure function from the arguments to the
// options or to one error line, so nothing starts on a bad command line.
#ifndef MODBUS_OPTIONS_H
#define MODBUS_OPTIONS_H

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "address_filter.h"
#include "card_argument.h"
#include "fail_safe.h"
#include "family.h"

namespace modbus_node {

// What the watchdog writes when no write request came for `seconds`.
struct SafeState {
    double seconds = 0;
    uint16_t outputs = 0;
    // Per channel: the millivolts to write, or nothing to leave it as it is.
    std::array<std::optional<int16_t>, 8> millivolts{};
};

struct Options {
    card::Family family = card::Family::K406;
    uint16_t base = 0;
    std::string listen_host = "127.0.0.1";  // numeric IPv4 or IPv6 address
    uint16_t listen_port = 1502;            // 0: any free port, logged at start
    AddressFilter allow;                    // loopback only unless --allow is given
    bool allow_given = false;
    bool read_only = false;
    unsigned max_clients = 8;
    double idle_seconds = 60;               // 0: never close an idle connection
    std::array<uint16_t, 8> start_ranges{};  // config code of each channel at start
    std::optional<std::string> card_name;     // the card was given by its name
    std::vector<std::string> warnings;        // logged at start
    std::optional<SafeState> watchdog;
    bool latch = false;  // the watchdog's safe state latches until coil 100 clears it
    // The safe state the card is armed with in the kernel driver: the cards
    // file's, else the watchdog's --safe-… values; none arms nothing.
    std::optional<card::SafeState> armed_state;
    bool allow_no_access = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
};

using card::CardsLoader;
using card::UsageError;

std::variant<Options, UsageError> parse_options(const std::vector<std::string_view>& args,
                                                const CardsLoader& cards = {});

// The --help text.
std::string usage_text();

}  // namespace modbus_node

#endif
