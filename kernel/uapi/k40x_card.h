/* SPDX-License-Identifier: (GPL-2.0 WITH Linux-syscall-note) OR MIT */
/*
 * The facts of the K406 and K408 cards, stated once for the kernel module,
 * the port layer, the driver libraries and the product's own library: the
 * families' windows and channel counts, where each register sits relative
 * to the card's base, and the four output ranges. Plain C constants and
 * X-macros, so that C, C++ and the kernel can each build their tables from
 * them.
 */
#ifndef _UAPI_K40X_CARD_H
#define _UAPI_K40X_CARD_H

/*
 * The families: X(family number, name, analog channels, ports in the window).
 * A K406 decodes offsets 0x00..0x0f, a K408 0x00..0x11.
 */
#define K40X_FAMILIES(X)		\
	X(406, "K406", 6, 16)		\
	X(408, "K408", 8, 18)

/* The most cards one driver serves. */
#define K40X_MAX_CARDS 8

#define K40X_K406_CHANNELS 6
#define K40X_K408_CHANNELS 8
#define K40X_MAX_CHANNELS 8
#define K40X_K406_WINDOW 16
#define K40X_K408_WINDOW 18
#define K40X_MAX_WINDOW 18

/* Analog channel c: bits 11..8 of its code at offset 2c, bits 7..0 at 2c + 1. */
#define K40X_ANALOG_HIGH(c) (2 * (c))
#define K40X_ANALOG_LOW(c) (2 * (c) + 1)
#define K40X_CODE_MAX 4095
#define K40X_CODE_BITS 12

/* K406: outputs 7..0 at 0x0d and 15..8 at 0x0c; inputs 7..0 at 0x0f, 15..8 at 0x0e. */
#define K40X_K406_OUT_LOW 0x0d
#define K40X_K406_OUT_HIGH 0x0c
#define K40X_K406_IN_LOW 0x0f
#define K40X_K406_IN_HIGH 0x0e
/*
 * K408: outputs and inputs share the pair: bits 7..0 at 0x10, 15..8 at 0x11.
 * The legacy K408 library writes the high byte (0x11) first; everything
 * else writes the low byte first.
 */
#define K40X_K408_DIO_LOW 0x10
#define K40X_K408_DIO_HIGH 0x11

/*
 * The same four places named alike for both families, so that a table can
 * be built from K40X_FAMILIES by family number.
 */
#define K40X_K406_OUT_LOW_AT K40X_K406_OUT_LOW
#define K40X_K406_OUT_HIGH_AT K40X_K406_OUT_HIGH
#define K40X_K406_IN_LOW_AT K40X_K406_IN_LOW
#define K40X_K406_IN_HIGH_AT K40X_K406_IN_HIGH
#define K40X_K408_OUT_LOW_AT K40X_K408_DIO_LOW
#define K40X_K408_OUT_HIGH_AT K40X_K408_DIO_HIGH
#define K40X_K408_IN_LOW_AT K40X_K408_DIO_LOW
#define K40X_K408_IN_HIGH_AT K40X_K408_DIO_HIGH

/*
 * The output ranges a channel's jumper selects, by config code:
 * X(config, name, millivolts at code 0, millivolts at code 4095).
 * Scale (codes per volt) is 4095 / span: 819, 409.5, 409.5, 204.75, each
 * exact in binary.
 */
#define K40X_RANGES(X)				\
	X(0, "0..5", 0, 5000)			\
	X(1, "0..10", 0, 10000)			\
	X(2, "-5..5", -5000, 5000)		\
	X(3, "-10..10", -10000, 10000)

#define K40X_RANGE_COUNT 4

#endif /* _UAPI_K40X_CARD_H */
