// The libK406 entry points of a card family, so code that drives a card is
// written once for both families. Header only: its user links libK406.
#ifndef CARD_FAMILY_CALLS_H
#define CARD_FAMILY_CALLS_H

#include <cstdint>

#include "fail_safe.h"
#include "family.h"
#include "k406.h"

namespace k40x {

inline ResultCode da_float(card::Family f, uint16_t base, uint16_t channel, uint16_t config,
                           float volts) {
    return f == card::Family::K406 ? K406_DaFloat(base, channel, config, volts)
                                   : K408_DaFloat(base, channel, config, volts);
}

inline ResultCode da_hex(card::Family f, uint16_t base, uint16_t channel, uint16_t code) {
    return f == card::Family::K406 ? K406_DaHex(base, channel, code)
                                   : K408_DaHex(base, channel, code);
}

inline void write_outputs(card::Family f, uint16_t base, uint16_t pattern) {
    if (f == card::Family::K406)
        K406_DO(base, pattern);
    else
        K408_DO(base, pattern);
}

inline uint16_t read_inputs(card::Family f, uint16_t base) {
    return f == card::Family::K406 ? K406_DI(base) : K408_DI(base);
}

// What a trip writes, in the driver's order: each safe channel in channel
// order, then the output word. For the ways to the ports without the driver.
inline void write_safe_state(card::Family f, uint16_t base, const card::SafeState& state) {
    for (uint16_t ch = 0; ch < card::info(f).channels; ++ch)
        if (state.codes[ch] != card::kSafeKeep) da_hex(f, base, ch, static_cast<uint16_t>(state.codes[ch]));
    if (state.outputs != card::kSafeKeep) write_outputs(f, base, static_cast<uint16_t>(state.outputs));
}

}  // namespace k40x

#endif
