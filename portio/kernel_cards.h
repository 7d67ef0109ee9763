// How the kernel-driver backend finds the card a port belongs to, as pure
// functions: the card list comes from the device names /dev/k40x-<base>,
// each card's window from the driver once its file is open, and a call's
// two accesses become one driver transfer when they fall in one card.
#ifndef PORTIO_KERNEL_CARDS_H
#define PORTIO_KERNEL_CARDS_H

#include <cstdint>
#include <string_view>

#include "backend.h"

namespace portio::kernel {

// The driver serves at most this many cards.
constexpr int kMaxCards = 8;

// The device file name prefix under /dev.
constexpr std::string_view kNamePrefix = "k40x-";

// Reads a device name "k40x-<base>", base in lower-case hex without leading
// zeros (the driver's spelling, e.g. "k40x-2c0"), 0..0xFFFF. Returns false
// for any other name.
bool parse_card_name(std::string_view name, uint16_t* base);

// Among `count` card bases sorted ascending, the card that may hold `port`:
// the one with the greatest base not above it. Windows never overlap (the
// driver refuses that), so no other card can hold it. -1 when every base is
// above the port.
int candidate_card(const uint16_t* sorted_bases, int count, Word port);

// Where one access goes: a card and the offset in its window, or nowhere.
struct Route {
    int card = -1;  // -1: outside every card the driver serves
    uint8_t offset = 0;
};

// The route of `port` to the card `card` with window [base, base + window):
// nowhere when card is -1 or the port lies outside that window.
Route route_in_window(int card, uint16_t base, uint16_t window, Word port);

// One driver transfer of a pair: `count` accesses to one card, taking the
// pair's accesses `index[0..count)` (0 the first, 1 the second).
struct Transfer {
    int card;
    int count;
    uint8_t offset[2];
    uint8_t index[2];
};

// A pair's transfers, in the order they run. Both accesses in one card make
// one transfer, so nothing comes between them; otherwise each access that
// has a card makes its own, the first before the second, and an access
// outside every card makes none.
struct Plan {
    int count = 0;
    Transfer transfer[2];
};

Plan plan_pair(Route first, Route second);

}  // namespace portio::kernel

#endif
