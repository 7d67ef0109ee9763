// k40x arm and k40x safe: a card that falls safe when the program driving
// it ends, and its state.
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "actions.h"
#include "card_calls.h"
#include "child_command.h"
#include "fail_safe.h"
#include "fail_safe_report.h"
#include "help.h"
#include "sim_trip.h"

namespace k40x {

int run_arm(const Command& c, const ArmSettings& a, std::ostream&, std::ostream& err) {
    const card::NamedCard& named = *c.named;
    const auto state = card::safe_state(named);
    if (!state) {
        err << "k40x: arm: " << card::no_safe_state_message(named) << '\n';
        return kExitUsage;
    }
    if (card::driver_serves(named.base)) {
        const int fd = card::arm(named.base, *state, a.heartbeat_ms);
        if (fd < 0) {
            err << "k40x: arm: " << card::fail_safe_error_text(named.name, named.base, -fd) << '\n';
            return kExitFailure;
        }
        // The file is close-on-exec: the driver sees it released when this
        // process ends, however it ends, and trips the card then.
        const int status = run_child(a.command_line, "arm", err);
        close(fd);
        return status;
    }
    if (!has_port_access()) return no_port_access(c.action, err);
    err << "k40x: arm: note: " << named.name << " is driven through " << way_without_driver()
        << ", without the kernel driver: its safe state is written when the command ends, but a kill of"
        << " k40x arm itself is not covered" << (a.heartbeat_ms ? ", and no heartbeat is watched" : "")
        << '\n';
    const int status = run_child(a.command_line, "arm", err);
    write_safe_state(named.family, named.base, *state);
    // Nothing latches the simulated card: a record beside its file shows
    // the trip to k40x safe and k40x-sim.
    const std::string sim = simulated_file();
    if (!sim.empty()) {
        if (const int error = card::record_sim_trip(sim, named.base, getpid()))
            err << "k40x: arm: cannot record the trip in " << card::sim_trip_path(sim, named.base) << ": "
                << std::strerror(error) << '\n';
    }
    return status;
}

namespace {

// k40x safe on the simulated card with a recorded trip: shows the record,
// or removes it with --clear.
int show_sim_trip(const Command& c, const SafeSettings& s, std::ostream& out, std::ostream& err) {
    const card::NamedCard& named = *c.named;
    if (s.clear) {
        const std::string path = card::sim_trip_path(simulated_file(), named.base);
        if (const int error = card::clear_sim_trip(simulated_file(), named.base)) {
            err << "k40x: safe: cannot remove " << path << ": " << std::strerror(error) << '\n';
            return kExitFailure;
        }
        out << named.name << ": trip cleared (" << path << " removed)\n";
    } else {
        out << named.name << ": " << fail_safe_text(named) << '\n';
    }
    out << named.name << ": safe state: " << safe_state_text(named) << '\n';
    return kExitOk;
}

}  // namespace

int run_safe(const Command& c, const SafeSettings& s, std::ostream& out, std::ostream& err) {
    const card::NamedCard& named = *c.named;
    if (!simulated_file().empty() && card::sim_trip(simulated_file(), named.base)) return show_sim_trip(c, s, out, err);
    if (!card::driver_serves(named.base)) {
        err << "k40x: safe: " << named.name << " has no fail-safe here: this process drives it through "
            << way_without_driver() << ", not the kernel driver (k40x arm writes its safe state when "
            << "the command ends)\n";
        return kExitFailure;
    }
    if (s.clear) {
        if (const int result = card::clear_trip(named.base); result < 0) {
            err << "k40x: safe: " << card::fail_safe_error_text(named.name, named.base, -result)
                << (-result == EACCES ? " (clearing a trip takes the group k40x)" : "") << '\n';
            return kExitFailure;
        }
    }
    out << named.name << ": " << fail_safe_text(named) << '\n'
        << named.name << ": safe state: " << safe_state_text(named) << '\n';
    return kExitOk;
}

}  // namespace k40x
