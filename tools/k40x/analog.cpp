// k40x da and k40x hex.
#include <cstdio>
#include <string>

#include "actions.h"
#include "card_calls.h"
#include "help.h"
#include "range.h"

namespace k40x {
namespace {

// Formats into a fixed 160-byte buffer. snprintf truncates longer text rather than overrunning it,
// so each formatted line must stay within that size.
std::string format(const char* pattern, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// Gives the code's volts in one config code to four decimals, followed by that range's name.
std::string volts_in(uint16_t config, uint16_t code) {
    return format("%.4f V in %s V", card::code_to_volts(config, code), card::range(config).name);
}

}  // namespace

// Refuses before touching the card when there is no port access. For da the code comes from the
// volts; for hex it is the given code. The line then shows that code in hex and decimal.
int run_analog(const Command& c, const AnalogSettings& a, std::ostream& out, std::ostream& err) {
    if (!has_port_access()) return no_port_access(c.action, err);
    uint16_t code = a.code;
    if (c.action == Action::Da) {
        // The library's own conversion, so the printed code is the one written.
        code = card::volts_to_code(*a.range, a.volts);
        da_float(c.family, c.base, a.channel, *a.range, a.volts);
    } else {
        da_hex(c.family, c.base, a.channel, code);
    }
    if (c.named) out << c.named->name << ": ";
    out << format("%s 0x%X channel %u: code %u (0x%X) = ", card::info(c.family).name,
                  unsigned{c.base}, unsigned{a.channel}, unsigned{code}, unsigned{code});
    if (a.range) {
        out << volts_in(*a.range, code) << '\n';
    } else {
        for (uint16_t config = 0; config < card::kRangeCount; ++config)
            out << (config ? ", " : "") << volts_in(config, code);
        out << '\n';
    }
    return kExitOk;
}

}  // namespace k40x
