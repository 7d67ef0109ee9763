/* SPDX-License-Identifier: GPL-2.0 OR MIT */
/*
 * What the module's parts share: the families' facts as one table, a
 * card's checked settings (what the parameters or the built-in list say,
 * handed to the card's platform device), and one card's state: its window,
 * its lock, its device file and what was last written to its registers.
 */
#ifndef K40X_INTERNAL_H
#define K40X_INTERNAL_H

#include <linux/bits.h>
#include <linux/cdev.h>
#include <linux/io.h>
#include <linux/mutex.h>
#include <linux/types.h>

#include "uapi/k40x.h"


/* A card's GPIO lines: outputs at offsets 0..15, inputs at 16..31. */
#define K40X_WORD_LINES 16
#define K40X_LINES (2 * K40X_WORD_LINES)
#define K40X_OUTPUT_LINES GENMASK(K40X_WORD_LINES - 1, 0)

struct device;
struct gpio_chip;
struct k40x_events;
struct k40x_stream;
struct k40x_failsafe;
struct attribute_group;
struct file;
struct iio_dev;
struct iio_trigger;

/* One family's facts, from uapi/k40x_card.h. */
struct k40x_family_facts {
	u32 id;				/* enum k40x_family: 406 or 408 */
	const char *name;		/* "K406" */
	unsigned int channels;
	unsigned int window;		/* ports from base on */
	u8 out_low, out_high;		/* the output word's registers */
	u8 in_low, in_high;		/* the input word's registers */
};

/* The family numbered id (406, 408), or NULL. */
const struct k40x_family_facts *k40x_family_by_id(u32 id);
/* The family named name ("K406", any case), or NULL. */
const struct k40x_family_facts *k40x_family_by_name(const char *name);

/*
 * One card of the list built into the module (k40x_builtin.h, generated
 * from the machine's cards file): served when the module is loaded
 * without base=.
 */
struct k40x_builtin_card {
	const char *name;	/* the card's name in the cards file */
	unsigned long base;
	u32 family;		/* 406 or 408 */
	const char *range;	/* as one card's range= entry ("0..10" or "0..10:-5..5:..."), or NULL */
	int outputs;		/* as one card's outputs= entry: -1 unknown, else 0..0xffff */
	bool any_base;		/* the card's base may lie outside 0x100..0x3ff */
};

/* A card's settings, checked: the platform data of its device. */
struct k40x_card_config {
	unsigned long base;
	const struct k40x_family_facts *family;
	int outputs;			/* the word it holds at load, -1 unknown */
	u8 range[K40X_MAX_CHANNELS];	/* each channel's config code */
};

/*
 * Checks the range= entry text for channels channels, filling range[]:
 * one name for all, or one per channel separated by ':'; empty or NULL
 * gives 0..5 for all. -EINVAL for anything else.
 */
int k40x_parse_ranges(u8 *range, unsigned int channels, const char *text);

struct k40x_card {
	struct device *dev;		/* the card's platform device */
	const struct k40x_family_facts *family;
	unsigned long base;
	unsigned int index;		/* the card's place in the list; its minor */
	struct mutex lock;		/* one transfer list at a time */
	char name[16];			/* "k40x-" and the base in hex */
	struct cdev cdev;
	/*
	 * The cards' registers cannot be read back, so the driver keeps the
	 * last byte it wrote to each since load, whichever path wrote it;
	 * bit n of written_known is set once offset n was written.
	 */
	u8 written[K40X_MAX_WINDOW];
	u32 written_known;
	struct k40x_events *events;	/* the input lines' edge events */
	struct k40x_stream *stream;	/* kernel-timed output */
	struct k40x_failsafe *failsafe;	/* arming, heartbeat and trip */
};

/* One byte to the register at offset, remembered; card->lock held. */
static inline void k40x_write(struct k40x_card *card, unsigned int offset,
			      u8 value)
{
	outb(value, card->base + offset);
	card->written[offset] = value;
	card->written_known |= BIT(offset);
}

/* Channel c's 12-bit code: bits 11..8, then 7..0; card->lock held. */
static inline void k40x_write_code(struct k40x_card *card, unsigned int c,
				   u16 code)
{
	k40x_write(card, K40X_ANALOG_HIGH(c), code >> 8);
	k40x_write(card, K40X_ANALOG_LOW(c), code & 0xff);
}

/* The output word, low byte then high, as the libraries write it; card->lock held. */
static inline void k40x_write_outputs(struct k40x_card *card, u16 word)
{
	k40x_write(card, card->family->out_low, word & 0xff);
	k40x_write(card, card->family->out_high, word >> 8);
}

/*
 * The input word, read the family's way: the high byte's register, then
 * the low byte's, under the card's lock.
 */
static inline u16 k40x_read_inputs(struct k40x_card *card)
{
	const struct k40x_family_facts *f = card->family;
	u8 high, low;

	mutex_lock(&card->lock);
	high = inb(card->base + f->in_high);
	low = inb(card->base + f->in_low);
	mutex_unlock(&card->lock);
	return high << 8 | low;
}

static inline bool k40x_written(const struct k40x_card *card,
				unsigned int offset)
{
	return card->written_known & BIT(offset);
}

/*
 * The device files' major and class "k40x", for the module's lifetime;
 * then each card's file, /dev/k40x-<base>, removed with the card's device.
 */
int k40x_cdev_init(void);
void k40x_cdev_exit(void);
int k40x_cdev_register(struct k40x_card *card);

/*
 * The card's GPIO chip and IIO device, children of its device and removed
 * with it. Neither touches a port.
 */
int k40x_gpio_register(struct k40x_card *card);
int k40x_iio_register(struct k40x_card *card, const u8 *range);
void k40x_iio_init(void);

/*
 * Edge events on the input lines: gives gc an interrupt chip before it is
 * added, and sets up the card's poll timer, which runs only while an input
 * line has events enabled. k40x_events_group: the card device's poll_hz,
 * polls and changes attributes.
 */
int k40x_events_setup(struct k40x_card *card, struct gpio_chip *gc);
extern const struct attribute_group k40x_events_group;

/*
 * Fail-safe arming (k40x_failsafe.c). Every path that writes a card's
 * registers makes two calls, both under the card's lock: k40x_may_write()
 * before its first write, which gives 0 or -K40X_TRIPPED_ERRNO (then
 * nothing may be written; the refusal is logged once per trip, for paths
 * that cannot report it), and k40x_output_written() after its writes,
 * which feeds the heartbeat. Reads call neither.
 */
int k40x_may_write(struct k40x_card *card);
void k40x_output_written(struct k40x_card *card);
/* Before any path can write: the state, its timer and its teardown. */
int k40x_failsafe_setup(struct k40x_card *card);
/*
 * The device file's requests, as uapi/k40x.h states them: arm gives 0,
 * -EINVAL, -EBUSY or -K40X_TRIPPED_ERRNO; disarm 0 or -EINVAL. Release
 * trips the card if file holds it armed. None takes the card's lock held.
 */
long k40x_failsafe_arm(struct k40x_card *card, const struct file *file,
		       const struct k40x_arm *arm);
long k40x_failsafe_disarm(struct k40x_card *card, const struct file *file);
void k40x_failsafe_release(struct k40x_card *card, const struct file *file);
void k40x_failsafe_clear(struct k40x_card *card);
/* The card device's fail_safe attribute. */
extern const struct attribute_group k40x_failsafe_group;

/*
 * Kernel-timed output on the card's IIO device (before it is registered):
 * its output buffer and its timer trigger, removed with the card.
 * k40x_stream_group: the device's stream_* attributes; the device takes
 * no trigger but its own (k40x_stream_validate_trigger).
 */
int k40x_stream_setup(struct k40x_card *card, struct iio_dev *indio_dev);
int k40x_stream_validate_trigger(struct iio_dev *indio_dev,
				 struct iio_trigger *trig);
extern const struct attribute_group k40x_stream_group;

/* The platform driver that sets up each card's device. */
extern struct platform_driver k40x_card_driver;

#endif /* K40X_INTERNAL_H */
