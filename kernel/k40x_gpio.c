// SPDX-License-Identifier: GPL-2.0 OR MIT
/*
 * One card's 16 digital outputs and 16 digital inputs as a GPIO chip of 32
 * lines with fixed directions: k40x-<base>-DO0..15 (offsets 0..15) drive,
 * k40x-<base>-DI0..15 (offsets 16..31) read.
 *
 * The output registers cannot be read back, so a set writes the whole word
 * built from the last word written, by this chip or through the device
 * file, and an output line reads back what was last written to it. Each
 * register sets all eight lines of its byte, so a line whose state the
 * driver does not know cannot be kept by a write: a set that would have to
 * write such a line without naming it is refused (ENODATA) and nothing is
 * written. The word is known once both bytes were written since load
 * through any path, or from outputs=, which tells the driver what a card
 * holds at load without writing it.
 *
 * Kernels before 6.17 give a set no way to fail, so there an output line
 * cannot even be requested while the word is unknown: the request is the
 * last point that can still report the refusal.
 *
 * While the card's fail-safe is tripped, sets write nothing: refused with
 * ESHUTDOWN where they can fail (an output request's first value always,
 * every set from 6.17), and said once in the kernel log. Reads go on.
 *
 * The input lines can signal edges, through the interrupt chip of
 * k40x_events.c; the output lines cannot.
 */
#include <linux/device.h>
#include <linux/gpio/driver.h>
#include <linux/module.h>
#include <linux/version.h>

#include "k40x.h"


#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 17, 0)
#define K40X_SET_CAN_FAIL 1
#else
#define K40X_SET_CAN_FAIL 0
#endif

struct k40x_gpio {
	struct gpio_chip chip;
	char name_text[K40X_LINES][24];	/* "k40x-2c0-DO15" */
	const char *names[K40X_LINES];
};

static bool is_output(unsigned int offset)
{
	return offset < K40X_WORD_LINES;
}

/* The output lines whose state the driver knows; card->lock held. */
static u16 known_outputs(const struct k40x_card *card)
{
	const struct k40x_family_facts *f = card->family;

	return (k40x_written(card, f->out_low) ? 0x00ff : 0) |
	       (k40x_written(card, f->out_high) ? 0xff00 : 0);
}

/* The last output word written, its unknown bytes 0; card->lock held. */
static u16 written_outputs(const struct k40x_card *card)
{
	const struct k40x_family_facts *f = card->family;

	return (card->written[f->out_high] << 8 | card->written[f->out_low]) &
	       known_outputs(card);
}

static void report_unknown_word(struct k40x_card *card)
{
	dev_notice_ratelimited(card->dev,
			       "%s: output word unknown since load, so the driver cannot keep lines a set does not name: write all 16 outputs once, or load with outputs=\n",
			       card->name);
}

/*
 * Sets the output lines in mask to bits and writes the whole word, low
 * byte then high byte, keeping every line not in mask. Refused while the
 * card's fail-safe is tripped.
 */
static int set_outputs(struct k40x_card *card, u16 mask, u16 bits)
{
	u16 word;
	int ret;

	mutex_lock(&card->lock);
	ret = k40x_may_write(card);
	if (ret) {
		mutex_unlock(&card->lock);
		return ret;
	}
	if (~known_outputs(card) & ~mask & K40X_OUTPUT_LINES) {
		mutex_unlock(&card->lock);
		report_unknown_word(card);
		return -ENODATA;
	}
	word = (written_outputs(card) & ~mask) | (bits & mask);
	k40x_write_outputs(card, word);
	k40x_output_written(card);
	mutex_unlock(&card->lock);
	return 0;
}

static int k40x_gpio_get_direction(struct gpio_chip *gc, unsigned int offset)
{
	return is_output(offset) ? GPIO_LINE_DIRECTION_OUT :
				   GPIO_LINE_DIRECTION_IN;
}

static int k40x_gpio_direction_input(struct gpio_chip *gc, unsigned int offset)
{
	return is_output(offset) ? -EINVAL : 0;
}

static int k40x_gpio_direction_output(struct gpio_chip *gc,
				      unsigned int offset, int value)
{
	if (!is_output(offset))
		return -EINVAL;
	return set_outputs(gpiochip_get_data(gc), BIT(offset),
			   value ? BIT(offset) : 0);
}

/*
 * Outputs read back the word last written, ENODATA where it is unknown;
 * inputs are read from the card, only when the request holds any.
 */
static int k40x_gpio_get_multiple(struct gpio_chip *gc, unsigned long *mask,
				  unsigned long *bits)
{
	struct k40x_card *card = gpiochip_get_data(gc);
	unsigned long values = 0;
	u16 known, written;

	if (*mask & K40X_OUTPUT_LINES) {
		mutex_lock(&card->lock);
		known = known_outputs(card);
		written = written_outputs(card);
		mutex_unlock(&card->lock);
		if (*mask & K40X_OUTPUT_LINES & ~known)
			return -ENODATA;
		values = written;
	}
	if (*mask & ~K40X_OUTPUT_LINES)
		values |= (unsigned long)k40x_read_inputs(card) << K40X_WORD_LINES;
	*bits = (*bits & ~*mask) | (values & *mask);
	return 0;
}

static int k40x_gpio_get(struct gpio_chip *gc, unsigned int offset)
{
	unsigned long mask = BIT(offset), bits = 0;
	int ret = k40x_gpio_get_multiple(gc, &mask, &bits);

	return ret ? ret : !!(bits & mask);
}

static int set_multiple(struct gpio_chip *gc, unsigned long *mask,
			unsigned long *bits)
{
	return set_outputs(gpiochip_get_data(gc), *mask & K40X_OUTPUT_LINES,
			   *bits & K40X_OUTPUT_LINES);
}

#if K40X_SET_CAN_FAIL
static int k40x_gpio_set_multiple(struct gpio_chip *gc, unsigned long *mask,
				  unsigned long *bits)
{
	return set_multiple(gc, mask, bits);
}

static int k40x_gpio_set(struct gpio_chip *gc, unsigned int offset, int value)
{
	unsigned long mask = BIT(offset), bits = value ? BIT(offset) : 0;

	return set_multiple(gc, &mask, &bits);
}
#else
/* Requests of output lines need a known word, so these are not refused. */
static void k40x_gpio_set_multiple(struct gpio_chip *gc, unsigned long *mask,
				   unsigned long *bits)
{
	set_multiple(gc, mask, bits);
}

static void k40x_gpio_set(struct gpio_chip *gc, unsigned int offset, int value)
{
	unsigned long mask = BIT(offset), bits = value ? BIT(offset) : 0;

	set_multiple(gc, &mask, &bits);
}

/* An output line is requested only once a set on it can be carried out. */
static int k40x_gpio_request(struct gpio_chip *gc, unsigned int offset)
{
	struct k40x_card *card = gpiochip_get_data(gc);
	bool known;

	if (!is_output(offset))
		return 0;
	mutex_lock(&card->lock);
	known = known_outputs(card) == K40X_OUTPUT_LINES;
	mutex_unlock(&card->lock);
	if (known)
		return 0;
	report_unknown_word(card);
	return -ENODATA;
}
#endif

int k40x_gpio_register(struct k40x_card *card)
{
	struct k40x_gpio *gpio;
	struct gpio_chip *gc;
	unsigned int i;
	int ret;

	gpio = devm_kzalloc(card->dev, sizeof(*gpio), GFP_KERNEL);
	if (!gpio)
		return -ENOMEM;
	for (i = 0; i < K40X_LINES; i++) {
		snprintf(gpio->name_text[i], sizeof(gpio->name_text[i]),
			 "%s-%s%u", card->name, is_output(i) ? "DO" : "DI",
			 i % K40X_WORD_LINES);
		gpio->names[i] = gpio->name_text[i];
	}

	gc = &gpio->chip;
	gc->label = card->name;
	gc->parent = card->dev;
	/* Lines held by a process hold the module. */
	gc->owner = THIS_MODULE;
	gc->base = -1;
	gc->ngpio = K40X_LINES;
	gc->names = gpio->names;
	/* The card's lock is a mutex. */
	gc->can_sleep = true;
	gc->get_direction = k40x_gpio_get_direction;
	gc->direction_input = k40x_gpio_direction_input;
	gc->direction_output = k40x_gpio_direction_output;
	gc->get = k40x_gpio_get;
	gc->get_multiple = k40x_gpio_get_multiple;
	gc->set = k40x_gpio_set;
	gc->set_multiple = k40x_gpio_set_multiple;
#if !K40X_SET_CAN_FAIL
	gc->request = k40x_gpio_request;
#endif
	ret = k40x_events_setup(card, gc);
	if (ret)
		return ret;
	ret = devm_gpiochip_add_data(card->dev, gc, card);
	if (ret)
		dev_err(card->dev, "cannot add its GPIO chip (%d)\n", ret);
	return ret;
}
