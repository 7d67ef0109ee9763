// Volts to a 12-bit code: trunc((volts + offset) * scale) mod 4096, exact
// for every float, with no clamping, so out-of-range voltages wrap around.
#ifndef DRIVER_CONVERSION_H
#define DRIVER_CONVERSION_H

#include <cfloat>
#include <cstdint>

#include "uapi/k40x_card.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace conversion {

// Indexed by config code 0..3: the range's offset (V) and scale (codes per
// volt), from the card's range table; each quotient is exact in binary.
#define K40X_CONVERSION_OFFSET(config, name, low_mv, high_mv) -(low_mv) / 1000.0,
#define K40X_CONVERSION_SCALE(config, name, low_mv, high_mv) K40X_CODE_MAX * 1000.0 / ((high_mv) - (low_mv)),
inline constexpr double kOffset[K40X_RANGE_COUNT] = {K40X_RANGES(K40X_CONVERSION_OFFSET)};
inline constexpr double kScale[K40X_RANGE_COUNT] = {K40X_RANGES(K40X_CONVERSION_SCALE)};
#undef K40X_CONVERSION_OFFSET
#undef K40X_CONVERSION_SCALE

// p is computed as volts * scale + offset * scale. The product is exact in
// double (24 + 10 significant bits); offset * scale is 0 or 2047.5. The sum
// is exact (or rounds without crossing an integer) while |volts * scale| <
// 2^52. From 2^52 on, volts * scale is an integer multiple of 2^19 and the
// sum rounds to volts * scale + 2048: the truncation for negative values,
// one above it for positive ones, which is taken off afterwards. Computing
// (volts + offset) first, as written, would round for |volts| >= 2^41 V and
// lose the low bits of the code.
// Where double arithmetic may run in the x87's extended precision
// (FLT_EVAL_METHOD != 0, 32-bit x86), the sum may instead stay exact, and its
// truncation is then already right; whether it does is the compiler's choice.
// The right result is volts * scale + 2047 either way, an odd number, so there
// the correction makes the truncation odd instead of taking one off.
// One array per constant, all indexed by config code: one table address
// serves all three.
struct Ranges {
    double scale[K40X_RANGE_COUNT];
    double scaled_offset[K40X_RANGE_COUNT];
    int64_t rounded_up_from[K40X_RANGE_COUNT];  // a truncated sum at or above this is one too high
};

inline constexpr Ranges make_ranges() {
    Ranges r{};
    for (int c = 0; c < K40X_RANGE_COUNT; ++c) {
        r.scale[c] = kScale[c];
        r.scaled_offset[c] = kOffset[c] * kScale[c];
        r.rounded_up_from[c] = r.scaled_offset[c] != 0.0 ? (int64_t{1} << 52) + 2048 : INT64_MAX;
    }
    return r;
}

inline constexpr Ranges kRanges = make_ranges();

// Truncates toward zero; NaN, infinities and values outside the signed
// 64-bit range give INT64_MIN or 0, both 0 after the mask, as the
// processor's own conversion does.
inline int64_t truncate_or_zero(double p) {
#if defined(__x86_64__)
    // cvttsd2si yields 0x8000000000000000 for every such input.
    return _mm_cvttsd_si64(_mm_set_sd(p));
#else
    if (!(p >= -9223372036854775808.0 && p < 9223372036854775808.0)) return 0;
    return static_cast<int64_t>(p);
#endif
}

// config must be 0..3 (checked by the caller).
inline uint16_t volts_to_code(uint16_t config, float volts) {
    const double scaled = static_cast<double>(volts) * kRanges.scale[config];
    int64_t n = truncate_or_zero(scaled + kRanges.scaled_offset[config]);
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
    n -= n >= kRanges.rounded_up_from[config];
#else
    const int64_t rounded_up = n >= kRanges.rounded_up_from[config];
    n = (n - rounded_up) | rounded_up;
#endif
    return static_cast<uint16_t>(static_cast<uint64_t>(n) & 0x0FFF);
}

}  // namespace conversion

#endif
