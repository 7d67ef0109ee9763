#include <gtest/gtest.h>

#include <cerrno>

#include "realtime.h"

namespace timing {
namespace {

TEST(Realtime, RefusalsSayWhatWouldAllowThem) {
    const struct {
        const char* what;
        int error;
        const char* says;
    } cases[] = {
        {"SCHED_FIFO", EPERM, "CAP_SYS_NICE"},
        {"SCHED_FIFO", EPERM, "ulimit -r"},
        {"mlockall", EPERM, "CAP_IPC_LOCK"},
        {"mlockall", ENOMEM, "ulimit -l"},
        {"SCHED_FIFO", EINVAL, "Invalid argument"},
    };
    for (const auto& c : cases) {
        const std::string text = explain_refusal(c.what, c.error);
        EXPECT_EQ(text.rfind(std::string(c.what) + " refused: ", 0), 0u) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace timing
