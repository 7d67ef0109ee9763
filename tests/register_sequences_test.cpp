// Every hardware entry point of both libraries, as the port accesses it
// makes: which ports, which bytes, in which order.
#include <functional>
#include <string>

#include "k408.h"
#include "sim_fixture.h"
#include "versioned_symbols.h"

namespace {

struct SequenceCase {
    std::string name;
    std::vector<std::pair<uint16_t, uint8_t>> inputs;  // input plane before the call
    std::function<uint32_t()> call;                     // returns the entry point's result
    uint32_t result;
    std::vector<Access> accesses;
};

const uint32_t kNoResult = 0;

std::vector<SequenceCase> cases() {
    return {
        {"K406_DaHex channel 0 drops bits 15..12", {}, [] { return K406_DaHex(0x2C0, 0, 0x1ABC); },
         ErrNone, {W(0x2C0, 0x0A), W(0x2C1, 0xBC)}},
        {"K406_DaHex channel 5", {}, [] { return K406_DaHex(0x2C0, 5, 0x0123); }, ErrNone,
         {W(0x2CA, 0x01), W(0x2CB, 0x23)}},
        {"K408_DaHex channel 3", {}, [] { return K408_DaHex(0x2C0, 3, 0x0FFF); }, ErrNone,
         {W(0x2C6, 0x0F), W(0x2C7, 0xFF)}},
        {"K408_DaHex channel 7 shares the K406 input ports", {},
         [] { return K408_DaHex(0x2C0, 7, 0x0800); }, ErrNone, {W(0x2CE, 0x08), W(0x2CF, 0x00)}},
        {"K408_DaFloat channel 6 lands on the K406 output ports", {},
         [] { return K408_DaFloat(0x2C0, 6, 0, 5.0f); }, ErrNone,
         {W(0x2CC, 0x0F), W(0x2CD, 0xFF)}},
        {"K406_DaFloat worked example", {}, [] { return K406_DaFloat(0x2C0, 3, 2, 2.5f); },
         ErrNone, {W(0x2C6, 0x0B), W(0x2C7, 0xFF)}},
        {"K406_DO low byte first at 0x0D", {}, [] { K406_DO(0x2C0, 0x8001); return kNoResult; },
         kNoResult, {W(0x2CD, 0x01), W(0x2CC, 0x80)}},
        {"K408_DO low byte first at 0x10", {}, [] { dual_K408_DO(0x2C0, 0x1234); return kNoResult; },
         kNoResult, {W(0x2D0, 0x34), W(0x2D1, 0x12)}},
        {"legacy K408_DO high byte first at 0x10", {},
         [] { legacy_K408_DO(0x2C0, 0x8001); return kNoResult; }, kNoResult,
         {W(0x2D0, 0x80), W(0x2D1, 0x01)}},
        {"K406_DI reads 0x0E then 0x0F", {{0x2CE, 0xA5}, {0x2CF, 0x3C}},
         [] { return uint32_t{K406_DI(0x2C0)}; }, 0xA53C, {R(0x2CE, 0xA5), R(0x2CF, 0x3C)}},
        {"K408_DI reads 0x11 then 0x10", {{0x2D1, 0xFF}, {0x2D0, 0x00}},
         [] { return uint32_t{dual_K408_DI(0x2C0)}; }, 0xFF00, {R(0x2D1, 0xFF), R(0x2D0, 0x00)}},
        {"legacy K408_DI reads 0x10 then 0x11", {{0x2D0, 0xFF}, {0x2D1, 0x00}},
         [] { return uint32_t{legacy_K408_DI(0x2C0)}; }, 0xFF00, {R(0x2D0, 0xFF), R(0x2D1, 0x00)}},
        {"legacy K408_DA channel 2", {}, [] { K408_DA(0x2C0, 2, 0xFFFF); return kNoResult; },
         kNoResult, {W(0x2C4, 0x0F), W(0x2C5, 0xFF)}},
        {"legacy K408_DA channel 7", {}, [] { K408_DA(0x2C0, 7, 0x0456); return kNoResult; },
         kNoResult, {W(0x2CE, 0x04), W(0x2CF, 0x56)}},
        {"legacy K408_DA channel 8 writes nothing", {},
         [] { K408_DA(0x2C0, 8, 0x0FFF); return kNoResult; }, kNoResult, {}},
        {"legacy K408_DA channel 0xFFFF writes nothing", {},
         [] { K408_DA(0x2C0, 0xFFFF, 0x0FFF); return kNoResult; }, kNoResult, {}},
    };
}

}  // namespace

class RegisterSequences : public SimulatedCard {};

TEST_F(RegisterSequences, EachEntryPointMakesItsAccessesInOrder) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        for (const auto& [port, value] : c.inputs) card_.set_input(port, value);
        accesses();
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(accesses(), c.accesses);
        for (const auto& [port, value] : c.inputs) card_.set_input(port, 0);
    }
}

TEST_F(RegisterSequences, WritesLandInTheWrittenPlaneAndReadsComeFromTheInputPlane) {
    dual_K408_DO(0x300, 0xBEEF);
    EXPECT_EQ(card_.written(0x310), 0xEF);
    EXPECT_EQ(card_.written(0x311), 0xBE);
    EXPECT_EQ(card_.input(0x310), 0x00);  // writing never changes what reads return
    EXPECT_EQ(dual_K408_DI(0x300), 0x0000);
}
