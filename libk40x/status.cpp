/*
 * Keeps each thread's last failure message and cards-file line in thread-local storage, so one
 * thread's failure leaves another thread's message alone.
 */
#include "status.h"

#include "k40x/k40x.h"

namespace libk40x {
namespace {

thread_local std::string last_message;
thread_local unsigned last_line = 0;

}  // namespace

int fail(int code, std::string message, unsigned line) {
    last_message = std::move(message);
    last_line = line;
    return code;
}

}  // namespace libk40x

extern "C" const char* k40x_last_error(void) { return libk40x::last_message.c_str(); }

extern "C" unsigned k40x_last_error_line(void) { return libk40x::last_line; }
