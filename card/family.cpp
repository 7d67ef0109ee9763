#include "family.h"

#include <cctype>

namespace card {

const FamilyInfo& info(Family family) {
    static constexpr FamilyInfo kK406 = {"K406", registers::kK406Channels, registers::kK406Outputs,
                                         registers::kK406Inputs, K40X_K406_WINDOW};
    static constexpr FamilyInfo kK408 = {"K408", registers::kK408Channels, registers::kK408,
                                         registers::kK408, K40X_K408_WINDOW};
    static constexpr FamilyInfo kLegacy = {"K408 legacy", registers::kK408Channels,
                                           registers::kK408Legacy, registers::kK408Legacy,
                                           K40X_K408_WINDOW};
    switch (family) {
        case Family::K406: return kK406;
        case Family::K408: return kK408;
        case Family::K408Legacy: return kLegacy;
    }
    return kK406;
}

std::optional<Family> parse_family(std::string_view text) {
    if (text.size() != 4 || std::toupper(static_cast<unsigned char>(text[0])) != 'K')
        return std::nullopt;
    const std::string_view digits = text.substr(1);
    if (digits == "406") return Family::K406;
    if (digits == "408") return Family::K408;
    return std::nullopt;
}

}  // namespace card
