// Channel and config checks (and their order), base addresses that wrap at
// 65536, and argument bits above 16 that a caller may leave in a register.
#include "sim_fixture.h"
#include "versioned_symbols.h"

namespace {

class ArgumentChecks : public SimulatedCard {};

TEST_F(ArgumentChecks, BadChannelOrConfigIsRefusedWithoutTouchingAPort) {
    struct Case {
        const char* call;
        ResultCode result;
        ResultCode expected;
    };
    const Case cases[] = {
        {"K406_DaHex ch 6", K406_DaHex(0x2C0, 6, 0x123), ErrChannel},
        {"K406_DaHex ch 0xFFFF", K406_DaHex(0x2C0, 0xFFFF, 0x123), ErrChannel},
        {"K408_DaHex ch 8", K408_DaHex(0x2C0, 8, 0x123), ErrChannel},
        {"K406_DaFloat ch 6", K406_DaFloat(0x2C0, 6, 0, 1.0f), ErrChannel},
        {"K408_DaFloat ch 8", K408_DaFloat(0x2C0, 8, 0, 1.0f), ErrChannel},
        {"K406_DaFloat config 4", K406_DaFloat(0x2C0, 0, 4, 1.0f), ErrConfigCode},
        {"K408_DaFloat config 0xFFFF", K408_DaFloat(0x2C0, 7, 0xFFFF, 1.0f), ErrConfigCode},
        {"channel checked before config (K406)", K406_DaFloat(0x2C0, 6, 4, 1.0f), ErrChannel},
        {"channel checked before config (K408)", K408_DaFloat(0x2C0, 8, 0xFFFF, 1.0f),
         ErrChannel},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.call;
    EXPECT_EQ(accesses(), std::vector<Access>{});
}

TEST_F(ArgumentChecks, LastValidChannelIsAccepted) {
    EXPECT_EQ(K406_DaHex(0x2C0, 5, 0), ErrNone);
    EXPECT_EQ(K408_DaHex(0x2C0, 7, 0), ErrNone);
    EXPECT_EQ(K406_DaFloat(0x2C0, 5, 3, 0.0f), ErrNone);
    EXPECT_EQ(K408_DaFloat(0x2C0, 7, 3, 0.0f), ErrNone);
    EXPECT_EQ(accesses().size(), 8u);
}

TEST_F(ArgumentChecks, RegisterAddressesWrapAt65536) {
    EXPECT_EQ(K406_DaHex(0xFFFF, 0, 0x0ABC), ErrNone);
    EXPECT_EQ(K408_DaHex(0xFFF8, 7, 0x0123), ErrNone);
    K406_DO(0xFFF3, 0x1234);                  // 0x0D -> 0x0000, 0x0C -> 0xFFFF
    dual_K408_DO(0xFFF0, 0x5678);             // 0x10 -> 0x0000, 0x11 -> 0x0001
    legacy_K408_DO(0xFFEF, 0x9ABC);           // 0x10 -> 0xFFFF, 0x11 -> 0x0000
    EXPECT_EQ(K406_DI(0xFFF1), 0x0000);       // 0x0E -> 0xFFFF, 0x0F -> 0x0000
    EXPECT_EQ(accesses(), (std::vector<Access>{
                              W(0xFFFF, 0x0A), W(0x0000, 0xBC),  // high part, then wrapped low
                              W(0x0006, 0x01), W(0x0007, 0x23),  // 0xFFF8 + 14 wraps too
                              W(0x0000, 0x34), W(0xFFFF, 0x12),
                              W(0x0000, 0x78), W(0x0001, 0x56),
                              W(0xFFFF, 0x9A), W(0x0000, 0xBC),
                              R(0xFFFF, 0x00), R(0x0000, 0x00),
                          }));
}

// A caller in another language may pass 16-bit arguments in wider registers
// (x86-64) or 32-bit stack slots (i386) with garbage above bit 15; only the
// low 16 bits may count.
TEST_F(ArgumentChecks, BitsAbove16PlayNoPart) {
    using Slot = uintptr_t;  // one argument register or stack slot
    using WideDaHex = ResultCode (*)(Slot, Slot, Slot);
    using WideDaFloat = ResultCode (*)(Slot, Slot, Slot, float);
    using WideDo = void (*)(Slot, Slot);
    const auto da_hex = versioned_symbol<WideDaHex>("K408_DaHex", "K406_X");
    const auto da_float = versioned_symbol<WideDaFloat>("K406_DaFloat", "K406_X");
    const auto dout = versioned_symbol<WideDo>("K406_DO", "K406_X");
    ASSERT_TRUE(da_hex && da_float && dout);
    // Garbage both in bits 16..31 and, where a slot has them, above.
    const auto slot = [](uint64_t value) { return static_cast<Slot>(value); };

    EXPECT_EQ(da_hex(slot(0xABCD123402C0), slot(0x5555AAAA5A5A0003), slot(0xFFFF1234F456)),
              ErrNone);
    EXPECT_EQ(da_float(slot(0x1234ABCD02C0), slot(0x0F0F00000F0F0005), slot(0xFFFFFFFFFFFF0002),
                       2.5f),
              ErrNone);
    dout(slot(0x7777777702C0), slot(0x0000000112345));
    // Channel 0x10000 is channel 0 once the high bits are dropped; config 0x10004 is 4.
    EXPECT_EQ(da_hex(0x2C0, 0x10000, 0x0777), ErrNone);
    EXPECT_EQ(da_float(0x2C0, 0, 0x10004, 1.0f), ErrConfigCode);
    EXPECT_EQ(accesses(), (std::vector<Access>{
                              W(0x2C6, 0x04), W(0x2C7, 0x56),
                              W(0x2CA, 0x0B), W(0x2CB, 0xFF),
                              W(0x2CD, 0x45), W(0x2CC, 0x23),
                              W(0x2C0, 0x07), W(0x2C1, 0x77),
                          }));
}

}  // namespace
