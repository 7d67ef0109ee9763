// The --help texts of k40x and of each subcommand.
#ifndef TOOLS_K40X_HELP_H
#define TOOLS_K40X_HELP_H

#include <string>

#include "command.h"

namespace k40x {

// Exit statuses, the same for every subcommand.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // no port access, file unusable, nothing answers
inline constexpr int kExitUsage = 2;    // bad command line; nothing was done

// Action::Help gives the overview.
std::string help_text(Action topic);

}  // namespace k40x

#endif
