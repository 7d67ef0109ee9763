#include <pthread.h>
#include <stdlib.h>

#include "backend.h"

namespace portio {

namespace {

pthread_once_t choice_once = PTHREAD_ONCE_INIT;

void choose_once() {
    const Backend* choice = &no_access_backend;
    // secure_getenv: a program running with elevated rights ignores it.
    const char* sim = secure_getenv("PORTIO_SIM");
    if (sim && *sim) {
        if (const Backend* simulated = open_simulated(sim)) choice = simulated;
    } else if (open_direct()) {
        choice = &direct_backend;
    } else if (open_kernel()) {
        choice = &kernel_backend;
    } else if (open_devport()) {
        choice = &devport_backend;
    }
    __atomic_store_n(&active_backend, choice, __ATOMIC_RELEASE);
}

bool PORTIO_BACKEND_CALL write_after_choice(Word first_port, Word second_port, Word bytes) {
    return choose_backend()->write_pair(first_port, second_port, bytes);
}

Word PORTIO_BACKEND_CALL read_after_choice(Word first_port, Word second_port) {
    return choose_backend()->read_pair(first_port, second_port);
}

const Backend chooser = {write_after_choice, read_after_choice, false, "not chosen yet"};

bool PORTIO_BACKEND_CALL write_nowhere(Word, Word, Word) { return true; }
Word PORTIO_BACKEND_CALL read_empty_bus(Word, Word) { return 0xFFFF; }

}  // namespace

const Backend no_access_backend = {write_nowhere, read_empty_bus, false, "none"};

const Backend* active_backend = &chooser;

const Backend* choose_backend() noexcept {
    pthread_once(&choice_once, choose_once);
    return current_backend();
}

}  // namespace portio
