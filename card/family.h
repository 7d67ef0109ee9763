// The three ways a card's registers can be driven: the K406 and K408
// families through libK406, and the K408 family through the legacy library
// (opposite byte order on the digital registers).
#ifndef CARD_FAMILY_H
#define CARD_FAMILY_H

#include <cstdint>
#include <optional>
#include <string_view>

#include "register_layout.h"

namespace card {

enum class Family { K406, K408, K408Legacy };

struct FamilyInfo {
    const char* name;  // "K406", "K408", "K408 legacy"
    uint16_t channels;
    registers::DigitalLayout outputs;
    registers::DigitalLayout inputs;
    uint16_t window;  // ports from the base the card answers on
};

const FamilyInfo& info(Family family);

// "K406" or "K408", any letter case; the legacy byte order is not a family
// a user names on the command line.
std::optional<Family> parse_family(std::string_view text);

}  // namespace card

#endif
