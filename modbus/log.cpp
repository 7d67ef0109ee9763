#include "log.h"

#include <string>
#include <unistd.h>

namespace modbus_node {

void log_line(std::string_view text) {
    // One write per line: lines of different threads never interleave.
    std::string line = "k40x-modbus: ";
    line.append(text);
    line.push_back('\n');
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, data, left);
        if (n <= 0) return;
        data += n;
        left -= static_cast<size_t>(n);
    }
}

}  // namespace modbus_node
