/*
 * The analog entry points of both families share two helpers, and the family only sets the channel
 * limit. Every check runs before any port is touched.
 */
#include "conversion.h"
#include "k406.h"
#include "registers.h"

namespace {

// write_analog keeps only bits 11..0 of code; a false return means the write was refused.
inline ResultCode da_hex(uint16_t limit, PortAddress base, uint16_t channel, uint16_t code) {
    if (channel >= limit) [[unlikely]] return ErrChannel;
    // Refused only by the kernel driver, while the card's fail-safe is tripped.
    return registers::write_analog(base, channel, code) ? ErrNone : ErrPortAccess;
}

inline ResultCode da_float(uint16_t limit, PortAddress base, uint16_t channel,
                           ConfigCode config, float volts) {
    if (channel >= limit) [[unlikely]] return ErrChannel;  // checked before the config code
    // volts_to_code indexes its tables by config without checking it, so this test must come
    // first.
    if (config > 3) [[unlikely]] return ErrConfigCode;
    // For config 2 and 2.5 V: 2.5 × 409.5 + 2047.5 = 3071.25, which truncates to code 3071.
    return registers::write_analog(base, channel, conversion::volts_to_code(config, volts)) ? ErrNone
                                                                                          : ErrPortAccess;
}

}  // namespace

extern "C" {

ResultCode K406_DaHex(PortAddress base, uint16_t channel, uint16_t code) {
    return da_hex(registers::kK406Channels, base, channel, code);
}

ResultCode K408_DaHex(PortAddress base, uint16_t channel, uint16_t code) {
    return da_hex(registers::kK408Channels, base, channel, code);
}

ResultCode K406_DaFloat(PortAddress base, uint16_t channel, ConfigCode config, float volts) {
    return da_float(registers::kK406Channels, base, channel, config, volts);
}

ResultCode K408_DaFloat(PortAddress base, uint16_t channel, ConfigCode config, float volts) {
    return da_float(registers::kK408Channels, base, channel, config, volts);
}

}  // extern "C"
