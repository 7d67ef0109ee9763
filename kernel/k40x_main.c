// SPDX-License-Identifier: GPL-2.0 OR MIT
/*
 * k40x: the K406 and K408 analog output cards in the I/O port space. Each
 * card named by the module parameters gets exactly its window of ports and a
 * device file of its own; nothing is written to a card at load or unload, so
 * its outputs stay as they were.
 */
#define pr_fmt(fmt) KBUILD_MODNAME ": " fmt

#include <linux/ioport.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/slab.h>
#include <linux/string.h>

#include "k40x.h"
#include "uapi/k40x.h"

// Read-only once loaded (0444), and base_count becomes the number of entries given. As an ioport
// hardware parameter, it is one that kernel lockdown refuses.
static unsigned long base[K40X_MAX_CARDS];
static unsigned int base_count;
module_param_hw_array(base, ulong, ioport, &base_count, 0444);
MODULE_PARM_DESC(base, "first port of each card, e.g. base=0x2c0,0x300");

static char *family[K40X_MAX_CARDS];
static unsigned int family_count;
module_param_array(family, charp, &family_count, 0444);
MODULE_PARM_DESC(family, "K406 or K408 for each card, in the order of base");

// cards[i] holds the card set up from base[i], or NULL when it was refused or not given. k40x_exit
// frees exactly the non-NULL entries.
static struct k40x_card *cards[K40X_MAX_CARDS];

#ifdef K40X_BUILTIN
#include "k40x_builtin.h"
/* modinfo shows the list without loading: doctor compares it with the file. */
MODULE_INFO(builtin_cards, K40X_BUILTIN_SUMMARY);

/* The built-in cards take the place of base=, family=, outputs= and range=. */
static void use_builtin_cards(void)
{
	// A built-in list longer than K40X_MAX_CARDS is cut to its first K40X_MAX_CARDS entries, since
	// base and family hold no more.
	unsigned int i, n = min_t(unsigned int, ARRAY_SIZE(k40x_builtin_cards),
				  K40X_MAX_CARDS);

	for (i = 0; i < n; i++) {
		const struct k40x_builtin_card *c = &k40x_builtin_cards[i];

		base[i] = c->base;
		family[i] = c->family == 406 ? "K406" : "K408";
		k40x_gpio_builtin_outputs(i, c->outputs);
		if (c->range)
			k40x_iio_builtin_range(i, c->range);
	}
	// Setting both counts to n lets the list pass k40x_init's check that each base has a family.
	base_count = family_count = n;
	if (n)
		pr_info("%u built-in cards from %s\n", n, K40X_BUILTIN_SOURCE);
}
#endif

// The match ignores case, so k408 is accepted. A NULL name, which is an entry family= did not
// give, is refused like an unknown one. The outputs are written only on success.
static int parse_family(const char *name, u32 *family_id, unsigned int *window)
{
	if (!name)
		return -EINVAL;
	if (!strcasecmp(name, "K406")) {
		*family_id = K40X_FAMILY_K406;
		*window = K40X_WINDOW_K406;
	} else if (!strcasecmp(name, "K408")) {
		*family_id = K40X_FAMILY_K408;
		*window = K40X_WINDOW_K408;
	} else {
		return -EINVAL;
	}
	return 0;
}

/* Names the window of an earlier card that overlaps [first, last], if any. */
static void report_conflict(unsigned int index, unsigned long first,
			    unsigned long last)
{
	unsigned int i;

	// cards[] holds only cards already set up, since k40x_init stores each one after card_create
	// returns. Two ranges miss each other when one ends before the other starts. A window of
	// 0x2c0-0x2cf checked against 0x2c8-0x2d7 passes neither test, so it is named.
	for (i = 0; i < K40X_MAX_CARDS; i++) {
		const struct k40x_card *other = cards[i];

		if (!other || other->base + other->window - 1 < first ||
		    other->base > last)
			continue;
		pr_err("card %u: ports 0x%lx-0x%lx overlap card %u's window 0x%lx-0x%lx: card %u refused\n",
		       index, first, last, i, other->base,
		       other->base + other->window - 1, index);
		return;
	}
	pr_err("card %u: ports 0x%lx-0x%lx are already claimed by another driver (see /proc/ioports): card %u refused\n",
	       index, first, last, index);
}

static struct k40x_card *card_create(unsigned int index)
{
	struct k40x_card *card;
	unsigned long first = base[index], last;
	unsigned int window;
	u32 family_id;
	int ret;

	// The checks come before anything is claimed, so a refused card leaves behind no region,
	// memory or device.
	if (parse_family(family[index], &family_id, &window)) {
		pr_err("card %u at 0x%lx: family \"%s\" is neither K406 nor K408: card %u refused\n",
		       index, first, family[index] ? family[index] : "", index);
		return ERR_PTR(-EINVAL);
	}
	last = first + window - 1;
	// A base of 0 is refused, and so is a window whose last port passes 0xffff. For example, base
	// 0xfff8 with a 16-port window would end at 0x10007.
	if (!first || last > 0xffff) {
		pr_err("card %u: ports 0x%lx-0x%lx are outside the I/O port space: card %u refused\n",
		       index, first, last, index);
		return ERR_PTR(-EINVAL);
	}
	// The whole window is claimed in one call, and if any port of it is already taken, nothing is
	// claimed.
	if (!request_region(first, window, KBUILD_MODNAME)) {
		report_conflict(index, first, last);
		return ERR_PTR(-EBUSY);
	}

	card = kzalloc(sizeof(*card), GFP_KERNEL);
	if (!card) {
		ret = -ENOMEM;
		goto release;
	}
	card->base = first;
	card->window = window;
	card->family = family_id;
	mutex_init(&card->lock);
	ret = k40x_cdev_register(card);
	if (ret) {
		pr_err("card %u at 0x%lx: cannot register its device file (%d)\n",
		       index, first, ret);
		goto free;
	}
	ret = k40x_gpio_register(card, index);
	if (ret)
		goto cdev;
	ret = k40x_iio_register(card, index);
	if (ret)
		goto gpio;
	pr_info("card %u: K%u at ports 0x%lx-0x%lx, /dev/%s\n", index,
		family_id, first, last, card->name);
	return card;

// The labels fall through, so each failure undoes exactly the steps before it, in reverse order,
// ending with the port region.
gpio:
	k40x_gpio_unregister(card);
cdev:
	k40x_cdev_unregister(card);
free:
	mutex_destroy(&card->lock);
	kfree(card);
release:
	release_region(first, window);
	return ERR_PTR(ret);
}

static void card_destroy(struct k40x_card *card)
{
	// Teardown runs in the reverse order of card_create, and the ports are released only after
	// every interface to the card is gone.
	k40x_iio_unregister(card);
	k40x_gpio_unregister(card);
	k40x_cdev_unregister(card);
	release_region(card->base, card->window);
	mutex_destroy(&card->lock);
	kfree(card);
}

static void cards_destroy(void)
{
	unsigned int i;

	for (i = 0; i < K40X_MAX_CARDS; i++) {
		if (cards[i])
			card_destroy(cards[i]);
		cards[i] = NULL;
	}
}

static int __init k40x_init(void)
{
	unsigned int i, loaded = 0;

#ifdef K40X_BUILTIN
	// The built-in list is used only when base= was not given.
	if (!base_count)
		use_builtin_cards();
#endif
	if (!base_count) {
		pr_err("no card given: load with base=0x2c0 family=K408, for example\n");
		return -EINVAL;
	}
	if (family_count != base_count) {
		pr_err("%u bases but %u families: give one family per base\n",
		       base_count, family_count);
		return -EINVAL;
	}
	/* A card that cannot be set up costs only itself. */
	for (i = 0; i < base_count; i++) {
		// A refused card has already logged its reason, and cards[i] stays NULL so indices keep
		// matching base=.
		struct k40x_card *card = card_create(i);

		if (IS_ERR(card))
			continue;
		cards[i] = card;
		loaded++;
	}
	// The load fails only when no card came up, and in that case no card was created, so there is
	// nothing to undo.
	if (!loaded) {
		pr_err("no card could be set up\n");
		return -ENODEV;
	}
	return 0;
}

static void __exit k40x_exit(void)
{
	cards_destroy();
}

module_init(k40x_init);
module_exit(k40x_exit);

MODULE_DESCRIPTION("K406 and K408 analog output cards: a device file, a GPIO chip and an IIO device per card");
MODULE_AUTHOR("K40x Project <maintainers@k40x.example>");
MODULE_LICENSE("Dual MIT/GPL");
