// Volts to a 12-bit code: trunc((volts + offset) * scale) mod 4096, with no
// clamping, so out-of-range voltages wrap around.
#ifndef DRIVER_CONVERSION_H
#define DRIVER_CONVERSION_H

#include <cstdint>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace conversion {

// Indexed by config code 0..3. Offsets and scales are exact in binary.
inline constexpr double kOffset[4] = {0.0, 0.0, 5.0, 10.0};
inline constexpr double kScale[4] = {819.0, 409.5, 409.5, 204.75};

// Truncates toward zero; NaN, infinities and values outside the signed
// 64-bit range give 0 (after the mask), as the processor's own conversion does.
inline int64_t truncate_or_zero(double p) {
#if defined(__x86_64__)
    // cvttsd2si yields 0x8000000000000000 for every such input: low 12 bits 0.
    return _mm_cvttsd_si64(_mm_set_sd(p));
#else
    if (!(p >= -9223372036854775808.0 && p < 9223372036854775808.0)) return 0;
    return static_cast<int64_t>(p);
#endif
}

// config must be 0..3 (checked by the caller).
inline uint16_t volts_to_code(uint16_t config, float volts) {
    const double p = (static_cast<double>(volts) + kOffset[config]) * kScale[config];
    return static_cast<uint16_t>(static_cast<uint64_t>(truncate_or_zero(p)) & 0x0FFF);
}

}  // namespace conversion

#endif
