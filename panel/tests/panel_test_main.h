// The entry of a panel test process: points PORTIO_SIM at a fresh temporary
// file before the first library call (the port backend is chosen once per
// process), runs on the offscreen platform, and keeps message boxes from
// waiting for a user.
#ifndef PANEL_TESTS_PANEL_TEST_MAIN_H
#define PANEL_TESTS_PANEL_TEST_MAIN_H

#include <stdlib.h>
#include <unistd.h>

#include <QtTest>
#include <cstdio>
#include <string>

#include "toolkit/application.h"

// A fresh, empty file in the temporary directory; the library lays it out
// as a simulated port space on its first access. `contents`, when given,
// is written into it instead (a file that is no simulated port space).
inline std::string make_sim_file(const char* contents = nullptr) {
    const char* dir = getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/panel-test-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        perror("mkstemp");
        exit(2);
    }
    if (contents) {
        const std::string text(contents);
        if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) exit(2);
    }
    close(fd);
    return path;
}

template <class Test>
int run_panel_test(int argc, char** argv, const char* sim_contents = nullptr) {
    const std::string sim = make_sim_file(sim_contents);
    setenv("PORTIO_SIM", sim.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    toolkit::Application application(argc, argv);
    Test test(sim);
    const int status = QTest::qExec(&test, argc, argv);
    unlink(sim.c_str());
    return status;
}

#endif
