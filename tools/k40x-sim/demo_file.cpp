/*
 * Builds the per-user demo file path, falling back to /tmp when XDG_RUNTIME_DIR is unset or empty.
 */
#include "demo_file.h"

#include <cstdlib>
#include <unistd.h>

namespace sim {

std::string default_demo_file() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string dir = runtime && *runtime ? runtime : "/tmp";
    return dir + "/k40x-demo-" + std::to_string(getuid()) + ".portsim";
}

}  // namespace sim
