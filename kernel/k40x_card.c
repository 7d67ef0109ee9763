// SPDX-License-Identifier: GPL-2.0 OR MIT
/*
 * One card's platform device, set up from its checked settings: its window
 * claimed, its GPIO chip and IIO device added under it, and its device
 * file added last, so that no file exists for a card not fully set up.
 * Everything is managed, so a failed step and the card's removal undo all.
 */
#include <linux/device.h>
#include <linux/ioport.h>
#include <linux/module.h>
#include <linux/platform_device.h>

#include "k40x.h"

static int k40x_card_probe(struct platform_device *pdev)
{
	const struct k40x_card_config *config = dev_get_platdata(&pdev->dev);
	struct device *dev = &pdev->dev;
	const struct k40x_family_facts *family = config->family;
	unsigned long last = config->base + family->window - 1;
	struct k40x_card *card;
	int ret;

	card = devm_kzalloc(dev, sizeof(*card), GFP_KERNEL);
	if (!card)
		return -ENOMEM;
	card->dev = dev;
	card->family = family;
	card->base = config->base;
	card->index = pdev->id;
	mutex_init(&card->lock);
	snprintf(card->name, sizeof(card->name), "k40x-%lx", card->base);

	if (!devm_request_region(dev, card->base, family->window,
				 KBUILD_MODNAME)) {
		dev_err(dev, "ports 0x%lx-0x%lx are already claimed by another driver (see /proc/ioports): card %u refused\n",
			card->base, last, card->index);
		/* Said once: the driver core logs any other error again. */
		return -ENODEV;
	}
	/* What the card holds at load, as known without writing it. */
	if (config->outputs >= 0) {
		card->written[family->out_low] = config->outputs & 0xff;
		card->written[family->out_high] = config->outputs >> 8;
		card->written_known = BIT(family->out_low) | BIT(family->out_high);
	}

	ret = k40x_failsafe_setup(card);
	if (ret)
		return ret;
	ret = k40x_gpio_register(card);
	if (ret)
		return ret;
	ret = k40x_iio_register(card, config->range);
	if (ret)
		return ret;
	ret = k40x_cdev_register(card);
	if (ret)
		return ret;
	platform_set_drvdata(pdev, card);
	dev_info(dev, "%s at ports 0x%lx-0x%lx, /dev/%s\n", family->name,
		 card->base, last, card->name);
	return 0;
}

static const struct attribute_group *k40x_card_groups[] = {
	&k40x_events_group,
	&k40x_failsafe_group,
	NULL,
};

struct platform_driver k40x_card_driver = {
	.probe = k40x_card_probe,
	.driver = {
		.name = KBUILD_MODNAME,
		/* Added once the probe succeeded, so the card is there. */
		.dev_groups = k40x_card_groups,
		/*
		 * A card goes only with the module, which open files and
		 * requested lines hold: unbinding through sysfs would free the
		 * card under them.
		 */
		.suppress_bind_attrs = true,
	},
};
