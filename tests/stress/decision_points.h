// The floats at which the volts conversion can go wrong, as a fixed list of
// classes: where the exhaustive 2^32 sweep costs too much (32-bit code run
// under emulation), these cover every place the result changes or the
// arithmetic changes regime, plus a strided sample of everything else.
//
// For a range with scale s and offset o, p = (volts + o) * s. The classes:
//   code thresholds   p = k for every k in 0..4096: each code's first volts
//   wrap points       p = 4096 j for j in +-1..+-64 and j = +-2^n up to 2^51:
//                     where out-of-range volts wrap to code 0
//   regime changes    p = 2^52 and 2^52 + 2048 (the double sum starts to
//                     round), 2^53, +-2^63 (the end of the 64-bit range)
//   extremes          +-FLT_MAX, the largest and smallest normal and
//                     subnormal floats, +-0
//   non-finite        +-infinity, quiet and signalling NaNs of both signs
//   powers of two     every exponent's first and last float, both signs
//   strided sample    every kStride-th bit pattern (odd, so every exponent
//                     and many mantissa patterns)
// Around each point the set holds the float nearest to it and kUlps floats
// on each side, so a formula that rounds a few ulps differently fails too.
#ifndef TESTS_STRESS_DECISION_POINTS_H
#define TESTS_STRESS_DECISION_POINTS_H

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace decision {

inline constexpr int kUlps = 8;
inline constexpr uint32_t kStride = 4099;

// The ranges' scales and offsets, as documented (config 0..3).
inline constexpr double kScale[4] = {819.0, 409.5, 409.5, 204.75};
inline constexpr double kOffset[4] = {0.0, 0.0, 5.0, 10.0};

struct Class {
    std::string name;
    std::vector<uint32_t> bits;
};

// The float's bit pattern n steps further from zero (or towards it for
// negative n, crossing to the other sign through +-0).
inline uint32_t step(uint32_t bits, int n) {
    // Map to a monotone integer line: negative floats below positive ones.
    const int64_t line = bits >> 31 ? -static_cast<int64_t>(bits & 0x7FFFFFFF)
                                    : static_cast<int64_t>(bits);
    const int64_t moved = line + n;
    if (moved < -0x7F7FFFFF || moved > 0x7F7FFFFF) return bits;  // stay finite
    return moved < 0 ? static_cast<uint32_t>(-moved) | 0x80000000u
                     : static_cast<uint32_t>(moved);
}

// The float nearest to volts and kUlps floats on each side.
inline void add_neighbourhood(std::vector<uint32_t>& out, double volts) {
    if (!(std::fabs(volts) <= FLT_MAX)) return;
    const uint32_t centre = std::bit_cast<uint32_t>(static_cast<float>(volts));
    for (int n = -kUlps; n <= kUlps; ++n) out.push_back(step(centre, n));
}

// The volts at which p reaches the value `p` in range `config`.
inline double volts_at(unsigned config, double p) { return p / kScale[config] - kOffset[config]; }

inline std::vector<Class> classes() {
    std::vector<Class> all;
    auto add = [&](const std::string& name) -> std::vector<uint32_t>& {
        all.push_back({name, {}});
        return all.back().bits;
    };
    for (unsigned config = 0; config < 4; ++config) {
        const std::string range = " (config " + std::to_string(config) + ")";
        auto& thresholds = add("code thresholds" + range);
        for (int k = 0; k <= 4096; ++k) add_neighbourhood(thresholds, volts_at(config, k));
        auto& wraps = add("wrap points" + range);
        for (int j = 1; j <= 64; ++j) {
            add_neighbourhood(wraps, volts_at(config, 4096.0 * j));
            add_neighbourhood(wraps, volts_at(config, -4096.0 * j));
        }
        for (int n = 7; n <= 51; ++n) {
            add_neighbourhood(wraps, volts_at(config, std::ldexp(4096.0, n)));
            add_neighbourhood(wraps, volts_at(config, -std::ldexp(4096.0, n)));
        }
        auto& regimes = add("regime changes" + range);
        for (double p : {std::ldexp(1.0, 52), std::ldexp(1.0, 52) + 2048, std::ldexp(1.0, 53),
                         std::ldexp(1.0, 63), -std::ldexp(1.0, 52), -std::ldexp(1.0, 53),
                         -std::ldexp(1.0, 63)}) {
            add_neighbourhood(regimes, volts_at(config, p));
        }
    }
    auto& extremes = add("extremes");
    for (uint32_t sign : {0u, 0x80000000u}) {
        for (uint32_t bits : {0x00000000u, 0x00000001u, 0x00000002u, 0x007FFFFFu, 0x00400000u,
                              0x00800000u, 0x00800001u, 0x7F7FFFFFu, 0x7F7FFFFEu}) {
            extremes.push_back(sign | bits);
        }
    }
    auto& non_finite = add("non-finite");
    for (uint32_t sign : {0u, 0x80000000u}) {
        for (uint32_t bits : {0x7F800000u, 0x7FC00000u, 0x7FFFFFFFu, 0x7F800001u, 0x7FA00000u}) {
            non_finite.push_back(sign | bits);
        }
    }
    auto& powers = add("powers of two");
    for (uint32_t exponent = 0; exponent < 255; ++exponent) {
        for (uint32_t sign : {0u, 0x80000000u}) {
            powers.push_back(sign | exponent << 23);
            powers.push_back(sign | exponent << 23 | 0x7FFFFF);
        }
    }
    auto& sample = add("strided sample");
    for (uint64_t b = 0; b < (uint64_t{1} << 32); b += kStride) sample.push_back(static_cast<uint32_t>(b));
    return all;
}

}  // namespace decision

#endif
