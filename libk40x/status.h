// The message and line of this thread's last failed call, which every
// entry point that can fail sets through fail().
#ifndef LIBK40X_STATUS_H
#define LIBK40X_STATUS_H

#include <string>

namespace libk40x {

// Keeps the message (and a cards file's line, 0 for none) and returns code.
int fail(int code, std::string message, unsigned line = 0);

}  // namespace libk40x

#endif
