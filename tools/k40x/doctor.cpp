// k40x doctor: probes first (no port touched), then asks the library, and
// only then, if a card was named, reads that card's inputs.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "actions.h"
#include "card_calls.h"
#include "cards_paths.h"
#include "doctor_explain.h"
#include "fail_safe_report.h"
#include "help.h"

namespace k40x {
namespace {

// What doctor found, printed at the end as lines or as one JSON object.
struct Findings {
    std::vector<std::string> lines;  // every line of the text form
    bool port_access = false;
    std::string way;  // how this process reaches the ports, or why not
    nlohmann::ordered_json card = nullptr;
};

int finish(const DoctorSettings& d, const Findings& f, int status, std::ostream& out) {
    if (!d.json) {
        for (const std::string& line : f.lines) out << line << '\n';
        return status;
    }
    const nlohmann::ordered_json report = {{"findings", f.lines},
                                           {"port_access", f.port_access},
                                           {"way", f.way},
                                           {"card", f.card},
                                           {"exit_status", status}};
    out << report.dump() << '\n';
    return status;
}

// Each named card's fail-safe, as k40x safe shows it; none without a
// cards file (a bad one is k40x cards --check's to explain).
void add_fail_safe_lines(std::vector<std::string>& lines) {
    const card::CardsResult loaded = card::load_cards();
    const auto* cards = std::get_if<std::vector<card::NamedCard>>(&loaded);
    if (!cards) return;
    for (const card::NamedCard& named : *cards)
        lines.push_back("Fail-safe of " + named.name + ": " + fail_safe_text(named) +
                        "; safe state: " + safe_state_text(named) + ".");
}

}  // namespace

int run_doctor(const Command& c, const DoctorSettings& d, std::ostream& out, std::ostream&) {
    const NamedCard named{card::info(c.family).name, c.base};
    const Explanation e = explain(probe_system(), c.has_card ? &named : nullptr);
    Findings f;
    f.lines = e.lines;
    add_fail_safe_lines(f.lines);
    f.way = e.way_text;
    if (!has_port_access()) {
        f.lines.push_back("Result: this process has no port access: " + e.way_text +
                          ". Writes go nowhere and reads give 0xFF.");
        return finish(d, f, kExitFailure, out);
    }
    f.port_access = true;
    if (e.way == PortWay::None) f.way = "by a way the probe did not foresee";
    f.lines.push_back("Result: this process can reach the ports " +
                      (e.way == PortWay::None ? "(" + f.way + ")" : e.way_text) + ".");
    if (!c.has_card) return finish(d, f, kExitOk, out);
    // A named card got here only through a cards file that parsed whole.
    if (c.named)
        f.lines.push_back(c.named->name + " in " + c.named->file + ": " + card::info(c.family).name + " at " +
                          card::window_text(c.family, c.base) + "; the file parses.");

    const uint16_t inputs = read_inputs(c.family, c.base);
    char card[96];
    std::snprintf(card, sizeof card, "%s at 0x%X: inputs read 0x%04X", card::info(c.family).name,
                  unsigned{c.base}, unsigned{inputs});
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", unsigned{inputs});
    f.card = {{"name", c.named ? nlohmann::ordered_json(c.named->name) : nullptr},
              {"family", card::info(c.family).name},
              {"base", c.base},
              {"inputs", hex},
              {"simulated", e.way == PortWay::Simulated}};
    // No card sits there to answer: the file gives its input plane at every base.
    if (e.way == PortWay::Simulated) {
        f.lines.push_back(std::string(card) + " from the simulated card, which answers at every base.");
        return finish(d, f, kExitOk, out);
    }
    if (inputs == 0xFFFF) {
        f.lines.push_back(std::string(card) + ", what an empty bus gives: nothing seems to answer there" +
                          " (or every input is high).");
        f.card["answers"] = false;
        return finish(d, f, kExitFailure, out);
    }
    f.lines.push_back(std::string(card) + ": something answers there.");
    f.card["answers"] = true;
    return finish(d, f, kExitOk, out);
}

}  // namespace k40x
