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

// An unsigned 128-bit integer, wide enough for every p scaled to an integer;
// written out because 32-bit targets have no __int128.
struct Wide {
    uint64_t high = 0, low = 0;
};

inline Wide shift_left(Wide w, int n) {  // 0 <= n < 128
    if (n >= 64) return {w.low << (n - 64), 0};
    if (n == 0) return w;
    return {w.high << n | w.low >> (64 - n), w.low << n};
}

inline Wide shift_right(Wide w, int n) {  // 0 <= n < 128
    if (n >= 64) return {0, w.high >> (n - 64)};
    if (n == 0) return w;
    return {w.high >> n, w.low >> n | w.high << (64 - n)};
}

inline bool less(Wide a, Wide b) { return a.high != b.high ? a.high < b.high : a.low < b.low; }

inline Wide plus(Wide a, Wide b) {
    const uint64_t low = a.low + b.low;
    return {a.high + b.high + (low < a.low), low};
}

inline Wide minus(Wide a, Wide b) {  // a >= b
    return {a.high - b.high - (a.low < b.low), a.low - b.low};
}

// The code for trunc(p) with |p| = magnitude / 2^shift: its low 12 bits, or 0
// when trunc(p) is outside the signed 64-bit range.
inline uint16_t code_of(bool negative, Wide magnitude, int shift) {
    const Wide t = shift_right(magnitude, shift);  // |trunc(p)|
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (t.high != 0 || t.low > limit) return 0;
    return static_cast<uint16_t>((negative ? 0 - t.low : t.low) & 0x0FFF);
}

// bits: an IEEE single's bit pattern; config: 0..3.
inline uint16_t code_for(uint32_t bits, unsigned config) {
    const uint32_t exponent_field = (bits >> 23) & 0xFF;
    const uint32_t fraction = bits & 0x7FFFFF;
    if (exponent_field == 0xFF) return 0;  // infinities and NaN
    const uint64_t m = exponent_field != 0 ? (fraction | 0x800000) : fraction;  // |m|
    const bool negative_m = bits >> 31;
    const int e = exponent_field != 0 ? static_cast<int>(exponent_field) - 150 : -149;
    const int half = config >= 2 ? 1 : 0;
    const int d = kScaleShift[config] - e;  // p's scaled part is m * 819 / 2^d
    // 2p = scaled + offset, each an integer once multiplied by 2^max(d, 0).
    Wide scaled{0, m * 819 * 2}, offset{0, static_cast<uint64_t>(half) * 4095};
    if (d <= 0) {
        // An integer; past 2^70 * 819 it is far outside the 64-bit range.
        if (-d > 70) return 0;
        scaled = shift_left(scaled, -d);
    } else {
        // Here |m * 819 / 2^d| < 2^-66: p lies that close to 0 or to 2047.5,
        // so it truncates to 0 or 2047.
        if (d > 100) return half ? 2047 : 0;
        offset = shift_left(offset, d);
    }
    const int shift = (d > 0 ? d : 0) + 1;
    if (!negative_m) return code_of(false, plus(scaled, offset), shift);
    if (less(offset, scaled)) return code_of(true, minus(scaled, offset), shift);
    return code_of(false, minus(offset, scaled), shift);
}

}  // namespace exact

#endif
