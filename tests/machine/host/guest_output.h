// What the scenarios printed inside the machine (its second serial port,
// saved by QEMU to a file), cut into scenarios at the mark lines.
#ifndef TESTS_MACHINE_HOST_GUEST_OUTPUT_H
#define TESTS_MACHINE_HOST_GUEST_OUTPUT_H

#include <map>
#include <string>
#include <vector>

namespace machine {

struct GuestOutput {
    std::vector<std::string> order;  // scenario names, as they ran
    std::map<std::string, std::vector<std::string>> lines;  // name -> its lines
};

// Throws std::runtime_error when the file cannot be read.
GuestOutput read_guest_output(const std::string& path);

}  // namespace machine

#endif
