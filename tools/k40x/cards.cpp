// k40x cards: the named cards, their windows, ranges and labels; --check
// only validates the files, --modprobe gives the kernel driver's options.
#include <cstdio>

#include "actions.h"
#include "args.h"
#include "cards_paths.h"
#include "help.h"
#include "range.h"

namespace k40x {
namespace {

std::string hex_lower(uint16_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", unsigned{value});
    return text;
}

void list(const card::NamedCard& c, std::ostream& out) {
    out << c.name << ": " << card::info(c.family).name << " at " << card::window_text(c.family, c.base) << " ("
        << c.file << ")\n";
    for (uint16_t ch = 0; ch < card::info(c.family).channels; ++ch) {
        const auto range = c.channel_range(ch);
        out << "  channel " << ch << "  " << (range ? std::string(card::range(*range).name) + " V" : "no range");
        if (!c.label(card::LineKind::Channel, ch).empty()) out << "  " << c.label(card::LineKind::Channel, ch);
        out << '\n';
    }
    for (const auto& [kind, word] : {std::pair{card::LineKind::Output, "output"}, {card::LineKind::Input, "input"}})
        for (uint16_t line = 0; line < card::kDigitalLines; ++line)
            if (!c.label(kind, line).empty()) out << "  " << word << ' ' << line << "  " << c.label(kind, line) << '\n';
}

}  // namespace

int run_cards(const Command& c, std::ostream& out, std::ostream& err) {
    const card::CardsResult loaded = card::load_cards();
    if (const auto* error = std::get_if<card::CardsError>(&loaded)) {
        err << "k40x: cards: " << error->message << '\n';
        return kExitUsage;
    }
    const auto& cards = std::get<std::vector<card::NamedCard>>(loaded);
    if (c.check) {
        out << cards.size() << (cards.size() == 1 ? " card" : " cards") << ", no fault\n";
        return kExitOk;
    }
    if (c.modprobe) {
        if (cards.empty()) {
            err << "k40x: cards: no named cards, so no options for the kernel driver\n";
            return kExitFailure;
        }
        std::string bases, families;
        for (const card::NamedCard& n : cards) {
            bases += (bases.empty() ? "" : ",") + hex_lower(n.base);
            families += (families.empty() ? "" : ",") + std::string(card::info(n.family).name);
        }
        out << "options k40x base=" << bases << " family=" << families << '\n';
        return kExitOk;
    }
    for (const card::NamedCard& n : cards) list(n, out);
    return kExitOk;
}

}  // namespace k40x
