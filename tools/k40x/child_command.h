// Runs a command line as a child process and waits for it, the way a shell
// runs one: found on PATH, its exit status passed on.
#ifndef TOOLS_K40X_CHILD_COMMAND_H
#define TOOLS_K40X_CHILD_COMMAND_H

#include <ostream>
#include <string>
#include <vector>

namespace k40x {

// Runs argv (not empty) with this process's environment and waits for it.
// Ctrl-C and Ctrl-\ reach the child; this process outlives them to report
// its status. The status as a shell gives it: the exit code, 128 + the
// signal that ended it, 127 for a command not found, 126 for one that
// cannot be run (then one line on err, prefixed with `who`).
int run_child(const std::vector<std::string>& argv, const std::string& who, std::ostream& err);

}  // namespace k40x

#endif
