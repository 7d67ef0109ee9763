#include "module_load.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace machine {

int load_module(const char* path, char** parameters) {
    std::string joined;
    for (; *parameters; ++parameters) joined += (joined.empty() ? "" : " ") + std::string(*parameters);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::printf("open %s = -1 %s\n", path, strerrorname_np(errno)), 1;
    const long result = syscall(SYS_finit_module, fd, joined.c_str(), 0);
    const int error = errno;
    close(fd);
    if (result == 0) return std::printf("[%s] = 0\n", joined.c_str()), 0;
    std::printf("[%s] = -1 %s\n", joined.c_str(), strerrorname_np(error) ? strerrorname_np(error) : "unknown");
    return 1;
}

}  // namespace machine
