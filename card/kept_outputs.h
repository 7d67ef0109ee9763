// The output word a card holds, where it can be known: the card's outputs
// cannot be read back, so changing one line needs the whole word.
#ifndef CARD_KEPT_OUTPUTS_H
#define CARD_KEPT_OUTPUTS_H

#include <cstdint>
#include <optional>

#include "family.h"

namespace card {

// The word the k40x driver keeps for its card at `base` (K40X_IOC_OUTPUTS on
// /dev/k40x-<base>, opened read-only); none when there is no such card, no
// access to it, or the driver knows no word.
std::optional<uint16_t> driver_outputs(uint16_t base);

// With a simulated port space file (non-null, not empty): that card's
// written word, as the family's library wrote it; otherwise the driver's
// kept word (none for the K408 as libK408 drives it).
std::optional<uint16_t> kept_outputs(const char* sim_path, Family family, uint16_t base);

}  // namespace card

#endif
