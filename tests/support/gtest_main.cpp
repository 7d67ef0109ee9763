// GoogleTest main for every test process: PORTIO_SIM is set before any test.
#include <gtest/gtest.h>

#include "sim_env.h"

int main(int argc, char** argv) {
    testenv::set_up_sim_env();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
