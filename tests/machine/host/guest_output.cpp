/*
 * Splits the saved guest output into scenarios at each "== name" mark line, keeping names in run
 * order; lines before any mark go under the empty name.
 */
#include "guest_output.h"

#include <fstream>
#include <stdexcept>

namespace machine {

GuestOutput read_guest_output(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    GuestOutput output;
    std::string scenario;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // the tty's CR LF
        if (line.rfind("== ", 0) == 0) {
            scenario = line.substr(3);
            output.order.push_back(scenario);
            // Creates an empty entry so a scenario that printed nothing still answers lines.at().
            output.lines[scenario];
        } else {
            output.lines[scenario].push_back(line);
        }
    }
    return output;
}

}  // namespace machine
