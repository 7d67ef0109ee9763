#include "realtime.h"

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mman.h>

namespace timing {

std::string explain_refusal(const char* what, int error) {
    std::string text = std::string(what) + " refused: " + std::strerror(error);
    if (error == EPERM && std::strcmp(what, "SCHED_FIFO") == 0)
        text += "; it needs CAP_SYS_NICE (root has it) or a real-time priority limit (ulimit -r)";
    else if ((error == EPERM || error == ENOMEM) && std::strcmp(what, "mlockall") == 0)
        text += "; it needs CAP_IPC_LOCK (root has it) or a larger locked-memory limit (ulimit -l)";
    return text;
}

RealtimeResult enter_realtime() {
    sched_param param{};
    param.sched_priority = (sched_get_priority_min(SCHED_FIFO) + sched_get_priority_max(SCHED_FIFO)) / 2;
    sched_param before{};
    const int old_policy = sched_getscheduler(0);
    sched_getparam(0, &before);
    if (sched_setscheduler(0, SCHED_FIFO, &param) != 0)
        return {false, explain_refusal("SCHED_FIFO", errno)};
    if (mlockall(MCL_CURRENT | MCL_FUTURE) != 0) {
        const int error = errno;
        sched_setscheduler(0, old_policy, &before);
        return {false, explain_refusal("mlockall", error)};
    }
    return {true, {}};
}

}  // namespace timing
