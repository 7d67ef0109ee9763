// The options of ramp and play, read into a Command.
#ifndef TOOLS_K40X_TIMED_ARGS_H
#define TOOLS_K40X_TIMED_ARGS_H

#include <optional>
#include <string>
#include <string_view>

#include "command.h"

namespace k40x {

// Takes --from, --to, --rate, --update-hz, --hz, --channels, --loop,
// --realtime, --spin-us, --timing or --stats (any other name is left alone). On a bad value,
// returns what was expected ("expected text or json"). --channels needs
// the command's family set first.
std::optional<std::string> take_timed_option(std::string_view name, std::string_view value, Command& command);

}  // namespace k40x

#endif
