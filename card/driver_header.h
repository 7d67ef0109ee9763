// The cards built into the kernel module: a C header generated from the
// system's cards file at module build time (DKMS), for kernels under
// lockdown, which refuse the base= parameter. The module serves these
// cards when loaded without base=, and publishes the summary line as its
// modinfo field builtin_cards, so that doctor can tell a stale list.
#ifndef CARD_DRIVER_HEADER_H
#define CARD_DRIVER_HEADER_H

#include <optional>
#include <string>
#include <vector>

#include "named_card.h"

namespace card {

// One card's range= entry for the driver: one range when every channel
// agrees, else one per channel joined by ':'; none when a channel has none
// (the driver then takes 0..5 for all of them).
std::optional<std::string> driver_range(const NamedCard& card);

// The card list as one line, the same for the same cards:
// "rig=K408@0x2c0 range=0..10 outputs=-1; low=K406@0x90 range=- outputs=0x1234 any_base".
std::string driver_summary(const std::vector<NamedCard>& cards);

// The whole header: K40X_BUILTIN_SOURCE (the file's path),
// K40X_BUILTIN_SUMMARY (driver_summary) and the table k40x_builtin_cards of
// struct k40x_builtin_card, one entry per card in file order.
std::string driver_header(const std::vector<NamedCard>& cards, const std::string& source);

}  // namespace card

#endif
