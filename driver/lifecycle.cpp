#include "k406.h"
#include "backend.h"

extern "C" {

// Touches no port: only asks the port layer whether this process has access.
ResultCode K406_DriverInit(void) {
    return portio::choose_backend()->has_port_access ? ErrNone : ErrPortAccess;
}

ResultCode K408_DriverInit(void) { return K406_DriverInit(); }

void K406_DriverClose(void) {}

void K408_DriverClose(void) {}

uint16_t K406_GetDLLVersion(void) { return 0x0200; }

int16_t K406_ShortSub(int16_t a, int16_t b) { return static_cast<int16_t>(a - b); }

float K406_FloatSub(float a, float b) { return a - b; }

}  // extern "C"
