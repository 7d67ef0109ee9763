// SPDX-License-Identifier: GPL-2.0 OR MIT
/*
 * One card's 16 digital outputs and 16 digital inputs as a GPIO chip of 32
 * lines with fixed directions: k40x-<base>-DO0..15 (offsets 0..15) drive,
 * k40x-<base>-DI0..15 (offsets 16..31) read.
 *
 * The output registers cannot be read back, so a set writes the whole word
 * built from the last word written, by this chip or through the device
 * file. Each register sets all eight lines of its byte, so a line whose
 * state the driver does not know cannot be kept by a write: a set that
 * would have to write such a line without naming it is refused (ENODATA)
 * and nothing is written. The word is known once both bytes were written
 * since load through any path, or from the outputs= parameter, which tells
 * the driver what a card holds at load without writing it.
 */
#define pr_fmt(fmt) KBUILD_MODNAME ": " fmt

#include <linux/gpio/driver.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/slab.h>

#include "k40x.h"

#define K40X_WORD_LINES 16
#define K40X_LINES (2 * K40X_WORD_LINES)
#define K40X_OUTPUT_LINES GENMASK(K40X_WORD_LINES - 1, 0)

static int outputs[K40X_MAX_CARDS] = { [0 ... K40X_MAX_CARDS - 1] = -1 };
static unsigned int outputs_count;
module_param_array(outputs, int, &outputs_count, 0444);
MODULE_PARM_DESC(outputs,
		 "output word each card holds at load, in the order of base, -1 if unknown (the default); lets single GPIO lines be set before a whole word was written");

/* Where a family keeps the bytes of its output and input words. */
struct k40x_digital_layout {
	u8 out_low, out_high;	/* written low byte first */
	u8 in_low, in_high;	/* read high byte first */
};

static const struct k40x_digital_layout k406_layout = {
	.out_low = 0x0d, .out_high = 0x0c, .in_low = 0x0f, .in_high = 0x0e,
};

/* On a K408 the inputs answer at the output registers' ports. */
static const struct k40x_digital_layout k408_layout = {
	.out_low = 0x10, .out_high = 0x11, .in_low = 0x10, .in_high = 0x11,
};

struct k40x_gpio {
	struct gpio_chip chip;
	const struct k40x_digital_layout *layout;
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
	const struct k40x_digital_layout *l = card->gpio->layout;

	return (k40x_written(card, l->out_low) ? 0x00ff : 0) |
	       (k40x_written(card, l->out_high) ? 0xff00 : 0);
}

/*
 * Sets the output lines in mask to bits and writes the whole word, low
 * byte then high byte, keeping every line not in mask.
 */
static int set_outputs(struct k40x_card *card, u16 mask, u16 bits)
{
	const struct k40x_digital_layout *l = card->gpio->layout;
	u16 word;

	mutex_lock(&card->lock);
	if (~known_outputs(card) & ~mask & K40X_OUTPUT_LINES) {
		mutex_unlock(&card->lock);
		pr_notice_ratelimited("%s: output word unknown since load, so a set cannot keep the lines it does not name: write all 16 outputs once, or load with outputs=\n",
				      card->name);
		return -ENODATA;
	}
	word = card->written[l->out_high] << 8 | card->written[l->out_low];
	word = (word & ~mask) | (bits & mask);
	k40x_write(card, l->out_low, word & 0xff);
	k40x_write(card, l->out_high, word >> 8);
	mutex_unlock(&card->lock);
	return 0;
}

static u16 read_inputs(struct k40x_card *card)
{
	const struct k40x_digital_layout *l = card->gpio->layout;
	u8 high, low;

	mutex_lock(&card->lock);
	high = inb(card->base + l->in_high);
	low = inb(card->base + l->in_low);
	mutex_unlock(&card->lock);
	return high << 8 | low;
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

static int k40x_gpio_get(struct gpio_chip *gc, unsigned int offset)
{
	if (is_output(offset))
		return -EINVAL;
	return !!(read_inputs(gpiochip_get_data(gc)) &
		  BIT(offset - K40X_WORD_LINES));
}

static int k40x_gpio_get_multiple(struct gpio_chip *gc, unsigned long *mask,
				  unsigned long *bits)
{
	unsigned long inputs;

	if (*mask & K40X_OUTPUT_LINES)
		return -EINVAL;
	inputs = (unsigned long)read_inputs(gpiochip_get_data(gc)) <<
		 K40X_WORD_LINES;
	*bits = (*bits & ~*mask) | (inputs & *mask);
	return 0;
}

/*
 * gpiolib gives a set no way to fail; set_outputs() logs a refused one.
 * Only lines requested as outputs reach here, and requesting one already
 * needed a known word, so that happens only for lines taken as they are.
 */
static void k40x_gpio_set_multiple(struct gpio_chip *gc, unsigned long *mask,
				   unsigned long *bits)
{
	set_outputs(gpiochip_get_data(gc), *mask & K40X_OUTPUT_LINES,
		    *bits & K40X_OUTPUT_LINES);
}

static void k40x_gpio_set(struct gpio_chip *gc, unsigned int offset,
			  int value)
{
	unsigned long mask = BIT(offset), bits = value ? BIT(offset) : 0;

	k40x_gpio_set_multiple(gc, &mask, &bits);
}

void k40x_gpio_builtin_outputs(unsigned int index, int word)
{
	outputs[index] = word;
	outputs_count = max(outputs_count, index + 1);
}

/* Takes the outputs= word for the card as known, writing nothing. */
static int take_initial_outputs(struct k40x_card *card, unsigned int index)
{
	const struct k40x_digital_layout *l = card->gpio->layout;
	int word = index < outputs_count ? outputs[index] : -1;

	if (word == -1)
		return 0;
	if (word < 0 || word > 0xffff) {
		pr_err("card %u: outputs=%d is neither a 16-bit word nor -1: card %u refused\n",
		       index, word, index);
		return -EINVAL;
	}
	card->written[l->out_low] = word & 0xff;
	card->written[l->out_high] = word >> 8;
	card->written_known |= BIT(l->out_low) | BIT(l->out_high);
	return 0;
}

int k40x_gpio_register(struct k40x_card *card, unsigned int index)
{
	struct k40x_gpio *gpio;
	struct gpio_chip *gc;
	unsigned int i;
	int ret;

	gpio = kzalloc(sizeof(*gpio), GFP_KERNEL);
	if (!gpio)
		return -ENOMEM;
	gpio->layout = card->family == K40X_FAMILY_K406 ? &k406_layout :
							  &k408_layout;
	for (i = 0; i < K40X_LINES; i++) {
		snprintf(gpio->name_text[i], sizeof(gpio->name_text[i]),
			 "%s-%s%u", card->name, is_output(i) ? "DO" : "DI",
			 i % K40X_WORD_LINES);
		gpio->names[i] = gpio->name_text[i];
	}
	card->gpio = gpio;
	ret = take_initial_outputs(card, index);
	if (ret)
		goto free;

	gc = &gpio->chip;
	gc->label = card->name;
	gc->parent = card->misc.this_device;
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
	ret = gpiochip_add_data(gc, card);
	if (ret) {
		pr_err("card %u at 0x%lx: cannot register its GPIO chip (%d)\n",
		       index, card->base, ret);
		goto free;
	}
	return 0;

free:
	card->gpio = NULL;
	kfree(gpio);
	return ret;
}

void k40x_gpio_unregister(struct k40x_card *card)
{
	gpiochip_remove(&card->gpio->chip);
	kfree(card->gpio);
	card->gpio = NULL;
}
