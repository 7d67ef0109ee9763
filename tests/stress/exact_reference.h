// The code a volts value must give, computed exactly from the float's own
// fields with integer arithmetic - independent of the library's floating-
// point formula, so each checks the other.
//
// Rule: code = trunc((volts + offset) * scale) mod 4096, with code 0 for NaN,
// infinities and results outside the signed 64-bit range. The scales are
// 819 / 2^k with k = 0, 1, 1, 2 and offset * scale is 0, 0, 4095/2, 4095/2,
// so with volts = m * 2^e (m a signed 25-bit integer):
//   p = (2 * m * 819 * 2^(e - k) + h * 4095) / 2,   h = 1 for configs 2 and 3.
#ifndef TESTS_STRESS_EXACT_REFERENCE_H
#define TESTS_STRESS_EXACT_REFERENCE_H

#include <cstdint>

namespace exact {

inline constexpr int kScaleShift[4] = {0, 1, 1, 2};

// Truncates n / 2^shift toward zero.
inline __int128 shift_toward_zero(__int128 n, int shift) {
    return n >= 0 ? n >> shift : -((-n) >> shift);
}

inline uint16_t low_12_bits_or_zero(__int128 n) {
    const __int128 lowest = -(__int128{1} << 63), highest = (__int128{1} << 63) - 1;
    if (n < lowest || n > highest) return 0;
    return static_cast<uint16_t>(static_cast<uint64_t>(n) & 0x0FFF);
}

// bits: an IEEE single's bit pattern; config: 0..3.
inline uint16_t code_for(uint32_t bits, unsigned config) {
    const uint32_t exponent_field = (bits >> 23) & 0xFF;
    const uint32_t fraction = bits & 0x7FFFFF;
    if (exponent_field == 0xFF) return 0;  // infinities and NaN
    int64_t m = exponent_field != 0 ? (fraction | 0x800000) : fraction;
    const int e = exponent_field != 0 ? static_cast<int>(exponent_field) - 150 : -149;
    if (bits >> 31) m = -m;
    const int half = config >= 2 ? 1 : 0;
    const int d = kScaleShift[config] - e;  // p's scaled part is m * 819 / 2^d
    if (d <= 0) {
        // An integer; past 2^70 * 819 it is far outside the 64-bit range.
        if (-d > 70) return 0;
        const __int128 twice_p = (__int128{m} * 819 << -d) * 2 + half * 4095;
        return low_12_bits_or_zero(shift_toward_zero(twice_p, 1));
    }
    // Here |m * 819 / 2^d| < 2^-66: p lies that close to 0 or to 2047.5, so
    // it truncates to 0 or 2047.
    if (d > 100) return half ? 2047 : 0;
    const __int128 scaled = __int128{m} * 819 * 2 + (__int128{half * 4095} << d);
    return low_12_bits_or_zero(shift_toward_zero(scaled, d + 1));
}

}  // namespace exact

#endif
