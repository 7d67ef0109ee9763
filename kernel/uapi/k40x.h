/* SPDX-License-Identifier: (GPL-2.0 WITH Linux-syscall-note) OR MIT */
/*
 * The k40x kernel driver's interface, shared by the module and the port
 * layer of the libraries. One character device per card, /dev/k40x-<base>
 * (base in lower-case hex, e.g. /dev/k40x-2c0), answering two requests:
 *
 * K40X_IOC_TRANSFER: an ordered list of at most K40X_MAX_ACCESSES byte
 *   accesses within the card's window, run under the card's lock so that no
 *   other list on the same card comes between them. The whole list is
 *   checked, and a list that reads is checked writable, before the first
 *   access: a bad offset, kind, count or non-zero reserved field gives
 *   EINVAL, a bad pointer EFAULT, and nothing reaches the bus. Each read
 *   stores the byte it read in its entry's value; writes are left as given,
 *   and a list of writes alone is not written back at all.
 *
 * K40X_IOC_INFO: the card's family, base and window size.
 *
 * K40X_IOC_OUTPUTS: the output word the driver last wrote, by any path, and
 *   whether it knows one (the registers cannot be read back).
 *
 * Fail-safe arming. A file that arms its card hands the driver a safe
 * state; the driver writes it (each safe channel in channel order, then the
 * output word) and latches the card ("trips") when that file is released
 * without K40X_IOC_DISARM, or when a heartbeat is set and no write reaches
 * the card's outputs, by any path, for that long. While tripped, every
 * write on every path is refused with nothing on the bus; through this file
 * with K40X_TRIPPED_ERRNO. Reads keep working.
 *
 * K40X_IOC_ARM: arms the card for this file. EBUSY if any file holds it
 *   armed, K40X_TRIPPED_ERRNO if it is tripped, EINVAL for a code above
 *   K40X_CODE_MAX that is not K40X_SAFE_KEEP, a safe code for a channel the
 *   family lacks, no safe value at all, a heartbeat outside
 *   K40X_HEARTBEAT_MIN_MS..K40X_HEARTBEAT_MAX_MS (0: none) or a non-zero
 *   reserved field. Nothing reaches the bus.
 * K40X_IOC_DISARM: disarms; EINVAL if this file does not hold the card
 *   armed. Nothing reaches the bus, then or at close.
 * K40X_IOC_CLEAR: clears a trip (the file must be open for writing, else
 *   EBADF); a card not tripped is left as it is. Nothing reaches the bus.
 */
#ifndef _UAPI_K40X_H
#define _UAPI_K40X_H

#include <linux/ioctl.h>
#include <linux/types.h>

#include "k40x_card.h"

#define K40X_MAX_ACCESSES 8

/* Window sizes, as the driver claims them. */
#define K40X_WINDOW_K406 K40X_K406_WINDOW
#define K40X_WINDOW_K408 K40X_K408_WINDOW

enum k40x_access_kind {
	K40X_WRITE = 0,
	K40X_READ = 1,
};

struct k40x_access {
	__u8 offset;	/* from the card's base, below its window size */
	__u8 kind;	/* enum k40x_access_kind */
	__u8 value;	/* the byte to write, or the byte read */
	__u8 reserved;	/* zero */
};

struct k40x_transfer {
	__u32 count;	/* 1..K40X_MAX_ACCESSES */
	__u32 reserved;	/* zero */
	struct k40x_access access[K40X_MAX_ACCESSES];
};

enum k40x_family {
	K40X_FAMILY_K406 = 406,
	K40X_FAMILY_K408 = 408,
};

struct k40x_info {
	__u32 family;	/* enum k40x_family */
	__u32 base;	/* first port of the window */
	__u32 window;	/* number of ports claimed */
	__u32 reserved;	/* zero */
};

struct k40x_outputs {
	__u32 word;	/* 0..0xffff, when known */
	__u32 known;	/* 1 if the driver knows the word, else 0 */
};

/* In place of a safe code or word: this channel, or the outputs, keep theirs. */
#define K40X_SAFE_KEEP 0xffffffffU
#define K40X_HEARTBEAT_MIN_MS 10
#define K40X_HEARTBEAT_MAX_MS 60000
/* The error a write gets through the device file while the card is tripped. */
#define K40X_TRIPPED_ERRNO ESHUTDOWN

struct k40x_arm {
	__u32 safe_code[K40X_MAX_CHANNELS];	/* 0..K40X_CODE_MAX, or K40X_SAFE_KEEP */
	__u32 safe_outputs;	/* 0..0xffff, or K40X_SAFE_KEEP */
	__u32 heartbeat_ms;	/* 0: none */
	__u32 reserved[2];	/* zero */
};

#define K40X_IOC_MAGIC 0xE4
#define K40X_IOC_TRANSFER _IOWR(K40X_IOC_MAGIC, 1, struct k40x_transfer)
#define K40X_IOC_INFO _IOR(K40X_IOC_MAGIC, 2, struct k40x_info)
#define K40X_IOC_OUTPUTS _IOR(K40X_IOC_MAGIC, 3, struct k40x_outputs)
#define K40X_IOC_ARM _IOW(K40X_IOC_MAGIC, 4, struct k40x_arm)
#define K40X_IOC_DISARM _IO(K40X_IOC_MAGIC, 5)
#define K40X_IOC_CLEAR _IO(K40X_IOC_MAGIC, 6)

/*
 * Each card's GPIO chip, found under the card's device
 * (/sys/class/k40x/k40x-<base>/device/gpiochipN): outputs 0..15 at
 * offsets 0..15, inputs 0..15 at offsets K40X_GPIO_FIRST_INPUT on.
 */
#define K40X_GPIO_FIRST_INPUT 16

#endif /* _UAPI_K40X_H */
