// Raw requests to the k40x kernel driver's device files, for the machine's
// driver scenarios: each prints one line per request, with its result as
// "= 0" or "= -1 ERRNO", so the host can set them beside the port accesses
// the emulator recorded.
#ifndef TESTS_MACHINE_GUEST_DRIVER_REQUESTS_H
#define TESTS_MACHINE_GUEST_DRIVER_REQUESTS_H

namespace machine {

// K40X_IOC_INFO on `device`: "K408 at 0x2C0, 18 ports". Returns 0 or 1.
int driver_info(const char* device);

// One K40X_IOC_TRANSFER of the accesses given as "W:OFFSET:VALUE" or
// "R:OFFSET" (hex), then each read's byte. Returns 0 or 1.
int driver_transfer(const char* device, char** accesses);

// Malformed requests, each of which must be refused before the first port
// access: offsets at and past the window, empty and overlong lists, bad
// kinds and reserved fields, a list valid up to its last entry, unknown
// requests, NULL, unmapped, partly unmapped and read-only arguments. Then
// one valid list writing offsets 2 and 3 (0x04, 0x56) and reading the last
// two ports of the window, the only accesses the scenario may make.
// Returns 0 when every request got its expected answer, else 1.
int driver_bad_requests(const char* device);

// Holds `device` open and tries to unload the module (as rmmod does, not
// waiting); makes a transfer through the held file (reads of the window's
// last two ports); closes it and unloads again. Returns 0 or 1.
int driver_hold_and_unload(const char* device);

}  // namespace machine

#endif
