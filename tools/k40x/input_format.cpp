#include "input_format.h"

#include <cstdio>

namespace k40x {

std::string format_inputs(uint16_t word, Format format, uint16_t which, const card::NamedCard* card) {
    std::string text;
    switch (format) {
        case Format::Hex: {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%04X\n", unsigned{word});
            text = hex;
            break;
        }
        case Format::Bin:
            for (int bit = 15; bit >= 0; --bit) text += (word >> bit & 1) ? '1' : '0';
            text += '\n';
            break;
        case Format::Lines:
            for (int bit = 0; bit < 16; ++bit)
                if (which >> bit & 1) {
                    const auto line = static_cast<uint16_t>(bit);
                    const bool labelled = card && !card->label(card::LineKind::Input, line).empty();
                    text += labelled ? card->label(card::LineKind::Input, line) : "in" + std::to_string(bit);
                    text += (word >> bit & 1) ? " 1\n" : " 0\n";
                }
            break;
    }
    return text;
}

}  // namespace k40x
