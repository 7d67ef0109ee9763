// Integer to hexadecimal text: upper-case digits, zero-padded to at least
// `digits` characters (IntToHex(10, 2) is "0A").
#ifndef PANEL_TOOLKIT_INT_TO_HEX_H
#define PANEL_TOOLKIT_INT_TO_HEX_H

#include <cstdint>
#include <string>

namespace toolkit {

inline std::string int_to_hex(uint32_t value, int digits) {
    std::string text;
    do {
        text.insert(text.begin(), "0123456789ABCDEF"[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (static_cast<int>(text.size()) < digits) text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
    return text;
}

}  // namespace toolkit

#endif
