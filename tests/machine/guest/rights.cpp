#include "rights.h"

#include <grp.h>
#include <linux/capability.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace machine {
namespace {

int fail(const char* what) {
    std::fprintf(stderr, "machine_guest: %s: %s\n", what, std::strerror(errno));
    return 1;
}

int exec_or_fail(char** argv) {
    execv(argv[0], argv);
    return fail(argv[0]);
}

// Leaves CAP_SYS_RAWIO alone in the permitted, effective and inheritable
// sets, and raises it as ambient so that it survives execve as a non-root
// user without file capabilities.
bool keep_only_rawio() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    data[0].effective = data[0].permitted = data[0].inheritable = 1u << CAP_SYS_RAWIO;
    if (syscall(SYS_capset, &header, data) != 0) return false;
    return prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_SYS_RAWIO, 0, 0) == 0;
}

}  // namespace

int exec_as_user(uid_t uid, bool keep_rawio, const gid_t* group, char** argv) {
    if (keep_rawio && prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0) return fail("PR_SET_KEEPCAPS");
    if (setgroups(group ? 1 : 0, group) != 0) return fail("setgroups");
    if (setgid(uid) != 0) return fail("setgid");
    if (setuid(uid) != 0) return fail("setuid");
    if (keep_rawio && !keep_only_rawio()) return fail("keeping CAP_SYS_RAWIO");
    return exec_or_fail(argv);
}

int exec_without_ioperm(char** argv) {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter) return fail("seccomp_init");
    const bool ready = seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(ioperm), 0) == 0 &&
                       seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(iopl), 0) == 0 &&
                       seccomp_load(filter) == 0;
    seccomp_release(filter);
    if (!ready) return fail("loading the seccomp filter");
    return exec_or_fail(argv);
}

}  // namespace machine
