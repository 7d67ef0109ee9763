// Init, close, version and the arithmetic entry points of both libraries.
#include "k408.h"
#include "sim_fixture.h"

namespace {

class Lifecycle : public SimulatedCard {};

TEST_F(Lifecycle, InitAndCloseTouchNoPortAndCallsWorkAfterClose) {
    EXPECT_EQ(K406_DriverInit(), ErrNone);
    EXPECT_EQ(K408_DriverInit(), ErrNone);
    K406_DriverClose();
    K408_DriverClose();
    EXPECT_EQ(accesses(), std::vector<Access>{});
    EXPECT_EQ(K406_DaFloat(0x2C0, 0, 0, 5.0f), ErrNone);
    EXPECT_EQ(accesses().size(), 2u);
}

TEST_F(Lifecycle, VersionsAndArithmeticTouchNoPort) {
    EXPECT_EQ(K406_GetDLLVersion(), 0x0200);
    EXPECT_EQ(K408_Get_DLL_Version(), 0x0102);
    struct Sub {
        int16_t a, b, expected;
    };
    for (const Sub s : {Sub{3, 5, -2}, Sub{-32768, 1, 32767}, Sub{32767, -1, -32768},
                        Sub{0, 0, 0}}) {
        EXPECT_EQ(K406_ShortSub(s.a, s.b), s.expected) << s.a << " - " << s.b;
        EXPECT_EQ(SHORT_SUB_2(s.a, s.b), s.expected) << s.a << " - " << s.b;
    }
    EXPECT_EQ(K406_FloatSub(1.5f, 0.25f), 1.25f);
    EXPECT_EQ(FLOAT_SUB_2(1.5f, 0.25f), 1.25f);
    EXPECT_EQ(K406_FloatSub(1e30f, -1e30f), 2e30f);
    EXPECT_EQ(accesses(), std::vector<Access>{});
}

}  // namespace
