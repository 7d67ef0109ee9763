#include "calls.h"

#include <cstdio>
#include <future>
#include <system_error>
#include <thread>

#include "k406.h"
#include "k408.h"
#include "versioned_symbols.h"

namespace {

void first_thread_calls() {
    SHOW_RESULT(K406_DriverInit());
    SHOW_RESULT(K408_DriverInit());
    SHOW_RESULT(K406_DaHex(0x2C0, 0, 0x1ABC));
    SHOW_RESULT(K406_DaHex(0x2C0, 6, 0x123));
    SHOW_RESULT(K406_DaFloat(0x2C0, 5, 0, 3.5f));
    SHOW_RESULT(K406_DaFloat(0x2C0, 6, 0, 1.0f));
    SHOW_RESULT(K406_DaFloat(0x2C0, 0, 4, 1.0f));
    SHOW_RESULT(K408_DaHex(0x2C0, 7, 0x0FFF));
    SHOW_RESULT(K408_DaHex(0x2C0, 8, 0x0FFF));
    SHOW_RESULT(K408_DaFloat(0x2C0, 3, 2, 2.5f));
    SHOW_RESULT(K408_DaFloat(0x2C0, 6, 0, -1.0f));
    SHOW_RESULT(K408_DaFloat(0x2C0, 8, 0, 1.0f));
    SHOW_RESULT(K408_DaFloat(0x2C0, 1, 0xFFFF, 1.0f));
    SHOW_DONE(K406_DO(0x2C0, 0x8001));
    SHOW_DONE(dual_K408_DO(0x2C0, 0x1234));
    SHOW_WORD(K406_DI(0x2C0));
    SHOW_WORD(dual_K408_DI(0x2C0));
    SHOW_DONE(K408_DA(0x2C0, 2, 0x0FFF));
    SHOW_DONE(K408_DA(0x2C0, 8, 0x0123));
    SHOW_DONE(legacy_K408_DO(0x2C0, 0x1234));
    SHOW_WORD(legacy_K408_DI(0x2C0));
    SHOW_RESULT(K406_DaHex(0xFFFF, 0, 0x0ABC));
    SHOW_DONE(K406_DO(0xFFF4, 0xBEEF));
    SHOW_DONE(dual_K408_DO(0xFFF0, 0xCAFE));
    SHOW_DONE(K406_DriverClose());
    SHOW_DONE(K408_DriverClose());
}

void second_thread_calls() {
    SHOW_RESULT(K408_DaHex(0x2C0, 1, 0x0456));
    SHOW_WORD(K406_DI(0x2C0));
    SHOW_DONE(legacy_K408_DO(0x2C0, 0x00FF));
}

}  // namespace

namespace machine {

int run_in_two_threads(void (*first)(), void (*second)()) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::promise<void> first_thread_done;
    std::thread other;
    try {
        other = std::thread([done = first_thread_done.get_future(), second] {
            done.wait();
            second();
        });
    } catch (const std::system_error& error) {
        std::printf("cannot start a thread: %s\n", error.what());
        return 1;
    }
    first();
    std::puts("second thread:");
    first_thread_done.set_value();
    other.join();
    return 0;
}

// The second thread exists before the first access of the process: a
// thread created after it would inherit the first thread's port permission
// (clone copies it), and so would not show that every thread takes its own.
int run_all_calls() { return run_in_two_threads(first_thread_calls, second_thread_calls); }

}  // namespace machine
