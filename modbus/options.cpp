/*
 * Turns the command-line words into Options or a UsageError. Parser::run scans the arguments once:
 * flags take effect at once and valued options go to option(), except --safe-outputs and
 * --safe-millivolts, which are held back. After the scan the card comes from FAMILY BASE or from a
 * name in the cards file, given as the one positional word or by --instance. Only then are the
 * watchdog's safe values checked, because that needs the family, the start ranges and the named
 * card. Last come the armed state and the default allow list.
 */
#include "options.h"

#include <arpa/inet.h>
#include <cmath>
#include <netinet/in.h>

#include "numbers.h"
#include "range.h"

namespace modbus_node {

std::string usage_text() {
    return
    "usage: k40x-modbus FAMILY BASE [options]\n"
    "       k40x-modbus CARD [options]\n"
    "Serves one K406 or K408 card (FAMILY) at the hex port address BASE to\n"
    "Modbus TCP clients; or the card named CARD in the cards file\n"
    "(/etc/k40x/cards.toml, see k40x cards --help), whose channels' ranges\n"
    "are the config registers' values at start.\n"
    "\n"
    "  --listen ADDRESS:PORT     where to listen (default 127.0.0.1:1502;\n"
    "                            [::1]:1502 for IPv6; port 0 picks a free one)\n"
    "  --allow CIDR              client networks let in, repeatable\n"
    "                            (default: loopback clients only)\n"
    "  --read-only               refuse every write (exception 1)\n"
    "  --max-clients N           connections at once, 1..1024 (default 8)\n"
    "  --idle-timeout SECONDS    close a connection silent that long\n"
    "                            (default 60; 0 never)\n"
    "  --range R                 every channel's range at start: " + card::range_names() + ",\n"
    "                            or the config code 0..3 (default 0..5); for a\n"
    "                            CARD, instead of the file's ranges, and needed\n"
    "                            when the file gives a channel none\n"
    "  --instance NAME           the card's name when the command line gives\n"
    "                            neither FAMILY BASE nor CARD (for the systemd\n"
    "                            unit: k40x-modbus@NAME)\n"
    "  --watchdog SECONDS        when no write request came for that long, write\n"
    "  --safe-outputs PATTERN      these outputs (hex; for a CARD also output\n"
    "                              labels such as pump,fan) once\n"
    "  --safe-millivolts LIST      and these millivolts: one value for every\n"
    "                              channel, or one per channel, comma-separated,\n"
    "                              empty to leave a channel as it is\n"
    "  --latch                   the watchdog's safe state stays, every write\n"
    "                            refused, until coil 100 is written 1 (as a\n"
    "                            kernel trip does)\n"
    "\n"
    "With the k40x kernel driver, the card is armed while the server runs when\n"
    "the cards file gives CARD a safe state (safe_outputs, safe), or else with\n"
    "--safe-outputs and --safe-millivolts: a crash of the server trips it.\n"
    "Discrete input 100 reads 1 while the card is tripped; coil 100 written 1\n"
    "clears the trip (a write: --read-only refuses it).\n"
    "\n"
    "  --allow-no-access         start even without port access\n"
    "  --verbose                 log every request\n"
    "  --help                    this text\n"
    "  --version                 the version\n";
}

namespace {

using k40x::parse_decimal;
using k40x::parse_hex;

// Reuses the decimal parser for volts and accepts 0..86400 inclusive. Whether 0 is allowed is each
// caller's choice: --idle-timeout takes it, --watchdog does not.
std::optional<double> parse_seconds(std::string_view text) {
    const auto value = k40x::parse_volts(text);
    if (!value || *value < 0 || *value > 86400) return std::nullopt;
    return static_cast<double>(*value);
}

// An optional leading minus, then a magnitude of at most 32767, so the result spans -32767..32767.
std::optional<int16_t> parse_millivolts(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    const auto magnitude = parse_decimal(text, 32767);
    if (!magnitude) return std::nullopt;
    return static_cast<int16_t>(negative ? -static_cast<int>(*magnitude) : static_cast<int>(*magnitude));
}

// "host:port" or "[v6host]:port", numeric addresses only.
bool parse_listen(std::string_view text, Options& options) {
    // The last colon splits, so an IPv6 host's own colons stay in the host: "[::1]:1502" gives
    // host "[::1]" and port "1502". Port 0 passes, which asks for a free port.
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return false;
    std::string_view host = text.substr(0, colon);
    const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
    if (bracketed) host = host.substr(1, host.size() - 2);
    const auto port = parse_decimal(text.substr(colon + 1), 65535);
    if (!port) return false;
    const std::string name(host);
    uint8_t buffer[16];
    // The brackets alone choose the family, so an unbracketed IPv6 host such as "::1:1502" fails.
    const int family = bracketed ? AF_INET6 : AF_INET;
    if (inet_pton(family, name.c_str(), buffer) != 1) return false;
    // Stored only after host and port both parse, so a rejected value leaves the earlier listen
    // address.
    options.listen_host = name;
    options.listen_port = static_cast<uint16_t>(*port);
    return true;
}

// One value for every channel, or a comma-separated value per channel.
bool parse_safe_millivolts(std::string_view text, SafeState& safe) {
    // Every comma ends an item and empty items are kept: "1000,,2000" gives "1000", "" and "2000".
    // The last substr runs to the end because the length is npos.
    std::vector<std::string_view> items;
    for (size_t start = 0;;) {
        const size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // More items than slots (eight) is an error.
    if (items.size() > safe.millivolts.size()) return false;
    for (size_t i = 0; i < safe.millivolts.size(); ++i) {
        // A single item applies to every slot; otherwise item i, or empty past the list. "500"
        // sets all eight slots, while "500,600" sets slots 0 and 1 only.
        const std::string_view item = items.size() == 1 ? items[0] : i < items.size() ? items[i] : "";
        // An empty item leaves the slot as it was, so the channel keeps its output when the
        // watchdog fires.
        if (item.empty()) continue;
        safe.millivolts[i] = parse_millivolts(item);
        if (!safe.millivolts[i]) return false;
    }
    return true;
}

// Used for one run: range_, named_ and instance_ are filled during the scan and read after it, so
// the options may come in any order relative to the card.
class Parser {
public:
    explicit Parser(const CardsLoader& cards) : cards_(cards) {}
    std::variant<Options, UsageError> run(const std::vector<std::string_view>& args);

private:
    std::optional<UsageError> take_card(std::string_view name);
    std::optional<UsageError> take_family_base(std::string_view family, std::string_view base);

    const CardsLoader& cards_;
    std::optional<uint16_t> range_;      // --range
    std::optional<card::NamedCard> named_;  // the card, when given by name
    // Points into the caller's argument strings.
    std::optional<std::string_view> instance_;
    std::optional<UsageError> option(std::string_view name, std::string_view value);
    std::optional<card::SafeState> armed_state() const;
    std::optional<UsageError> check_watchdog(std::optional<std::string_view> outputs,
                                             std::optional<std::string_view> millivolts);

    Options options_;
};

// bad("--max-clients", "0", "a number 1..1024") gives: bad --max-clients "0": expected a number
// 1..1024.
UsageError bad(std::string_view name, std::string_view value, std::string_view expected) {
    return {"bad " + std::string(name) + " \"" + std::string(value) + "\": expected " +
            std::string(expected)};
}

// Names not handled here return no error, since run passes only names it knows. A repeated option
// overrides the earlier one, except --allow, whose networks accumulate.
std::optional<UsageError> Parser::option(std::string_view name, std::string_view value) {
    if (name == "--listen") {
        if (!parse_listen(value, options_))
            return bad(name, value, "a numeric ADDRESS:PORT, e.g. 127.0.0.1:1502 or [::1]:1502");
    } else if (name == "--allow") {
        const auto network = parse_network(value);
        if (!network) return bad(name, value, "a network such as 192.168.1.0/24 or ::1");
        options_.allow.add(*network);
        // Any --allow replaces the loopback default, which run sets only when none was given.
        options_.allow_given = true;
    } else if (name == "--max-clients") {
        const auto n = parse_decimal(value, 1024);
        if (!n || *n == 0) return bad(name, value, "a number 1..1024");
        options_.max_clients = static_cast<unsigned>(*n);
    } else if (name == "--idle-timeout") {
        const auto seconds = parse_seconds(value);
        if (!seconds) return bad(name, value, "seconds, 0..86400");
        options_.idle_seconds = *seconds;
    } else if (name == "--range") {
        const auto config = card::parse_range(value);
        if (!config) return bad(name, value, card::range_names() + " (or config code 0..3)");
        range_ = *config;
    } else if (name == "--instance") {
        instance_ = value;
    } else if (name == "--watchdog") {
        const auto seconds = parse_seconds(value);
        if (!seconds || *seconds == 0) return bad(name, value, "seconds above 0, up to 86400");
        // emplace resets any earlier watchdog state. The outputs and millivolts are filled in by
        // check_watchdog after the scan.
        options_.watchdog.emplace().seconds = *seconds;
    }
    return std::nullopt;
}

// --safe-outputs and --safe-millivolts must come with --watchdog, and --watchdog needs
// --safe-outputs. The millivolts are optional, so without them no channel gets a safe value.
std::optional<UsageError> Parser::check_watchdog(std::optional<std::string_view> outputs,
                                                 std::optional<std::string_view> millivolts) {
    if (!options_.watchdog) {
        if (outputs || millivolts)
            return UsageError{"--safe-outputs and --safe-millivolts need --watchdog"};
        return std::nullopt;
    }
    if (!outputs) return UsageError{"--watchdog needs --safe-outputs PATTERN"};
    SafeState& safe = *options_.watchdog;
    // Output labels, as k40x do takes them, win over the same hex.
    const auto labels = named_ ? card::labels_pattern(*named_, *outputs) : std::nullopt;
    const auto hex = parse_hex(*outputs, 0xFFFF);
    if (labels)
        safe.outputs = *labels;
    else if (hex)
        safe.outputs = static_cast<uint16_t>(*hex);
    else
        return bad("--safe-outputs", *outputs,
                   named_ ? "a hex 16-bit pattern 0..FFFF or output labels such as pump,fan"
                          : "a hex 16-bit pattern 0..FFFF");
    // Without --safe-millivolts every slot stays empty and only the output word is written.
    if (millivolts && !parse_safe_millivolts(*millivolts, safe))
        return bad("--safe-millivolts", *millivolts, "millivolts, one or one per channel");
    const unsigned channels = card::info(options_.family).channels;
    for (unsigned ch = 0; ch < safe.millivolts.size(); ++ch) {
        const auto& mv = safe.millivolts[ch];
        if (!mv) continue;
        // A value in any slot at or past the card's channel count is refused.
        if (ch >= channels)
            return bad("--safe-millivolts", *millivolts, "no more values than channels");
        // Checked against the start ranges. Node checks again against the range current when the
        // watchdog fires, since a client may change it.
        const card::Range& range = card::range(options_.start_ranges[ch]);
        if (*mv < range.low * 1000 || *mv > range.high * 1000)
            return bad("--safe-millivolts", *millivolts,
                       std::string("values within the channels' range ") + range.name + " V");
    }
    return std::nullopt;
}

// A safe state in the cards file wins over the command line's. Otherwise the watchdog's values are
// used, with channels that have no value marked kSafeKeep. Codes come from the start ranges,
// computed once here.
std::optional<card::SafeState> Parser::armed_state() const {
    if (named_ && named_->has_safe_state()) return card::safe_state(*named_);
    if (!options_.watchdog) return std::nullopt;
    const SafeState& safe = *options_.watchdog;
    card::SafeState state{};
    state.codes.fill(card::kSafeKeep);
    for (unsigned ch = 0; ch < card::info(options_.family).channels; ++ch)
        if (safe.millivolts[ch])  // as the watchdog writes them: through the library's conversion
            state.codes[ch] = card::volts_to_code(options_.start_ranges[ch],
                                                  static_cast<float>(*safe.millivolts[ch]) / 1000.0f);
    state.outputs = safe.outputs;
    return state;
}

// --help and --version return at once, so words after them, even unknown ones, are not checked.
std::variant<Options, UsageError> Parser::run(const std::vector<std::string_view>& args) {
    std::vector<std::string_view> positional;
    std::optional<std::string_view> safe_outputs, safe_millivolts;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options_.help = true;
            return options_;
        }
        if (arg == "--version") {
            options_.version = true;
            return options_;
        }
        if (arg == "--read-only") {
            options_.read_only = true;
        } else if (arg == "--allow-no-access") {
            options_.allow_no_access = true;
        } else if (arg == "--verbose") {
            options_.verbose = true;
        } else if (arg == "--latch") {
            options_.latch = true;
        } else if (arg.starts_with("--")) {
            static constexpr std::string_view kWithValue[] = {
                "--listen", "--allow", "--max-clients", "--idle-timeout", "--range",
                "--watchdog", "--safe-outputs", "--safe-millivolts", "--instance"};
            bool known = false;
            for (const auto name : kWithValue) known = known || arg == name;
            if (!known) return UsageError{"unknown option " + std::string(arg)};
            // A valued option given as the last word has nothing to take.
            if (i + 1 >= args.size()) return UsageError{std::string(arg) + " needs a value"};
            // The next word is taken as the value even when it starts with "--".
            const std::string_view value = args[++i];
            if (arg == "--safe-outputs") {
                safe_outputs = value;
            } else if (arg == "--safe-millivolts") {
                safe_millivolts = value;
            } else if (auto error = option(arg, value)) {
                return *error;
            }
        } else {
            positional.push_back(arg);
        }
    }
    // --instance counts only when the command line names no card itself.
    if (positional.empty() && instance_) positional.push_back(*instance_);
    std::optional<UsageError> card_error;
    // A lone family name is read as a missing BASE rather than as a card name.
    if (positional.size() == 1 && card::parse_family(positional[0]))
        return UsageError{"expected FAMILY BASE or CARD (see --help): BASE is missing"};
    if (positional.size() == 1)
        card_error = take_card(positional[0]);
    else if (positional.size() == 2)
        card_error = take_family_base(positional[0], positional[1]);
    else
        return UsageError{"expected FAMILY BASE or CARD (see --help)"};
    if (card_error) return *card_error;
    // Runs after the card is known, because check_watchdog needs the family, the start ranges and
    // named_.
    if (auto error = check_watchdog(safe_outputs, safe_millivolts)) return *error;
    // Checked after check_watchdog, which has already refused --safe-outputs without --watchdog.
    if (options_.latch && !options_.watchdog) return UsageError{"--latch needs --watchdog"};
    options_.armed_state = armed_state();
    if (!options_.allow_given) options_.allow = AddressFilter::loopback_only();
    return options_;
}

// Every channel starts at the --range value, or at config code 0 without it.
std::optional<UsageError> Parser::take_family_base(std::string_view family_text, std::string_view base_text) {
    const auto family = card::parse_family(family_text);
    if (!family) return bad("FAMILY", family_text, "K406 or K408");
    options_.family = *family;
    const auto base = parse_hex(base_text, 0xFFFF);
    if (!base) return bad("BASE", base_text, "a hex port address 0..FFFF");
    options_.base = static_cast<uint16_t>(*base);
    options_.start_ranges.fill(range_.value_or(0));
    return std::nullopt;
}

// The card's family, base and ranges from the cards file; --range wins,
// with a warning for each channel whose range it changes.
std::optional<UsageError> Parser::take_card(std::string_view name) {
    // On success the family, base and name come from the file, and named_ is kept for output
    // labels and the file's safe state. A channel with no range in the file, and no --range, is an
    // error.
    const auto named = card::find_named_card(
        name, cards_, "expected K406 or K408 with a BASE, or the name of a card in the cards file");
    if (const auto* error = std::get_if<UsageError>(&named)) return *error;
    const card::NamedCard* found = &std::get<card::NamedCard>(named);
    options_.family = found->family;
    options_.base = found->base;
    options_.card_name = found->name;
    named_ = *found;
    for (uint16_t ch = 0; ch < card::info(found->family).channels; ++ch) {
        const auto file = found->channel_range(ch);
        if (!range_ && !file) return UsageError{card::no_range_message(*found, ch)};
        if (range_ && file && *file != *range_)
            options_.warnings.push_back(card::range_differs(*found, ch, *range_, *file));
        options_.start_ranges[ch] = range_ ? *range_ : *file;
    }
    return std::nullopt;
}

}  // namespace

// Each call gets a fresh Parser, so no state carries over between calls.
std::variant<Options, UsageError> parse_options(const std::vector<std::string_view>& args,
                                                const CardsLoader& cards) {
    return Parser(cards).run(args);
}

}  // namespace modbus_node
