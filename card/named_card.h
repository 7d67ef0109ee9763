// A card named in the cards file: its family, base address, the ranges its
// channels are jumpered to, and the labels of its channels and lines. No
// file or port is touched here (cards_file.h reads the file).
#ifndef CARD_NAMED_CARD_H
#define CARD_NAMED_CARD_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "family.h"

namespace card {

inline constexpr uint16_t kDigitalLines = 16;

// What a label names: an analog channel, a digital output or input line.
enum class LineKind { Channel, Output, Input };

struct NamedCard {
    std::string name;
    Family family = Family::K406;
    uint16_t base = 0;
    std::optional<uint16_t> range;  // config code of every channel without its own
    std::array<std::optional<uint16_t>, registers::kK408Channels> channel_ranges{};
    std::array<std::string, registers::kK408Channels> channel_labels;  // "" for none
    std::array<std::string, kDigitalLines> output_labels;
    std::array<std::string, kDigitalLines> input_labels;
    std::optional<uint16_t> outputs;  // the word the outputs hold at load, when known
    // The safe state a trip writes: a channel's volts (in its range), the
    // whole output word; none keeps the channel's value, or the outputs'.
    std::array<std::optional<float>, registers::kK408Channels> channel_safe{};
    std::optional<uint16_t> safe_outputs;
    bool any_base = false;             // the window may lie outside 0x100..0x3FF
    std::string file;  // where the card is described, for messages
    unsigned line = 0;       // of its table there
    unsigned base_line = 0;  // of its base there

    // Whether the file gives the card a safe state, so it can be armed.
    bool has_safe_state() const;
    // The channel's own range, else the card's, else none.
    std::optional<uint16_t> channel_range(uint16_t channel) const;
    // The label of a channel or line, "" for none.
    const std::string& label(LineKind kind, uint16_t number) const;
    // A channel or line by its decimal number (below the family's channel
    // count, or 16 lines) or by its label; none when it is neither.
    std::optional<uint16_t> find(LineKind kind, std::string_view text) const;
};

// Why a program that needs a channel's range refuses to guess it: "rig
// channel 2 has no range: give --range R, or range = "R" under [rig] or
// [rig.channel.2] in FILE".
std::string no_range_message(const NamedCard& card, uint16_t channel);

// "pump,fan": output labels joined by commas, as a pattern with those
// outputs on and the others off; none unless every item is an output label.
std::optional<uint16_t> labels_pattern(const NamedCard& card, std::string_view text);

// "pump, fan": the card's labels of that kind, in line order; "" for none.
std::string labels_of(const NamedCard& card, LineKind kind);

// Of `names`, the one nearest to `text` (at most two letters off, letter
// case aside), for a "did you mean"; "" when none is that near.
std::string nearest_name(std::string_view text, const std::vector<std::string>& names);

// "0x2C0..0x2D1": the ports the card answers on.
std::string window_text(Family family, uint16_t base);

// Whether two card names are the same, letter case aside.
bool same_name(std::string_view a, std::string_view b);

// The card of that name, letter case aside; null when there is none.
const NamedCard* find_card(const std::vector<NamedCard>& cards, std::string_view name);

// Text in double quotes, control characters escaped as \xNN, so that a
// message stays one line; the cards file's readers in every language quote
// the same way.
std::string quoted(std::string_view text);

}  // namespace card

#endif
