#include "kernel_cards.h"

namespace portio::kernel {

bool parse_card_name(std::string_view name, uint16_t* base) {
    if (!name.starts_with(kNamePrefix)) return false;
    const std::string_view hex = name.substr(kNamePrefix.size());
    // One spelling per base, so no card is listed twice.
    if (hex.empty() || hex.size() > 4 || (hex.size() > 1 && hex[0] == '0')) return false;
    unsigned value = 0;
    for (const char c : hex) {
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else return false;
        value = value << 4 | digit;
    }
    *base = static_cast<uint16_t>(value);
    return true;
}

int candidate_card(const uint16_t* sorted_bases, int count, Word port) {
    int card = -1;
    for (int i = 0; i < count && sorted_bases[i] <= port; ++i) card = i;
    return card;
}

Route route_in_window(int card, uint16_t base, uint16_t window, Word port) {
    // Unsigned: a port below the base is far outside too.
    if (card < 0 || port - base >= window) return {};
    return {card, static_cast<uint8_t>(port - base)};
}

Plan plan_pair(Route first, Route second) {
    Plan plan;
    if (first.card >= 0 && first.card == second.card) {
        plan.transfer[plan.count++] = {first.card, 2, {first.offset, second.offset}, {0, 1}};
        return plan;
    }
    if (first.card >= 0) plan.transfer[plan.count++] = {first.card, 1, {first.offset, 0}, {0, 0}};
    if (second.card >= 0) plan.transfer[plan.count++] = {second.card, 1, {second.offset, 0}, {1, 0}};
    return plan;
}

}  // namespace portio::kernel
