// The ports a panel's library calls touch on a card at base 0x2C0, by
// family, for checking a simulated card's trace and planes.
#ifndef PANEL_TESTS_CARD_PORTS_H
#define PANEL_TESTS_CARD_PORTS_H

#include <cstdint>

#include "panel_variant.h"

struct CardPorts {
    uint16_t di_first;   // read first: inputs 15..8
    uint16_t di_second;  // read second: inputs 7..0
    uint16_t do_first;   // written first: outputs 7..0
    uint16_t do_second;  // written second: outputs 15..8
};

inline CardPorts card_ports(const PanelVariant& variant, uint16_t base) {
    if (variant.channels == 8) {
        return {static_cast<uint16_t>(base + 0x11), static_cast<uint16_t>(base + 0x10),
                static_cast<uint16_t>(base + 0x10), static_cast<uint16_t>(base + 0x11)};
    }
    return {static_cast<uint16_t>(base + 0x0E), static_cast<uint16_t>(base + 0x0F),
            static_cast<uint16_t>(base + 0x0D), static_cast<uint16_t>(base + 0x0C)};
}

#endif
