// SPDX-License-Identifier: GPL-2.0 OR MIT
/*
 * One card's device file: a list of port accesses checked as a whole, then
 * run under the card's lock, and the card's description.
 */
#include <linux/fs.h>
#include <linux/io.h>
#include <linux/module.h>
#include <linux/uaccess.h>

#include "k40x.h"
#include "uapi/k40x.h"

static struct k40x_card *file_card(struct file *file)
{
	/* The misc core leaves its device in private_data on open. */
	struct miscdevice *misc = file->private_data;

	return container_of(misc, struct k40x_card, misc);
}

/* Checks the whole list; tells through *reads whether it reads anything. */
static bool transfer_is_valid(const struct k40x_card *card,
			      const struct k40x_transfer *t, bool *reads)
{
	u32 i;

	*reads = false;
	if (t->count < 1 || t->count > K40X_MAX_ACCESSES || t->reserved)
		return false;
	for (i = 0; i < t->count; i++) {
		const struct k40x_access *a = &t->access[i];

		if (a->offset >= card->window || a->reserved)
			return false;
		if (a->kind != K40X_WRITE && a->kind != K40X_READ)
			return false;
		*reads |= a->kind == K40X_READ;
	}
	return true;
}

static long k40x_transfer(struct k40x_card *card, void __user *arg)
{
	struct k40x_transfer t;
	bool reads;
	u32 i;
	int ret;

	if (copy_from_user(&t, arg, sizeof(t)))
		return -EFAULT;
	if (!transfer_is_valid(card, &t, &reads))
		return -EINVAL;
	/*
	 * Read results go back into the caller's list: find out now, before
	 * anything reaches the bus, whether they can. Writing the list back
	 * unchanged is that check. A list of writes alone gives nothing back,
	 * which spares the library's writes two copies.
	 */
	if (reads && copy_to_user(arg, &t, sizeof(t)))
		return -EFAULT;

	ret = mutex_lock_interruptible(&card->lock);
	if (ret)
		return ret;
	for (i = 0; i < t.count; i++) {
		struct k40x_access *a = &t.access[i];

		/* Writes are remembered: the GPIO lines and IIO codes read them. */
		if (a->kind == K40X_READ)
			a->value = inb(card->base + a->offset);
		else
			k40x_write(card, a->offset, a->value);
	}
	mutex_unlock(&card->lock);

	/* Fails only if the caller unmapped the list meanwhile. */
	if (reads && copy_to_user(arg, &t, sizeof(t)))
		return -EFAULT;
	return 0;
}

static long k40x_info(const struct k40x_card *card, void __user *arg)
{
	struct k40x_info info = {
		.family = card->family,
		.base = card->base,
		.window = card->window,
	};

	if (copy_to_user(arg, &info, sizeof(info)))
		return -EFAULT;
	return 0;
}

static long k40x_ioctl(struct file *file, unsigned int cmd, unsigned long arg)
{
	struct k40x_card *card = file_card(file);

	switch (cmd) {
	case K40X_IOC_TRANSFER:
		return k40x_transfer(card, (void __user *)arg);
	case K40X_IOC_INFO:
		return k40x_info(card, (void __user *)arg);
	default:
		return -ENOTTY;
	}
}

static const struct file_operations k40x_fops = {
	/* Holds the module while a file is open, so unloading is refused. */
	.owner = THIS_MODULE,
	.unlocked_ioctl = k40x_ioctl,
	/* Both structures have the same layout for 32-bit callers. */
	.compat_ioctl = compat_ptr_ioctl,
	.llseek = noop_llseek,
};

int k40x_cdev_register(struct k40x_card *card)
{
	snprintf(card->name, sizeof(card->name), "k40x-%lx", card->base);
	card->misc.minor = MISC_DYNAMIC_MINOR;
	card->misc.name = card->name;
	card->misc.fops = &k40x_fops;
	/* Root only until udev applies the group and mode of the rule. */
	card->misc.mode = 0600;
	return misc_register(&card->misc);
}

void k40x_cdev_unregister(struct k40x_card *card)
{
	misc_deregister(&card->misc);
}
