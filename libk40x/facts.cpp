// Ranges and families, read from the card model's tables.
#include <string>

#include "conversion.h"
#include "family.h"
#include "family_of.h"
#include "k40x/k40x.h"
#include "named_card.h"
#include "range.h"

namespace libk40x {

// Maps the public family constants to the model's families. Any other value returns false and
// leaves out unchanged.
bool family_of(int value, card::Family& out) {
    switch (value) {
        case K40X_K406: out = card::Family::K406; return true;
        case K40X_K408: out = card::Family::K408; return true;
        case K40X_K408_LEGACY: out = card::Family::K408Legacy; return true;
        default: return false;
    }
}

}  // namespace libk40x

extern "C" {

unsigned k40x_range_count(void) { return card::kRangeCount; }

// Valid configs run from 0 to kRangeCount - 1. Offset and scale come from the conversion tables,
// indexed by the same config.
int k40x_range_get(unsigned config, struct k40x_range* out) {
    if (config >= card::kRangeCount || !out) return K40X_ERR_ARGUMENT;
    const card::Range& r = card::range(static_cast<uint16_t>(config));
    *out = {config, r.name, r.low, r.high, conversion::kOffset[config], conversion::kScale[config]};
    return K40X_OK;
}

// Returns -1 for null or an unrecognised name.
int k40x_range_parse(const char* text) {
    if (!text) return -1;
    const auto config = card::parse_range(text);
    return config ? int{*config} : -1;
}

const char* k40x_range_names(void) { return card::range_names().c_str(); }

// An invalid config returns 0.0, which cannot be told apart from a real 0 V reading.
double k40x_code_to_volts(unsigned config, uint16_t code) {
    if (config >= card::kRangeCount) return 0.0;
    return card::code_to_volts(static_cast<uint16_t>(config), code);
}

// The family is checked before out, and both failures give the same result.
int k40x_family_get(int family, struct k40x_family_info* out) {
    card::Family f;
    if (!libk40x::family_of(family, f) || !out) return K40X_ERR_ARGUMENT;
    const card::FamilyInfo& i = card::info(f);
    *out = {i.name, i.channels, i.window, i.outputs.low_offset, i.outputs.high_offset,
            i.inputs.low_offset, i.inputs.high_offset, i.outputs.high_written_first ? 1 : 0};
    return K40X_OK;
}

int k40x_family_parse(const char* text) {
    if (!text) return -1;
    const auto family = card::parse_family(text);
    if (!family) return -1;
    // Any parsed family other than K406 is reported as K40X_K408.
    return *family == card::Family::K406 ? K40X_K406 : K40X_K408;
}

// The channel is cut to 16 bits before the lookup, so 65537 is looked up as channel 1.
unsigned k40x_analog_offset(unsigned channel) {
    return registers::analog_high_offset(static_cast<uint16_t>(channel));
}

unsigned k40x_digital_lines(void) { return card::kDigitalLines; }

}  // extern "C"
