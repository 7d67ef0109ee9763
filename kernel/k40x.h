/* SPDX-License-Identifier: GPL-2.0 OR MIT */
/*
 * What the module's parts share about one card: its window, its lock, its
 * device file, its GPIO chip and IIO device, and what was last written to
 * its registers.
 */
#ifndef K40X_INTERNAL_H
#define K40X_INTERNAL_H

#include <linux/bits.h>
#include <linux/io.h>
#include <linux/miscdevice.h>
#include <linux/mutex.h>
#include <linux/types.h>

#include "uapi/k40x.h"

#define K40X_MAX_CARDS 8

/*
 * A card built into the module (k40x_builtin.h, generated from the system's
 * cards file when the module is built): served when the module is loaded
 * without base=, which a locked-down kernel refuses.
 */
struct k40x_builtin_card {
	const char *name;
	unsigned long base;
	u32 family;		/* 406 or 408 */
	const char *range;	/* one card's range= entry, or NULL */
	int outputs;		/* -1 unknown, else 0..0xffff */
	bool any_base;		/* base may lie outside 0x100..0x3ff */
};

struct iio_dev;
struct k40x_gpio;

struct k40x_card {
	unsigned long base;
	unsigned int window;		/* ports claimed from base on */
	u32 family;			/* enum k40x_family */
	struct mutex lock;		/* one transfer list at a time */
	char name[16];			/* "k40x-" and the base in hex */
	struct miscdevice misc;
	/*
	 * The cards' registers cannot be read back, so the driver keeps the
	 * last byte it wrote to each since load, whichever path wrote it;
	 * bit n of written_known is set once offset n was written.
	 */
	u8 written[K40X_WINDOW_K408];
	u32 written_known;
	struct k40x_gpio *gpio;
	struct iio_dev *iio;
};

/* One byte to the register at offset, remembered; card->lock held. */
static inline void k40x_write(struct k40x_card *card, unsigned int offset,
			      u8 value)
{
	outb(value, card->base + offset);
	card->written[offset] = value;
	card->written_known |= BIT(offset);
}

static inline bool k40x_written(const struct k40x_card *card,
				unsigned int offset)
{
	return card->written_known & BIT(offset);
}

/* Registers the card's device file; the card's window is already claimed. */
int k40x_cdev_register(struct k40x_card *card);
void k40x_cdev_unregister(struct k40x_card *card);

/*
 * The card's GPIO chip and IIO device, under its device file's device;
 * index is the card's place in the module parameters. Both touch no port.
 */
int k40x_gpio_register(struct k40x_card *card, unsigned int index);
void k40x_gpio_unregister(struct k40x_card *card);
int k40x_iio_register(struct k40x_card *card, unsigned int index);
void k40x_iio_unregister(struct k40x_card *card);

/* A built-in card's outputs= and range= entries, set before its register. */
void k40x_gpio_builtin_outputs(unsigned int index, int word);
void k40x_iio_builtin_range(unsigned int index, const char *ranges);

#endif /* K40X_INTERNAL_H */
