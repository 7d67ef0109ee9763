#include <pthread.h>
#include <stdlib.h>

#include "backend.h"

namespace portio {

const Backend* chosen_backend = nullptr;

namespace {

pthread_once_t choice_once = PTHREAD_ONCE_INIT;

void choose_once() {
    const Backend* choice = &no_access_backend;
    // secure_getenv: a program running with elevated rights ignores it.
    const char* sim = secure_getenv("PORTIO_SIM");
    if (sim && *sim) {
        if (open_simulated(sim)) choice = &simulated_backend;
    } else if (open_direct()) {
        choice = &direct_backend;
    } else if (open_devport()) {
        choice = &devport_backend;
    }
    __atomic_store_n(&chosen_backend, choice, __ATOMIC_RELEASE);
}

void write_nowhere(uint16_t, uint8_t) {}
uint8_t read_empty_bus(uint16_t) { return 0xFF; }

}  // namespace

const Backend no_access_backend = {write_nowhere, read_empty_bus, false, "none"};

const Backend* choose_backend() noexcept {
    pthread_once(&choice_once, choose_once);
    return __atomic_load_n(&chosen_backend, __ATOMIC_ACQUIRE);
}

}  // namespace portio
