// k40x: drive K406 and K408 cards from a shell.
#include <iostream>
#include <string_view>
#include <vector>

#include "actions.h"
#include "args.h"
#include "cards_paths.h"
#include "help.h"

int main(int argc, char** argv) {
    using namespace k40x;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << "k40x " K40X_VERSION "\n";
        return kExitOk;
    }
    const ParseResult parsed = parse_args(args, card::load_cards);
    // Nothing touches a port unless the whole command line parsed.
    if (card::report_usage_error(std::get_if<UsageError>(&parsed), "k40x", std::cerr)) return kExitUsage;
    const Command& command = std::get<Command>(parsed);
    for (const std::string& warning : command.warnings) std::cerr << "k40x: " << warning << '\n';
    // The parser gave the action the settings it takes.
    const Settings& s = command.settings;
    switch (command.action) {
        case Action::Help:
            std::cout << help_text(std::get<HelpSettings>(s).topic);
            return kExitOk;
        case Action::Da:
        case Action::Hex:
            return run_analog(command, std::get<AnalogSettings>(s), std::cout, std::cerr);
        case Action::Do:
            return run_outputs(command, std::get<PatternSettings>(s), std::cout, std::cerr);
        case Action::Di:
        case Action::Watch:
            return run_inputs(command, std::get<InputSettings>(s), std::cout, std::cerr);
        case Action::Trace:
            return run_trace(command, std::get<TraceSettings>(s), std::cout, std::cerr);
        case Action::Doctor:
            return run_doctor(command, std::get<DoctorSettings>(s), std::cout, std::cerr);
        case Action::Ramp:
            return run_ramp(command, std::get<RampSettings>(s), std::cout, std::cerr);
        case Action::Play:
            return run_play(command, std::get<PlaySettings>(s), std::cout, std::cerr);
        case Action::Cards:
            return run_cards(command, std::get<CardsSettings>(s), std::cout, std::cerr);
        case Action::Arm:
            // What the command prints comes after what this process printed.
            std::cout.flush();
            return run_arm(command, std::get<ArmSettings>(s), std::cout, std::cerr);
        case Action::Safe:
            return run_safe(command, std::get<SafeSettings>(s), std::cout, std::cerr);
    }
    return kExitUsage;
}
