/* SPDX-License-Identifier: GPL-2.0 OR MIT */
/*
 * What the module's parts share about one card: its window, its lock and
 * its device file.
 */
#ifndef K40X_INTERNAL_H
#define K40X_INTERNAL_H

#include <linux/miscdevice.h>
#include <linux/mutex.h>
#include <linux/types.h>

#define K40X_MAX_CARDS 8

struct k40x_card {
	unsigned long base;
	unsigned int window;		/* ports claimed from base on */
	u32 family;			/* enum k40x_family */
	struct mutex lock;		/* one transfer list at a time */
	char name[16];			/* "k40x-" and the base in hex */
	struct miscdevice misc;
};

/* Registers the card's device file; the card's window is already claimed. */
int k40x_cdev_register(struct k40x_card *card);
void k40x_cdev_unregister(struct k40x_card *card);

#endif /* K40X_INTERNAL_H */
