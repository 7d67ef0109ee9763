// The arguments of ramp and play: the table's rows, which share their
// timing options, and their checks (args_table.h).
#ifndef TOOLS_K40X_TIMED_ARGS_H
#define TOOLS_K40X_TIMED_ARGS_H

#include "args_table.h"

namespace k40x {

Syntax ramp_syntax();
Syntax play_syntax();

}  // namespace k40x

#endif
