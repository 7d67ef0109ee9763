// k40x doctor: probes first (no port touched), then asks the library, and
// only then, if a card was named, reads that card's inputs.
#include <cstdio>

#include "actions.h"
#include "card_calls.h"
#include "doctor_explain.h"
#include "help.h"

namespace k40x {

int run_doctor(const Command& c, std::ostream& out, std::ostream&) {
    const NamedCard named{card::info(c.family).name, c.base};
    const Explanation e = explain(probe_system(), c.has_card ? &named : nullptr);
    for (const std::string& line : e.lines) out << line << '\n';
    if (!has_port_access()) {
        out << "Result: this process has no port access: " << e.way_text
            << ". Writes go nowhere and reads give 0xFF.\n";
        return kExitFailure;
    }
    out << "Result: this process can reach the ports "
        << (e.way == PortWay::None ? std::string("(by a way the probe did not foresee)")
                                   : e.way_text)
        << ".\n";
    if (!c.has_card) return kExitOk;
    // A named card got here only through a cards file that parsed whole.
    if (c.named)
        out << c.named->name << " in " << c.named->file << ": " << card::info(c.family).name << " at "
            << card::window_text(c.family, c.base) << "; the file parses.\n";

    const uint16_t inputs = read_inputs(c.family, c.base);
    char card[96];
    std::snprintf(card, sizeof card, "%s at 0x%X: inputs read 0x%04X", card::info(c.family).name,
                  unsigned{c.base}, unsigned{inputs});
    // No card sits there to answer: the file gives its input plane at every base.
    if (e.way == PortWay::Simulated) {
        out << card << " from the simulated card, which answers at every base.\n";
        return kExitOk;
    }
    if (inputs == 0xFFFF) {
        out << card << ", what an empty bus gives: nothing seems to answer there"
            << " (or every input is high).\n";
        return kExitFailure;
    }
    out << card << ": something answers there.\n";
    return kExitOk;
}

}  // namespace k40x
