// The calls a scenario makes and what the card documentation publishes
// for each, written out by hand: the line each call prints and the port
// accesses it makes. Shared by the machine's checks.
#ifndef TESTS_MACHINE_HOST_PUBLISHED_CALLS_H
#define TESTS_MACHINE_HOST_PUBLISHED_CALLS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port_record.h"

namespace machine {

inline PortAccess W(uint16_t port, uint8_t value) { return {'W', port, value, 1}; }
inline PortAccess R(uint16_t port, uint8_t value) { return {'R', port, value, 1}; }

// What the machine answers at the input registers (set in boot-machine).
inline constexpr uint8_t kIn2CE = 0xA5, kIn2CF = 0x3C, kIn2D0 = 0x5A, kIn2D1 = 0xC3;
inline constexpr uint8_t kIn30E = 0x96, kIn30F = 0x69;

// One call of `machine_guest calls`: the line it prints where the process
// has port access, the accesses it makes, and the line it prints without
// port access where that differs.
struct Call {
    std::string printed;
    std::vector<PortAccess> accesses;
    std::string printed_without_access = "";
};

// What `calls` print, with port access or without it.
std::vector<std::string> lines_printed(bool with_access, const std::vector<Call>& calls);

// The accesses of each call in turn, naming the first call whose accesses
// differ from the ones the register tables give.
testing::AssertionResult made_the_accesses_of_all_calls(const std::vector<PortAccess>& seen,
                                                        const std::vector<Call>& calls);

// `expected` appear in `lines` in this order, other lines between them.
testing::AssertionResult contains_in_order(const std::vector<std::string>& lines,
                                           const std::vector<std::string>& expected);

// Through the kernel driver, as a member of its group with no capability:
// every entry point on the two cards it serves, a K406 at 0x300 and a K408
// at 0x2C0, makes the published sequence, and nothing else reaches a port.
const std::vector<Call>& calls_on_both_cards();

}  // namespace machine

#endif
