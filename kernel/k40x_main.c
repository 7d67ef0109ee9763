// SPDX-License-Identifier: GPL-2.0 OR MIT
/*
 * k40x: the K406 and K408 analog output cards in the I/O port space. Each
 * card of the list (module parameters, or the list built into the module)
 * becomes a platform device with exactly its window of ports, a device file,
 * a GPIO chip and an IIO device; nothing is written to a card at load or
 * unload, so its outputs stay as they were.
 */
#define pr_fmt(fmt) KBUILD_MODNAME ": " fmt

#include <linux/err.h>
#include <linux/module.h>
#include <linux/platform_device.h>

#include "k40x.h"
#include "k40x_params.h"

static struct platform_device *cards[K40X_MAX_CARDS];

static void cards_remove(void)
{
	unsigned int i;

	for (i = 0; i < K40X_MAX_CARDS; i++) {
		if (cards[i])
			platform_device_unregister(cards[i]);
		cards[i] = NULL;
	}
}

/* The card's device, or NULL when its probe refused it (and said why). */
static struct platform_device *card_add(unsigned int index,
					const struct k40x_card_config *config)
{
	struct platform_device *pdev;

	pdev = platform_device_register_data(NULL, KBUILD_MODNAME, index,
					     config, sizeof(*config));
	if (IS_ERR(pdev)) {
		pr_err("card %u: cannot add its device (%ld): card %u refused\n",
		       index, PTR_ERR(pdev), index);
		return NULL;
	}
	if (!platform_get_drvdata(pdev)) {
		platform_device_unregister(pdev);
		return NULL;
	}
	return pdev;
}

static int __init k40x_init(void)
{
	struct k40x_card_config configs[K40X_MAX_CARDS] = {};
	bool accepted[K40X_MAX_CARDS] = {};
	unsigned int i, loaded = 0;
	int count, ret;

	/* Every card's settings are checked before any port is claimed. */
	count = k40x_check_cards(configs, accepted);
	if (count < 0)
		return count;
	k40x_iio_init();
	ret = k40x_cdev_init();
	if (ret)
		return ret;
	ret = platform_driver_register(&k40x_card_driver);
	if (ret)
		goto cdev;
	/* A card that cannot be set up costs only itself. */
	for (i = 0; i < (unsigned int)count; i++) {
		if (!accepted[i])
			continue;
		cards[i] = card_add(i, &configs[i]);
		loaded += !!cards[i];
	}
	/* Each refused card has said why. */
	if (!loaded) {
		ret = -ENODEV;
		goto driver;
	}
	return 0;

driver:
	platform_driver_unregister(&k40x_card_driver);
cdev:
	k40x_cdev_exit();
	return ret;
}

static void __exit k40x_exit(void)
{
	cards_remove();
	platform_driver_unregister(&k40x_card_driver);
	k40x_cdev_exit();
}

module_init(k40x_init);
module_exit(k40x_exit);

MODULE_DESCRIPTION("K406 and K408 analog output cards: a device file, a GPIO chip and an IIO device per card");
MODULE_AUTHOR("K40x Project <maintainers@k40x.example>");
MODULE_LICENSE("Dual MIT/GPL");
