// The rules of the cards file, as one table of keys and the checks of
// their values. Every program, and Python through libk40x, reads the file
// with these, so that all refuse a file alike.
#ifndef CARD_CARDS_RULES_H
#define CARD_CARDS_RULES_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "family.h"

namespace card {

// Where a key sits: [NAME], [NAME.channel.N], [NAME.output.N] / [NAME.input.N].
enum class Level { Card, Channel, Line };

// What a key's value must be.
enum class Kind {
    Family,    // "K406" or "K408"
    Base,      // integer port address; the family's window must end by 0xFFFF
    Range,     // a range's name (range.h)
    Label,     // letters, digits, - and _, starting with a letter
    Channels,  // table of channel numbers below the family's count
    Lines,     // table of digital line numbers 0..15
    Word,      // integer 0..0xFFFF: the word the card's outputs hold
    Flag,      // true or false
    Volts,     // a number, inside the channel's range
};

struct KeyRule {
    Level level;
    std::string_view key;
    Kind kind;
    std::string_view missing;  // for a required key: what it is; "" when optional
};

// The key's rule at that level; null for an unknown key.
const KeyRule* find_rule(Level level, std::string_view key);
// The rules of a level, in file order; ends at the first of another level.
const KeyRule* rules_of(Level level);
// "family, base, range, channel, output or input": the keys of a level.
std::string keys_of(Level level);

// Each check gives the error's text, or none when the value is good.
std::optional<std::string> check_name(std::string_view name);
std::optional<std::string> check_label(std::string_view label);
std::optional<std::string> check_family(std::string_view text, Family& family);
std::optional<std::string> check_range(std::string_view text, uint16_t& config);
// A base as written in the file (`0x2C0`, `300`, `"2C0"`): only hexadecimal
// with 0x is taken, since a bare 300 would be read as decimal where the
// command line reads it as hex.
std::optional<std::string> check_base_form(std::string_view written);
// The value text written after `base =` on a line of the file, if any.
std::optional<std::string> written_base(std::string_view line);
// family is known only when the card's family is good.
std::optional<std::string> check_base(int64_t value, const std::optional<Family>& family);
// The 16-bit word the outputs hold when the driver loads.
std::optional<std::string> check_word(int64_t value, uint16_t& word);
// The ISA add-in range 0x100..0x3FF: a window outside it (a chipset's
// reset, DMA or interrupt ports) is taken only with any_base = true.
inline constexpr uint16_t kAddInFirst = 0x100;
inline constexpr uint16_t kAddInLast = 0x3FF;
// A channel's safe volts: inside its range, which it must have (range is
// its config code, none when neither the channel nor the card gives one).
std::optional<std::string> check_safe(double volts, const std::optional<uint16_t>& range,
                                      const std::string& card, uint16_t channel);
std::optional<std::string> check_add_in(uint16_t base, Family family, bool any_base);
// A table key under channel/output/input: a decimal number without leading
// zeros, below `count`.
std::optional<std::string> check_number(std::string_view text, Kind kind,
                                        const std::optional<Family>& family, uint16_t& number);

}  // namespace card

#endif
