// A libK406.so.2 that lacks the DI entry points of both families, to show
// that the loader refuses to start a panel whose library misses one of its
// entry points. Everything else the panels import is here, doing nothing.
#include "k406.h"

extern "C" {
ResultCode K406_DriverInit(void) { return ErrNone; }
ResultCode K408_DriverInit(void) { return ErrNone; }
void K406_DriverClose(void) {}
void K408_DriverClose(void) {}
ResultCode K406_DaFloat(PortAddress, uint16_t, ConfigCode, float) { return ErrNone; }
ResultCode K408_DaFloat(PortAddress, uint16_t, ConfigCode, float) { return ErrNone; }
void K406_DO(PortAddress, OutputWord) {}
void K408_DO(PortAddress, OutputWord) {}
}
