/*
 * k408.h - legacy driver library for the K408 card alone, version 1.02.
 *
 * Library: libK408.so.1 (link with -lK408). Every entry point is exported
 * under the symbol version node K408, so a program linking both this
 * library and libK406 still reaches each library's own K408_DO and K408_DI.
 * Kept for existing callers; new programs use k406.h.
 *
 * No state, no initialisation, no result codes. A register's port is
 * (base + offset) mod 65536; 16-bit arguments count only with their low
 * 16 bits. Port access is chosen as described in k406.h (PORTIO_SIM for a
 * simulated card; with no port access writes go nowhere and reads give 0xFF).
 *
 * The digital registers carry their bytes the other way round from the
 * K408 entry points of libK406: the high byte is at offset 0x10.
 */
#ifndef K408_H
#define K408_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(K408_BUILDING_LIBRARY)
#define K408_API __attribute__((visibility("default")))
#else
#define K408_API
#endif

#ifndef K40X_VALUE_TYPES
#define K40X_VALUE_TYPES
typedef uint16_t PortAddress; /* I/O port; register = (base + offset) mod 65536 */
typedef uint16_t OutputWord;  /* bit n drives digital output n */
typedef uint16_t InputWord;   /* bit n is digital input n */
#endif

/* a - b wrapped to 16 bits; touches no port. */
K408_API int16_t SHORT_SUB_2(int16_t a, int16_t b);
/* a - b in single precision; touches no port. */
K408_API float FLOAT_SUB_2(float a, float b);
/* Returns the library version, 0x0102. */
K408_API uint16_t K408_Get_DLL_Version(void);

/* Write a raw 12-bit code to channel 0..7: (code >> 8) & 0x0F to
 * base + 2*channel, then code & 0xFF to base + 2*channel + 1. Bits 15..12
 * of code are dropped. A channel of 8 or more writes nothing (it would land
 * on the digital output registers). */
K408_API void K408_DA(PortAddress base, uint16_t channel, uint16_t code);

/* Write the 16 outputs: pattern >> 8 to base + 0x10, then pattern & 0xFF to
 * base + 0x11. */
K408_API void K408_DO(PortAddress base, OutputWord pattern);

/* Read the 16 inputs: base + 0x10 (inputs 15..8), then base + 0x11
 * (inputs 7..0); returns high * 256 + low. */
K408_API InputWord K408_DI(PortAddress base);

#ifdef __cplusplus
}
#endif

#endif /* K408_H */
