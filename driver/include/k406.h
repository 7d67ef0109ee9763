/*
 * k406.h - driver library for the K406 (6 analog channels) and K408
 * (8 analog channels) analog output cards in the I/O port space.
 *
 * Library: libK406.so.2 (link with -lK406). Every entry point is exported
 * under the symbol version node K406_X.
 *
 * The library keeps no state: every call receives the card's base address
 * and makes its port accesses at once, in the order documented below. A
 * register's port is (base + offset) mod 65536. All 16-bit arguments count
 * only with their low 16 bits.
 *
 * Port access: on Linux the calling process reaches the ports either through
 * the processor's port instructions (root or CAP_SYS_RAWIO, and a kernel that
 * allows it), through /dev/port, or - when the environment variable
 * PORTIO_SIM names a file - through a simulated port space in that file. A
 * process that has none of these has "no port access": writes go nowhere and
 * reads return 0xFF, and the DriverInit entry points return ErrPortAccess.
 *
 * Threads and processes may call any entry point at once; the two port
 * accesses of one call are not atomic, so callers sharing a card serialise
 * their calls themselves.
 */
#ifndef K406_H
#define K406_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(K406_BUILDING_LIBRARY)
#define K406_API __attribute__((visibility("default")))
#else
#define K406_API
#endif

#ifndef K40X_VALUE_TYPES
#define K40X_VALUE_TYPES
typedef uint16_t PortAddress; /* I/O port; register = (base + offset) mod 65536 */
typedef uint16_t OutputWord;  /* bit n drives digital output n */
typedef uint16_t InputWord;   /* bit n is digital input n */
#endif

/* Result of the analog and initialisation entry points. */
typedef uint16_t ResultCode;
enum {
    ErrNone = 0,        /* done */
    ErrPortAccess = 1,  /* DriverInit: this process has no port access; DaHex and
                           DaFloat: the kernel driver refused the write, its
                           card's fail-safe having tripped (nothing written) */
    ErrConfigCode = 15, /* config code above 3; no port touched */
    ErrChannel = 23     /* channel not below the family's limit; no port touched */
};

/* Output range of an analog channel, as set on the card itself. The code
 * written is trunc((volts + offset) * scale) mod 4096. */
typedef uint16_t ConfigCode;
enum {
    K406_RANGE_0_TO_5V = 0,     /* offset 0,  scale 819.0  codes per volt */
    K406_RANGE_0_TO_10V = 1,    /* offset 0,  scale 409.5  */
    K406_RANGE_PM_5V = 2,       /* offset 5,  scale 409.5  (-5 V .. +5 V) */
    K406_RANGE_PM_10V = 3       /* offset 10, scale 204.75 (-10 V .. +10 V) */
};

/* ---- lifecycle --------------------------------------------------------- */

/* Reports whether this process can reach the ports; touches no port and is
 * not needed before any other call. The first call of any entry point
 * chooses the port backend (see above).
 * Returns ErrNone, or ErrPortAccess when the process has no port access
 * (also when PORTIO_SIM names a file that cannot be created, mapped, or is
 * not a simulated port space). */
K406_API ResultCode K406_DriverInit(void);
/* The same entry under the K408 family's name. */
K406_API ResultCode K408_DriverInit(void);

/* Do nothing; every output keeps its last value. Calls after a close work
 * as before. */
K406_API void K406_DriverClose(void);
K406_API void K408_DriverClose(void);

/* Returns the library version, 0x0200. */
K406_API uint16_t K406_GetDLLVersion(void);

/* Arithmetic helpers; touch no port.
 * K406_ShortSub: a - b wrapped to 16 bits (-32768 - 1 = 32767).
 * K406_FloatSub: a - b in single precision. */
K406_API int16_t K406_ShortSub(int16_t a, int16_t b);
K406_API float K406_FloatSub(float a, float b);

/* ---- analog output ----------------------------------------------------- */

/* Write a raw 12-bit code to a channel (K406: 0..5, K408: 0..7).
 * Ports: (code >> 8) & 0x0F to base + 2*channel, then code & 0xFF to
 * base + 2*channel + 1. Bits 15..12 of code are dropped.
 * Returns ErrChannel (nothing written) for a channel not below the limit,
 * ErrPortAccess (nothing written) when the kernel driver refuses the write
 * because the card's fail-safe tripped, else ErrNone. */
K406_API ResultCode K406_DaHex(PortAddress base, uint16_t channel, uint16_t code);
K406_API ResultCode K408_DaHex(PortAddress base, uint16_t channel, uint16_t code);

/* Write a voltage to a channel whose hardware range is `config`.
 * Checks, in order: channel not below the family's limit -> ErrChannel;
 * config > 3 -> ErrConfigCode; in both cases no port is touched.
 * Then p = (volts + offset) * scale, exactly, truncated toward zero; the code
 * is the low 12 bits of that integer: values outside the range wrap around
 * (config 0: 6.0 V -> 818, -1.0 V -> 3277), they are not clamped. For NaN,
 * infinities and p outside the signed 64-bit range the code is 0.
 * Ports: as K406_DaHex with that code. Returns ErrNone after writing, or
 * ErrPortAccess as K406_DaHex does. */
K406_API ResultCode K406_DaFloat(PortAddress base, uint16_t channel, ConfigCode config,
                                 float volts);
K406_API ResultCode K408_DaFloat(PortAddress base, uint16_t channel, ConfigCode config,
                                 float volts);

/* ---- digital output and input ------------------------------------------ */

/* Write the 16 outputs; no check, no result (a write the kernel driver
 * refuses, its card's fail-safe tripped, is said once in the kernel log).
 * K406_DO: pattern & 0xFF to base + 0x0D, then pattern >> 8 to base + 0x0C.
 * K408_DO: pattern & 0xFF to base + 0x10, then pattern >> 8 to base + 0x11. */
K406_API void K406_DO(PortAddress base, OutputWord pattern);
K406_API void K408_DO(PortAddress base, OutputWord pattern);

/* Read the 16 inputs, high byte first; returns high * 256 + low.
 * K406_DI: reads base + 0x0E (inputs 15..8), then base + 0x0F (7..0).
 * K408_DI: reads base + 0x11 (inputs 15..8), then base + 0x10 (7..0).
 * With no port access, or no card answering, each read gives 0xFF. */
K406_API InputWord K406_DI(PortAddress base);
K406_API InputWord K408_DI(PortAddress base);

#ifdef __cplusplus
}
#endif

#endif /* K406_H */
