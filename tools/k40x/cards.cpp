// k40x cards: the named cards, their windows, ranges and labels; --check
// only validates the files, --modprobe gives the kernel driver's options,
// --driver-header the list built into the module.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "actions.h"
#include "args.h"
#include "cards_paths.h"
#include "driver_header.h"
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

// The driver's range= value for one card: one range for all channels, or
// one per channel joined by ':'; empty when a channel has none.
std::string driver_ranges(const card::NamedCard& c, std::string* missing) {
    std::string all, joined;
    bool same = true;
    for (uint16_t ch = 0; ch < card::info(c.family).channels; ++ch) {
        const auto range = c.channel_range(ch);
        if (!range) {
            *missing = c.name + " channel " + std::to_string(ch) + " has no range in " + c.file;
            return {};
        }
        const std::string name = card::range(*range).name;
        same = same && (ch == 0 || name == all);
        if (ch == 0) all = name;
        joined += (ch == 0 ? "" : ":") + name;
    }
    return same ? all : joined;
}

// The system's cards file alone: the module is built for the machine, not
// for whoever runs the build. K40X_DRIVER_HEADER_CARDS names another file
// for the tests only; the module's build never sets it.
int print_driver_header(std::ostream& out, std::ostream& err) {
    const char* chosen = std::getenv("K40X_DRIVER_HEADER_CARDS");
    const std::string path = chosen && *chosen ? chosen : card::kSystemCardsFile;
    std::vector<card::NamedCard> cards;
    struct stat st {};
    // No file: a module without built-in cards, which still takes base=.
    if (stat(path.c_str(), &st) == 0 || errno != ENOENT) {
        card::CardsResult loaded = card::read_cards_file(path);
        if (const auto* error = std::get_if<card::CardsError>(&loaded)) {
            err << "k40x: cards: " << error->message << '\n';
            return kExitUsage;
        }
        cards = std::move(std::get<std::vector<card::NamedCard>>(loaded));
    }
    out << card::driver_header(cards, card::kSystemCardsFile);
    return kExitOk;
}

}  // namespace

int run_cards(const Command& c, std::ostream& out, std::ostream& err) {
    if (c.driver_header) return print_driver_header(out, err);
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
        std::string bases, families, ranges, missing;
        for (const card::NamedCard& n : cards) {
            bases += (bases.empty() ? "" : ",") + hex_lower(n.base);
            families += (families.empty() ? "" : ",") + std::string(card::info(n.family).name);
            if (missing.empty()) ranges += (ranges.empty() ? "" : ",") + driver_ranges(n, &missing);
        }
        out << "options k40x base=" << bases << " family=" << families;
        // The driver's ranges are positional, so they go out only when every
        // channel of every card has one.
        if (missing.empty()) out << " range=" << ranges;
        out << '\n';
        if (!missing.empty())
            err << "k40x: cards: range= left out: " << missing << " (the driver then takes 0..5)\n";
        return kExitOk;
    }
    if (cards.empty()) err << "k40x: cards: no named cards: " << card::cards_searched() << '\n';
    for (const card::NamedCard& n : cards) list(n, out);
    return kExitOk;
}

}  // namespace k40x
