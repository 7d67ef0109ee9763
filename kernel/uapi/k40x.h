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

#define K40X_IOC_MAGIC 0xE4
#define K40X_IOC_TRANSFER _IOWR(K40X_IOC_MAGIC, 1, struct k40x_transfer)
#define K40X_IOC_INFO _IOR(K40X_IOC_MAGIC, 2, struct k40x_info)

#endif /* _UAPI_K40X_H */
