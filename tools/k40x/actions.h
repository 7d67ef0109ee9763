// What each k40x subcommand does once its command line has been parsed:
// each takes the command's card and its own settings, and returns the
// process's exit status (see help.h).
#ifndef TOOLS_K40X_ACTIONS_H
#define TOOLS_K40X_ACTIONS_H

#include <ostream>

#include "command.h"

namespace k40x {

int run_analog(const Command& command, const AnalogSettings& analog, std::ostream& out,
               std::ostream& err);  // da, hex
int run_outputs(const Command& command, const PatternSettings& pattern, std::ostream& out,
                std::ostream& err);  // do
int run_inputs(const Command& command, const InputSettings& inputs, std::ostream& out,
               std::ostream& err);  // di, watch
int run_trace(const Command& command, const TraceSettings& trace, std::ostream& out, std::ostream& err);
int run_doctor(const Command& command, const DoctorSettings& doctor, std::ostream& out, std::ostream& err);
// Report on err, or with --stats json on out alone, so it can be piped.
int run_ramp(const Command& command, const RampSettings& ramp, std::ostream& out, std::ostream& err);
int run_play(const Command& command, const PlaySettings& play, std::ostream& out, std::ostream& err);
int run_cards(const Command& command, const CardsSettings& cards, std::ostream& out, std::ostream& err);
// Runs the command, then returns its status (128 + signal when one ended it).
int run_arm(const Command& command, const ArmSettings& arm, std::ostream& out, std::ostream& err);
int run_safe(const Command& command, const SafeSettings& safe, std::ostream& out, std::ostream& err);

}  // namespace k40x

#endif
