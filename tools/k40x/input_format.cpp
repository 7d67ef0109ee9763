#include "input_format.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace k40x {
namespace {

std::string input_name(uint16_t line, const card::NamedCard* card) {
    const bool labelled = card && !card->label(card::LineKind::Input, line).empty();
    return labelled ? card->label(card::LineKind::Input, line) : "in" + std::to_string(line);
}

}  // namespace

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
                    text += input_name(static_cast<uint16_t>(bit), card);
                    text += (word >> bit & 1) ? " 1\n" : " 0\n";
                }
            break;
    }
    return text;
}

std::string inputs_json(uint16_t word, const card::NamedCard* card, const std::string& time,
                        std::optional<uint16_t> changed) {
    nlohmann::ordered_json object;
    if (!time.empty()) object["time"] = time;
    object["word"] = word;
    object["hex"] = format_inputs(word, Format::Hex).substr(0, 6);
    nlohmann::ordered_json inputs = nlohmann::ordered_json::object();
    nlohmann::json names = nlohmann::json::array();
    for (uint16_t line = 0; line < 16; ++line) {
        inputs[input_name(line, card)] = word >> line & 1;
        if (changed && (*changed >> line & 1)) names.push_back(input_name(line, card));
    }
    object["inputs"] = inputs;
    if (changed) object["changed"] = names;
    return object.dump() + "\n";
}

}  // namespace k40x
