/*
 * Decodes a simulated card's state from the port bytes the simulator recorded, using each family's
 * register offsets. written_code rebuilds an analog code from a high and a low byte. read_card
 * gathers every channel, the written output word and the input word. set_inputs works the other
 * way for inputs, splitting a word into the two input bytes that read_card and the libraries read
 * back.
 */
#include "card_state.h"

namespace card {
namespace {

// The sum is cut to 16 bits, as port addresses are.
uint16_t port(uint16_t base, uint16_t offset) { return static_cast<uint16_t>(base + offset); }

}  // namespace

uint16_t written_code(const portsim::SimCard& sim, uint16_t base, uint16_t channel) {
    const uint16_t high = port(base, registers::analog_high_offset(channel));
    // Only bits 3..0 of the high port count, and the low byte sits on the next port: high 0x1A and
    // low 0xBC give (0x0A << 8) | 0xBC = 0xABC.
    return static_cast<uint16_t>((sim.written(high) & 0x0F) << 8 |
                                 sim.written(port(high, 1)));
}

CardState read_card(const portsim::SimCard& sim, Family family, uint16_t base) {
    const FamilyInfo& f = info(family);
    CardState state;
    // Count first: a change racing with this read shows up on the next one.
    state.access_count = sim.access_count();
    for (uint16_t c = 0; c < f.channels; ++c) state.codes[c] = written_code(sim, base, c);
    state.outputs = static_cast<uint16_t>(sim.written(port(base, f.outputs.high_offset)) << 8 |
                                          sim.written(port(base, f.outputs.low_offset)));
    // Inputs are read from the input plane that set_inputs fills, not from the bytes a program
    // wrote.
    state.inputs = static_cast<uint16_t>(sim.input(port(base, f.inputs.high_offset)) << 8 |
                                         sim.input(port(base, f.inputs.low_offset)));
    return state;
}

void set_inputs(portsim::SimCard& sim, Family family, uint16_t base, uint16_t word) {
    const registers::DigitalLayout& in = info(family).inputs;
    // The high byte goes to the high port and the low byte to the low one, matching how read_card
    // rebuilds the word.
    sim.set_input(port(base, in.high_offset), static_cast<uint8_t>(word >> 8));
    sim.set_input(port(base, in.low_offset), static_cast<uint8_t>(word));
}

}  // namespace card
