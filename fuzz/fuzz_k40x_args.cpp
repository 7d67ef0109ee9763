// The k40x argument parser on arbitrary argument lists (the input split at
// NUL bytes): it must return a command or one error line, never crash, and
// a command it returns must hold only values the tool can act on.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>
#include <vector>

#include "args.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string_view> args;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (size_t i = 0; i <= all.size(); ++i) {
        if (i == all.size() || all[i] == '\0') {
            args.push_back(all.substr(start, i - start));
            start = i + 1;
        }
    }
    const k40x::ParseResult result = k40x::parse_args(args);
    if (const auto* error = std::get_if<k40x::UsageError>(&result)) {
        // One line, whatever the arguments hold.
        if (error->message.empty() || error->message.find('\n') != std::string::npos)
            std::abort();
        return 0;
    }
    const auto& command = std::get<k40x::Command>(result);
    const bool bad = (command.range && *command.range > 3) || command.code > 0x0FFF ||
                     command.interval_ms == 0 || command.interval_ms > k40x::kMaxIntervalMs ||
                     ((command.action == k40x::Action::Da || command.action == k40x::Action::Hex) &&
                      command.channel >= card::info(command.family).channels);
    if (bad) std::abort();
    (void)k40x::action_name(command.action);
    return 0;
}
