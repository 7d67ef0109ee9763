// The cards file: named cards in TOML, read with toml++ and checked against
// cards_rules.h. A bad file gives one line naming the file, the line and the
// key; nothing is used from it then.
//
//   [rig]                  # a card, by its name
//   family = "K408"
//   base = 0x2C0
//   range = "-10..10"      # every channel's, unless the channel says otherwise
//   safe_outputs = 0x0000  # the whole output word on a trip (fail_safe.h)
//   [rig.channel.4]
//   range = "0..10"
//   label = "heater"
//   safe = 0.0             # volts on a trip, in the channel's range
//   [rig.output.3]
//   label = "pump"
//   [rig.input.5]
//   label = "door-closed"
#ifndef CARD_CARDS_FILE_H
#define CARD_CARDS_FILE_H

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "named_card.h"

namespace card {

// "PATH:LINE: KEY: what is wrong", "PATH:LINE: what the TOML parser says",
// or "PATH: why it cannot be read"; one line.
struct CardsError {
    std::string message;
};

using CardsResult = std::variant<std::vector<NamedCard>, CardsError>;

// One file's text; `path` is used in messages only. Of several faults, the
// one on the earliest line is reported (then by key), in every language.
// Windows are checked, as in merge_cards(), once all else is good. The cards
// come in file order.
CardsResult parse_cards(std::string_view text, const std::string& path);

// One file from disk: unreadable is an error, as is anything parse_cards
// refuses.
CardsResult read_cards_file(const std::string& path);

// The cards of several files read in order: a later file's card replaces an
// earlier one of the same name (letter case aside) and goes to its place in
// the list. Then no two windows may overlap: the later card of the first
// such pair is reported, at its base.
CardsResult merge_cards(const std::vector<std::vector<NamedCard>>& files);

}  // namespace card

#endif
