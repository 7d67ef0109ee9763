#include "fail_safe_report.h"

#include <cstdio>
#include <cstdlib>

#include "fail_safe.h"
#include "sim_trip.h"

namespace k40x {

std::string simulated_file() {
    const char* sim = secure_getenv("PORTIO_SIM");
    return sim ? sim : "";
}

std::string way_without_driver() {
    return simulated_file().empty() ? "direct ports or /dev/port" : "the simulated card";
}

std::string fail_safe_text(const card::NamedCard& card) {
    const std::string sim = simulated_file();
    if (const auto trip = sim.empty() ? std::nullopt : card::sim_trip(sim, card.base))
        return trip->line + " (recorded by k40x arm beside the simulated card's file, which does not refuse"
                            " writes while tripped)";
    if (!card::driver_serves(card.base))
        return "no fail-safe here: this process drives the card through " + way_without_driver() +
               ", not the kernel driver";
    const auto status = card::fail_safe_status(card.base);
    if (!status) return "the driver's fail_safe cannot be read (an older module?)";
    return status->line;
}

std::string safe_state_text(const card::NamedCard& card) {
    if (!card.has_safe_state()) return "none in " + card.file;
    std::string text;
    bool every_channel = true;
    for (uint16_t ch = 0; ch < card::info(card.family).channels; ++ch) {
        if (!card.channel_safe[ch]) {
            every_channel = false;
            continue;
        }
        char volts[32];
        std::snprintf(volts, sizeof volts, "%g V", double{*card.channel_safe[ch]});
        const std::string& label = card.label(card::LineKind::Channel, ch);
        text += (text.empty() ? "channel " : ", channel ") + std::to_string(ch) +
                (label.empty() ? "" : " (" + label + ")") + " " + volts;
    }
    if (card.safe_outputs) {
        char word[16];
        std::snprintf(word, sizeof word, "0x%04X", unsigned{*card.safe_outputs});
        text += (text.empty() ? "outputs " : ", outputs ") + std::string(word);
    }
    if (!every_channel) text += card.safe_outputs ? "; the other channels keep theirs"
                                                  : "; the other channels and the outputs keep theirs";
    else if (!card.safe_outputs)
        text += "; the outputs keep theirs";
    return text;
}

}  // namespace k40x
