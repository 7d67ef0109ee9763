// What a simulated card shows at a base address, decoded from the port
// space file exactly as the libraries drive the registers: the last code of
// every analog channel, the output word, the input word.
#ifndef CARD_CARD_STATE_H
#define CARD_CARD_STATE_H

#include <array>
#include <cstdint>
#include <optional>

#include "family.h"
#include "simcard.h"

namespace card {

struct CardState {
    std::array<uint16_t, registers::kK408Channels> codes{};  // unused channels stay 0
    uint16_t outputs = 0;
    uint16_t inputs = 0;
    uint64_t access_count = 0;

    bool operator==(const CardState&) const = default;
};

// The code last written to a channel (high part bits 3..0, low part).
uint16_t written_code(const portsim::SimCard& sim, uint16_t base, uint16_t channel);

CardState read_card(const portsim::SimCard& sim, Family family, uint16_t base);

// Sets the input plane so that a program reading the card's inputs through
// this family's layout gets `word`.
void set_inputs(portsim::SimCard& sim, Family family, uint16_t base, uint16_t word);

}  // namespace card

#endif
