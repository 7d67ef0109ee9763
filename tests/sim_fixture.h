// A fixture on the process's simulated card: what each test's calls did,
// seen through the file, as an ordered list of port accesses.
#ifndef TESTS_SIM_FIXTURE_H
#define TESTS_SIM_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <vector>

#include "k406.h"
#include "simcard.h"

struct Access {
    char kind;
    uint16_t port;
    uint8_t value;
    bool operator==(const Access&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Access& a) {
    return os << a.kind << "(0x" << std::hex << a.port << ", 0x" << int{a.value} << std::dec
              << ")";
}

inline Access W(uint16_t port, uint8_t value) { return {'W', port, value}; }
inline Access R(uint16_t port, uint8_t value) { return {'R', port, value}; }

class SimulatedCard : public ::testing::Test {
protected:
    void SetUp() override {
        // The library creates the file on its first access; make sure it has.
        ASSERT_EQ(K406_DriverInit(), ErrNone);
        card_ = portsim::SimCard(std::getenv("PORTIO_SIM"), portsim::Create::No);
        ASSERT_TRUE(card_.is_open()) << portsim::describe(card_.status());
        mark_ = card_.access_count();
    }

    // Accesses since SetUp or the last call of this function.
    std::vector<Access> accesses() {
        std::vector<Access> out;
        for (const auto& e : card_.accesses_since(mark_)) out.push_back({e.kind, e.port, e.value});
        mark_ = card_.access_count();
        return out;
    }

    portsim::SimCard card_;
    uint64_t mark_ = 0;
};

#endif
