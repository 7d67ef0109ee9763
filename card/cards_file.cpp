/*
 * Parses the TOML cards file into named cards, gathering every fault and reporting the earliest.
 * parse_cards turns a toml++ parse error into a located line, rewording it when the line holds a
 * base written in a form TOML cannot read. Otherwise a Walker checks each top-level table as a
 * card against the key rules. merge_cards then joins card lists, letting later names replace
 * earlier ones, and rejects port windows that overlap. read_cards_file only reads the bytes and
 * hands them on.
 */
#include "cards_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>

#include <toml++/toml.h>

#include "cards_rules.h"

namespace card {
namespace {

// One fault found while walking. Faults are ordered by line, then key, so min_element gives the
// first in the file and, on a shared line, the key that sorts first.
struct Fault {
    unsigned line;
    std::string key;
    std::string message;
    bool operator<(const Fault& o) const { return line != o.line ? line < o.line : key < o.key; }
};

unsigned line_of(const toml::node& node) { return node.source().begin.line; }

// Line `number` (from 1) of the text, without its end.
std::string_view line_at(std::string_view text, unsigned number) {
    // Skips number - 1 line ends. Past the last line the view becomes empty, so an out-of-range
    // number gives an empty line. For "a\nb\nc" and number 2, one step leaves "b\nc", and the
    // result is "b".
    for (; number > 1 && !text.empty(); --number) {
        const size_t end = text.find('\n');
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    // Without a newline, substr takes the rest of the text.
    return text.substr(0, text.find('\n'));
}

// The base as written on a line: toml++ keeps an integer's format but not
// the digits, and a base such as 2c0 is not TOML at all.
std::optional<std::string> base_form_error(std::string_view text, unsigned line) {
    // A line where written_base finds no base gives no error here.
    const auto written = written_base(line_at(text, line));
    return written ? check_base_form(*written) : std::nullopt;
}

// The table a line belongs to: the last [header] above it.
std::string table_above(std::string_view text, unsigned line) {
    // Keeps the name of the last line before `line` that starts, after blanks, with '[' and whose
    // next bracket is ']'. So [[array]] headers are skipped, empty names are skipped, and "[ rig
    // ]" gives "rig".
    std::string table;
    for (unsigned n = 1; n < line; ++n) {
        std::string_view l = line_at(text, n);
        const auto first = l.find_first_not_of(" \t");
        if (first == std::string_view::npos || l[first] != '[') continue;
        l.remove_prefix(first + 1);
        const auto close = l.find_first_of("[]");
        if (close == std::string_view::npos || l[close] != ']') continue;
        const std::string_view name = l.substr(0, close);
        const auto from = name.find_first_not_of(" \t\r\n\f\v");
        if (from == std::string_view::npos) continue;
        table = std::string(name.substr(from, name.find_last_not_of(" \t\r\n\f\v") - from + 1));
    }
    return table;
}

// Must agree with has_type kind by kind: every kind not named here, Family and Range among them,
// falls to the default and wants a string.
const char* expected_type(Kind kind) {
    switch (kind) {
        case Kind::Base:
        case Kind::Word: return "expected an integer";
        case Kind::Volts: return "expected a number of volts";
        case Kind::Flag: return "expected true or false";
        case Kind::Channels:
        case Kind::Lines: return "expected a table";
        default: return "expected a string";
    }
}

bool has_type(const toml::node& node, Kind kind) {
    switch (kind) {
        case Kind::Base:
        case Kind::Word: return node.is_integer();
        // An integer is accepted as volts, so safe = 0 passes as well as 0.0.
        case Kind::Volts: return node.is_integer() || node.is_floating_point();
        case Kind::Flag: return node.is_boolean();
        case Kind::Channels:
        case Kind::Lines: return node.is_table();
        default: return node.is_string();
    }
}

// A label and where it sits, to find one used twice on a card.
struct LabelAt {
    std::string label;
    std::string what;  // "channel 4", "output 3"
    unsigned line;
    // The full dotted key, used when a fault is reported.
    std::string key;
};

// A channel's safe volts, checked once the card's range is known.
struct SafeAt {
    uint16_t channel;
    double volts;
    unsigned line;
    std::string key;
};

// Walks one file's tables, keeping every fault.
class Walker {
public:
    // Every fault, in the order found; parse_cards takes the least.
    std::vector<Fault> faults;
    // Cards arrive in the order the toml++ table yields them, which is why file() sorts them by
    // line.
    std::vector<NamedCard> cards;
    std::string_view source;  // the file, for how a value was written

    void file(const toml::table& root, const std::string& path) {
        for (auto&& [key, node] : root) {
            const std::string name(key.str());
            if (const toml::table* table = node.as_table())
                card(name, *table, path);
            else
                fault(node, name, "expected a table: a card and its keys");
        }
        std::sort(cards.begin(), cards.end(),
                  [](const NamedCard& a, const NamedCard& b) { return a.line < b.line; });
        // Each card is checked against those above it in the file, so only the later of two names
        // equal but for letter case is at fault. The break reports it once, even when several
        // earlier cards share its name.
        for (size_t i = 0; i < cards.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (same_name(cards[j].name, cards[i].name)) {
                    faults.push_back({cards[i].line, cards[i].name,
                                      quoted(cards[i].name) + " names the card " +
                                          quoted(cards[j].name) + " again (names ignore letter case)"});
                    break;
                }
    }

private:
    void fault(const toml::node& node, const std::string& key, std::string message) {
        faults.push_back({line_of(node), key, std::move(message)});
    }

    // A key's value of a string kind, checked; false when it is not a string.
    bool text(const toml::node& node, const std::string& key, Kind kind, std::string& out) {
        if (!has_type(node, kind)) {
            fault(node, key, expected_type(kind));
            return false;
        }
        // This relies on has_type having accepted a string for this kind.
        out = node.as_string()->get();
        return true;
    }

    // Checks one card table. The card is added even when it has faults, so name and window checks
    // still see it.
    void card(const std::string& name, const toml::table& table, const std::string& path) {
        NamedCard c;
        c.name = name;
        c.file = path;
        c.line = line_of(table);
        if (const auto error = check_name(name)) fault(table, name, *error);
        std::optional<Family> family;
        bool base_good = false;
        std::vector<LabelAt> labels;
        std::vector<SafeAt> safe;
        // Card-level rules run on from rules_of until a rule of another level. A rule with a
        // missing text is required, and that text goes into the fault.
        for (const KeyRule* r = rules_of(Level::Card); r->level == Level::Card; ++r)
            if (!r->missing.empty() && !table.contains(r->key))
                fault(table, name + "." + std::string(r->key), "missing (" + std::string(r->missing) + ")");
        // The family first: the base and the channels are checked against it.
        if (const toml::node* node = table.get("family")) {
            std::string value;
            Family f{};
            // A family that fails its check leaves `family` empty, and the base and channel checks
            // that follow take that into account.
            if (text(*node, name + ".family", Kind::Family, value)) {
                if (const auto error = check_family(value, f))
                    fault(*node, name + ".family", *error);
                else
                    family = c.family = f;
            }
        }
        for (auto&& [key, node] : table) {
            const std::string k(key.str()), path_key = name + "." + k;
            const KeyRule* rule = find_rule(Level::Card, k);
            if (!rule) {
                fault(node, path_key, "unknown key (expected " + keys_of(Level::Card) + ")");
                continue;
            }
            // The family was already handled above.
            if (rule->kind == Kind::Family) continue;
            if (rule->kind == Kind::Base) {
                // The spelling of the base is checked before its type, so a base in a form
                // check_base_form rejects is reported as that, not as a wrong type.
                if (const auto error = base_form_error(source, line_of(node))) {
                    fault(node, path_key, *error);
                    continue;
                }
            }
            if (!has_type(node, rule->kind)) {
                fault(node, path_key, expected_type(rule->kind));
                continue;
            }
            if (rule->kind == Kind::Base) {
                const int64_t value = node.as_integer()->get();
                if (const auto error = check_base(value, family))
                    fault(node, path_key, *error);
                else
                    c.base = static_cast<uint16_t>(value), base_good = true;
                // base_line is kept even when check_base fails. merge_cards and the add-in check
                // below point at it.
                c.base_line = line_of(node);
            } else if (rule->kind == Kind::Word) {
                uint16_t word = 0;
                if (const auto error = check_word(node.as_integer()->get(), word))
                    fault(node, path_key, *error);
                else
                    (k == "safe_outputs" ? c.safe_outputs : c.outputs) = word;
            } else if (rule->kind == Kind::Flag) {
                // Every Flag key sets any_base.
                c.any_base = node.as_boolean()->get();
            } else if (rule->kind == Kind::Range) {
                uint16_t config = 0;
                if (const auto error = check_range(node.as_string()->get(), config))
                    fault(node, path_key, *error);
                else
                    c.range = config;
            } else {
                // Every other kind is handled as a table of numbered entries.
                numbered(c, *node.as_table(), path_key, rule->kind, k, family, labels, safe);
            }
        }
        // The card's range may come after its channels' tables.
        for (const SafeAt& s : safe) {
            // Safe volts are judged by c.channel_range only now, after every channel range and the
            // card's range have been read.
            if (const auto error = check_safe(s.volts, c.channel_range(s.channel), name, s.channel))
                faults.push_back({s.line, s.key, *error});
            else
                c.channel_safe[s.channel] = static_cast<float>(s.volts);
        }
        // any_base may come after the base, so the range is checked last.
        if (base_good && family)
            if (const auto error = check_add_in(c.base, *family, c.any_base))
                faults.push_back({c.base_line, name + ".base", *error});
        // A label used twice: the later one is at fault.
        std::sort(labels.begin(), labels.end(), [](const LabelAt& a, const LabelAt& b) {
            // Sorting by line brings back file order, so the first use of a label is kept and each
            // later one is at fault.
            return a.line != b.line ? a.line < b.line : a.key < b.key;
        });
        std::map<std::string, std::string> seen;
        for (const LabelAt& l : labels) {
            // emplace keeps the first `what`, which names where the label already is.
            const auto [at, fresh] = seen.emplace(l.label, l.what);
            if (!fresh)
                faults.push_back({l.line, l.key, quoted(l.label) + " is already the label of " + at->second});
        }
        // The card is added whatever its faults.
        cards.push_back(std::move(c));
    }

    // The tables under channel, output or input.
    void numbered(NamedCard& c, const toml::table& table, const std::string& table_key, Kind kind,
                  const std::string& word, const std::optional<Family>& family,
                  std::vector<LabelAt>& labels, std::vector<SafeAt>& safe) {
        // Channel tables use channel rules; output and input tables share the line rules.
        const Level level = kind == Kind::Channels ? Level::Channel : Level::Line;
        for (auto&& [key, node] : table) {
            const std::string k(key.str()), entry_key = table_key + "." + k;
            uint16_t number = 0;
            // A key that is not a valid number for this kind and family skips its whole entry.
            if (const auto error = check_number(k, kind, family, number)) {
                fault(node, entry_key, *error);
                continue;
            }
            if (!node.is_table()) {
                fault(node, entry_key, "expected a table");
                continue;
            }
            // Channel entries are stored only once the family is known, while output and input
            // entries always are. Without a family, values are still checked for faults.
            const bool known = kind == Kind::Lines || family;
            for (auto&& [setting, value] : *node.as_table()) {
                const std::string s(setting.str()), value_key = entry_key + "." + s;
                const KeyRule* rule = find_rule(level, s);
                if (!rule) {
                    fault(value, value_key, "unknown key (expected " + keys_of(level) + ")");
                    continue;
                }
                if (rule->kind == Kind::Volts) {
                    if (!has_type(value, rule->kind))
                        fault(value, value_key, expected_type(rule->kind));
                    else if (known)
                        safe.push_back({number, *value.value<double>(), line_of(value), value_key});
                    continue;
                }
                std::string v;
                if (!text(value, value_key, rule->kind, v)) continue;
                if (rule->kind == Kind::Range) {
                    uint16_t config = 0;
                    if (const auto error = check_range(v, config))
                        fault(value, value_key, *error);
                    else if (known)
                        c.channel_ranges[number] = config;
                } else if (const auto error = check_label(v)) {
                    fault(value, value_key, *error);
                } else if (known) {
                    // `what` reads like "channel 4" or "output 3", for the duplicate-label
                    // message.
                    labels.push_back({v, word + " " + k, line_of(value), value_key});
                    (kind == Kind::Channels ? c.channel_labels[number]
                     : word == "output"     ? c.output_labels[number]
                                            : c.input_labels[number]) = v;
                }
            }
        }
    }
};

// Every fault is reported as "path:line: message".
CardsError located(const std::string& path, unsigned line, const std::string& rest) {
    return {path + ":" + std::to_string(line) + ": " + rest};
}

}  // namespace

CardsResult parse_cards(std::string_view text, const std::string& path) {
    toml::table root;
    try {
        // This depends on toml++ throwing parse_error on bad TOML. Only that first syntax error is
        // reported.
        root = toml::parse(text, std::string_view(path));
    } catch (const toml::parse_error& error) {
        const unsigned line = error.source().begin.line;
        // When the failing line holds a base in a non-TOML form such as 2c0, the error is reworded
        // as that key, for example "rig.base: ...", using the table header above the line.
        if (const auto base_error = base_form_error(text, line)) {
            const std::string table = table_above(text, line);
            return located(path, line, (table.empty() ? "" : table + ".") + "base: " + *base_error);
        }
        return located(path, line, std::string(error.description()));
    }
    Walker walker;
    walker.source = text;
    walker.file(root, path);
    // A single file still goes through merge_cards, so overlapping windows within one file are
    // caught.
    if (walker.faults.empty()) return merge_cards({walker.cards});
    // The least fault by line and key is reported, so the message points at the first fault in the
    // file.
    const Fault& first = *std::min_element(walker.faults.begin(), walker.faults.end());
    return located(path, first.line, first.key + ": " + first.message);
}

CardsResult read_cards_file(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string text;
    int error = 0;
    if (fd < 0) {
        error = errno;
    } else {
        char buffer[4096];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
        if (got < 0) error = errno;
        close(fd);
    }
    // On an open or read error, "path: reason" is returned and no partial text is parsed.
    if (error) return CardsError{path + ": " + std::strerror(error)};
    return parse_cards(text, path);
}

// Later files win. Each card in a file first removes any earlier file's card with the same name,
// ignoring case. Then the file's cards are appended in order.
CardsResult merge_cards(const std::vector<std::vector<NamedCard>>& files) {
    std::vector<NamedCard> all;
    for (const auto& file : files) {
        for (const NamedCard& c : file) {
            std::erase_if(all, [&](const NamedCard& old) { return same_name(old.name, c.name); });
        }
        all.insert(all.end(), file.begin(), file.end());
    }
    // Windows are half-open, [base, base + window), and two overlap when each starts before the
    // other ends. With a window of 0x20, bases 0x2C0 and 0x2D0 overlap, since 0x2D0 < 0x2E0 and
    // 0x2C0 < 0x2F0. The ends are unsigned, so a window near 0xFFFF does not wrap.
    for (size_t i = 0; i < all.size(); ++i) {
        const NamedCard& later = all[i];
        const unsigned end = later.base + info(later.family).window;
        for (size_t j = 0; j < i; ++j) {
            const NamedCard& earlier = all[j];
            const unsigned earlier_end = earlier.base + info(earlier.family).window;
            // Only the first overlap is reported, and it is blamed on the later card at its base
            // line.
            if (later.base < earlier_end && earlier.base < end)
                return located(later.file, later.base_line,
                               later.name + ".base: the window " + window_text(later.family, later.base) +
                                   " overlaps " + earlier.name + "'s " +
                                   window_text(earlier.family, earlier.base));
        }
    }
    // The merged cards, in file order.
    return all;
}

}  // namespace card
