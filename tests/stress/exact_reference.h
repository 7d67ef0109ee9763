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

// A signed 128-bit integer, wide enough for twice any p scaled to an
// integer: the compiler's where it has one, else written out in two's
// complement, as on 32-bit targets.
#if defined(__SIZEOF_INT128__)
using Wide = __int128;

inline Wide wide(int64_t n) { return n; }
inline Wide plus(Wide a, Wide b) { return a + b; }
inline Wide shift_left(Wide w, int n) { return w << n; }
inline Wide shift_right(Wide w, int n) { return w >> n; }  // w >= 0
inline Wide negated(Wide w) { return -w; }
inline bool negative(Wide w) { return w < 0; }
inline bool fits_64_bits(Wide w) {
    return w >= -(Wide{1} << 63) && w <= (Wide{1} << 63) - 1;
}
inline uint64_t low_half(Wide w) { return static_cast<uint64_t>(w); }
#else
struct Wide {
    uint64_t high, low;
};

inline Wide wide(int64_t n) { return {n < 0 ? ~uint64_t{0} : 0, static_cast<uint64_t>(n)}; }

inline Wide plus(Wide a, Wide b) {
    const uint64_t low = a.low + b.low;
    return {a.high + b.high + (low < a.low), low};
}

inline Wide shift_left(Wide w, int n) {  // 0 <= n < 128
    if (n >= 64) return {w.low << (n - 64), 0};
    if (n == 0) return w;
    return {w.high << n | w.low >> (64 - n), w.low << n};
}

inline Wide shift_right(Wide w, int n) {  // w >= 0, 0 <= n < 128
    if (n >= 64) return {0, w.high >> (n - 64)};
    if (n == 0) return w;
    return {w.high >> n, w.low >> n | w.high << (64 - n)};
}

inline Wide negated(Wide w) { return {~w.high + (w.low == 0), 0 - w.low}; }
inline bool negative(Wide w) { return w.high >> 63; }
// The high half only repeats the low half's sign bit.
inline bool fits_64_bits(Wide w) { return w.high == (w.low >> 63 ? ~uint64_t{0} : 0); }
inline uint64_t low_half(Wide w) { return w.low; }
#endif

// Truncates n / 2^shift toward zero.
inline Wide shift_toward_zero(Wide n, int shift) {
    return negative(n) ? negated(shift_right(negated(n), shift)) : shift_right(n, shift);
}

inline uint16_t low_12_bits_or_zero(Wide n) {
    if (!fits_64_bits(n)) return 0;
    return static_cast<uint16_t>(low_half(n) & 0x0FFF);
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
        const Wide twice_p = plus(shift_left(wide(m * 819), -d + 1), wide(half * 4095));
        return low_12_bits_or_zero(shift_toward_zero(twice_p, 1));
    }
    // Here |m * 819 / 2^d| < 2^-66: p lies that close to 0 or to 2047.5, so
    // it truncates to 0 or 2047.
    if (d > 100) return half ? 2047 : 0;
    const Wide scaled = plus(wide(m * 819 * 2), shift_left(wide(half * 4095), d));
    return low_12_bits_or_zero(shift_toward_zero(scaled, d + 1));
}

}  // namespace exact

#endif
