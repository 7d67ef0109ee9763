// k40x cards: the named cards, their windows, ranges and labels; --check
// only validates the files, --modprobe gives the kernel driver's options,
// --driver-header the list built into the module.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <sys/stat.h>

#include "actions.h"
#include "args.h"
#include "cards_paths.h"
#include "driver_header.h"
#include "uapi/k40x_card.h"
#include "help.h"
#include "range.h"

namespace k40x {
namespace {

std::string hex_lower(uint16_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", unsigned{value});
    return text;
}

constexpr std::pair<card::LineKind, const char*> kDigitalKinds[] = {{card::LineKind::Output, "output"},
                                                                     {card::LineKind::Input, "input"}};

std::optional<std::string> range_name(const card::NamedCard& c, uint16_t channel) {
    const auto range = c.channel_range(channel);
    if (!range) return std::nullopt;
    return std::string(card::range(*range).name);
}

// One line per channel and per labelled digital line, in columns.
void list(const card::NamedCard& c, std::ostream& out) {
    out << c.name << ": " << card::info(c.family).name << " at " << card::window_text(c.family, c.base) << " ("
        << c.file << ")\n";
    std::vector<std::vector<std::string>> rows;
    for (uint16_t ch = 0; ch < card::info(c.family).channels; ++ch) {
        const auto range = range_name(c, ch);
        rows.push_back({"channel " + std::to_string(ch), range ? *range + " V" : "no range"});
        if (!c.label(card::LineKind::Channel, ch).empty()) rows.back().push_back(c.label(card::LineKind::Channel, ch));
    }
    for (const auto& [kind, word] : kDigitalKinds)
        for (uint16_t line = 0; line < card::kDigitalLines; ++line)
            if (!c.label(kind, line).empty()) rows.push_back({word + (" " + std::to_string(line)), c.label(kind, line)});
    // A column is as wide as its widest entry that has another after it: a
    // line's last entry is never padded, so the labels line up and nothing
    // trails.
    std::vector<size_t> widths(2, 0);
    for (const auto& row : rows)
        for (size_t column = 0; column + 1 < row.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    for (const auto& row : rows) {
        std::string line = " ";
        for (size_t column = 0; column < row.size(); ++column) {
            line += ' ' + row[column];
            if (column + 1 < row.size()) line += std::string(widths[column] - row[column].size() + 1, ' ');
        }
        out << line << '\n';
    }
}

// The cards as one JSON array, for scripts: every channel with its range
// (null where none) and label (null where none), the labelled digital lines.
void list_json(const std::vector<card::NamedCard>& cards, std::ostream& out) {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const card::NamedCard& c : cards) {
        nlohmann::ordered_json channels = nlohmann::ordered_json::array();
        for (uint16_t ch = 0; ch < card::info(c.family).channels; ++ch) {
            const auto range = range_name(c, ch);
            const std::string& label = c.label(card::LineKind::Channel, ch);
            channels.push_back({{"channel", ch},
                                {"range", range ? nlohmann::ordered_json(*range) : nullptr},
                                {"label", label.empty() ? nullptr : nlohmann::ordered_json(label)}});
        }
        nlohmann::ordered_json one = {{"name", c.name},
                                      {"family", card::info(c.family).name},
                                      {"base", c.base},
                                      {"window", card::window_text(c.family, c.base)},
                                      {"file", c.file},
                                      {"channels", channels}};
        for (const auto& [kind, word] : kDigitalKinds) {
            nlohmann::ordered_json labels = nlohmann::ordered_json::object();
            for (uint16_t line = 0; line < card::kDigitalLines; ++line)
                if (!c.label(kind, line).empty()) labels[c.label(kind, line)] = line;
            one[std::string(word) + "s"] = labels;
        }
        all.push_back(one);
    }
    out << all.dump() << '\n';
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
    // A module that silently served only some of them would be worse than none.
    if (cards.size() > K40X_MAX_CARDS) {
        err << "k40x: cards: " << path << " names " << cards.size() << " cards, but the driver serves at most "
            << K40X_MAX_CARDS << '\n';
        return kExitUsage;
    }
    out << card::driver_header(cards, card::kSystemCardsFile);
    return kExitOk;
}

}  // namespace

int run_cards(const Command&, const CardsSettings& s, std::ostream& out, std::ostream& err) {
    if (s.driver_header) return print_driver_header(out, err);
    const card::CardsResult loaded = card::load_cards();
    if (const auto* error = std::get_if<card::CardsError>(&loaded)) {
        err << "k40x: cards: " << error->message << '\n';
        return kExitUsage;
    }
    const auto& cards = std::get<std::vector<card::NamedCard>>(loaded);
    if (s.check) {
        out << cards.size() << (cards.size() == 1 ? " card" : " cards") << ", no fault\n";
        return kExitOk;
    }
    if (s.modprobe) {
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
    if (s.json) {
        list_json(cards, out);
        return kExitOk;
    }
    for (const card::NamedCard& n : cards) list(n, out);
    return kExitOk;
}

}  // namespace k40x
