// SPDX-License-Identifier: GPL-2.0 OR MIT
/*
 * One card's device file, /dev/k40x-<base> in the class "k40x" under the
 * module's own major: a list of port accesses checked as a whole, then run
 * under the card's lock, the card's description, its kept output word, and
 * fail-safe arming (k40x_failsafe.c), which the file's release ends.
 */
#include <linux/cdev.h>
#include <linux/device.h>
#include <linux/fs.h>
#include <linux/io.h>
#include <linux/module.h>
#include <linux/uaccess.h>
#include <linux/version.h>

#include "k40x.h"
#include "uapi/k40x.h"

static struct k40x_card *file_card(struct file *file)
{
	return file->private_data;
}

static int k40x_open(struct inode *inode, struct file *file)
{
	file->private_data = container_of(inode->i_cdev, struct k40x_card, cdev);
	return 0;
}

/*
 * Checks the whole list; tells through *reads and *writes whether it reads
 * and writes anything.
 */
static bool transfer_is_valid(const struct k40x_card *card,
			      const struct k40x_transfer *t, bool *reads,
			      bool *writes)
{
	u32 i;

	*reads = false;
	*writes = false;
	if (t->count < 1 || t->count > K40X_MAX_ACCESSES || t->reserved)
		return false;
	for (i = 0; i < t->count; i++) {
		const struct k40x_access *a = &t->access[i];

		if (a->offset >= card->family->window || a->reserved)
			return false;
		if (a->kind != K40X_WRITE && a->kind != K40X_READ)
			return false;
		*reads |= a->kind == K40X_READ;
		*writes |= a->kind == K40X_WRITE;
	}
	return true;
}

static long k40x_transfer(struct k40x_card *card, void __user *arg)
{
	struct k40x_transfer t;
	bool reads, writes;
	int ret;
	u32 i;

	if (copy_from_user(&t, arg, sizeof(t)))
		return -EFAULT;
	if (!transfer_is_valid(card, &t, &reads, &writes))
		return -EINVAL;
	/*
	 * Read results go back into the caller's list: find out now, before
	 * anything reaches the bus, whether they can. Writing the list back
	 * unchanged is that check. A list of writes alone gives nothing back,
	 * which spares the library's writes two copies.
	 */
	if (reads && copy_to_user(arg, &t, sizeof(t)))
		return -EFAULT;

	/*
	 * Not interruptible: a signal while another list holds the card
	 * would otherwise drop this one, and callers do not restart it.
	 */
	mutex_lock(&card->lock);
	/* A tripped card takes no write: the whole list is refused. */
	ret = writes ? k40x_may_write(card) : 0;
	if (ret) {
		mutex_unlock(&card->lock);
		return ret;
	}
	for (i = 0; i < t.count; i++) {
		struct k40x_access *a = &t.access[i];

		/* Writes are remembered: the GPIO lines and IIO codes read them. */
		if (a->kind == K40X_READ)
			a->value = inb(card->base + a->offset);
		else
			k40x_write(card, a->offset, a->value);
	}
	if (writes)
		k40x_output_written(card);
	mutex_unlock(&card->lock);

	/* Fails only if the caller unmapped the list meanwhile. */
	if (reads && copy_to_user(arg, &t, sizeof(t)))
		return -EFAULT;
	return 0;
}

static long k40x_info(const struct k40x_card *card, void __user *arg)
{
	struct k40x_info info = {
		.family = card->family->id,
		.base = card->base,
		.window = card->family->window,
	};

	if (copy_to_user(arg, &info, sizeof(info)))
		return -EFAULT;
	return 0;
}

static long k40x_outputs(struct k40x_card *card, void __user *arg)
{
	const struct k40x_family_facts *f = card->family;
	struct k40x_outputs out = { 0 };

	mutex_lock(&card->lock);
	if (k40x_written(card, f->out_low) && k40x_written(card, f->out_high)) {
		out.word = card->written[f->out_high] << 8 |
			   card->written[f->out_low];
		out.known = 1;
	}
	mutex_unlock(&card->lock);
	if (copy_to_user(arg, &out, sizeof(out)))
		return -EFAULT;
	return 0;
}

static long k40x_arm(struct k40x_card *card, struct file *file,
		     void __user *arg)
{
	struct k40x_arm arm;

	if (copy_from_user(&arm, arg, sizeof(arm)))
		return -EFAULT;
	return k40x_failsafe_arm(card, file, &arm);
}

static long k40x_ioctl(struct file *file, unsigned int cmd, unsigned long arg)
{
	struct k40x_card *card = file_card(file);

	switch (cmd) {
	case K40X_IOC_TRANSFER:
		return k40x_transfer(card, (void __user *)arg);
	case K40X_IOC_INFO:
		return k40x_info(card, (void __user *)arg);
	case K40X_IOC_OUTPUTS:
		return k40x_outputs(card, (void __user *)arg);
	case K40X_IOC_ARM:
		return k40x_arm(card, file, (void __user *)arg);
	case K40X_IOC_DISARM:
		return k40x_failsafe_disarm(card, file);
	case K40X_IOC_CLEAR:
		/* Clearing lets writes through again: a writer's request. */
		if (!(file->f_mode & FMODE_WRITE))
			return -EBADF;
		k40x_failsafe_clear(card);
		return 0;
	default:
		return -ENOTTY;
	}
}

/* Runs once the last copy of the file is gone, however its process ended. */
static int k40x_release(struct inode *inode, struct file *file)
{
	k40x_failsafe_release(file_card(file), file);
	return 0;
}

static const struct file_operations k40x_fops = {
	/* Holds the module while a file is open, so unloading is refused. */
	.owner = THIS_MODULE,
	.unlocked_ioctl = k40x_ioctl,
	/* All structures have the same layout for 32-bit callers. */
	.compat_ioctl = compat_ptr_ioctl,
	.open = k40x_open,
	.release = k40x_release,
	.llseek = noop_llseek,
};

static dev_t k40x_first_devt;
static struct class *k40x_class;

/* Root only until udev applies the group and mode of the rule. */
#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 2, 0)
static char *k40x_devnode(const struct device *dev, umode_t *mode)
#else
static char *k40x_devnode(struct device *dev, umode_t *mode)
#endif
{
	if (mode)
		*mode = 0600;
	return NULL;
}

int k40x_cdev_init(void)
{
	int ret;

	/* A major of its own, "k40x" in /proc/devices, one minor per card. */
	ret = alloc_chrdev_region(&k40x_first_devt, 0, K40X_MAX_CARDS,
				  KBUILD_MODNAME);
	if (ret)
		return ret;
#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 4, 0)
	k40x_class = class_create(KBUILD_MODNAME);
#else
	k40x_class = class_create(THIS_MODULE, KBUILD_MODNAME);
#endif
	if (IS_ERR(k40x_class)) {
		unregister_chrdev_region(k40x_first_devt, K40X_MAX_CARDS);
		return PTR_ERR(k40x_class);
	}
	k40x_class->devnode = k40x_devnode;
	return 0;
}

void k40x_cdev_exit(void)
{
	class_destroy(k40x_class);
	unregister_chrdev_region(k40x_first_devt, K40X_MAX_CARDS);
}

static void k40x_cdev_remove(void *data)
{
	struct k40x_card *card = data;

	device_destroy(k40x_class, card->cdev.dev);
	cdev_del(&card->cdev);
}

int k40x_cdev_register(struct k40x_card *card)
{
	dev_t devt = MKDEV(MAJOR(k40x_first_devt), card->index);
	struct device *file_dev;
	int ret;

	cdev_init(&card->cdev, &k40x_fops);
	card->cdev.owner = THIS_MODULE;
	ret = cdev_add(&card->cdev, devt, 1);
	if (ret) {
		dev_err(card->dev, "cannot add its device file (%d)\n", ret);
		return ret;
	}
	file_dev = device_create(k40x_class, card->dev, devt, card, "%s",
				 card->name);
	if (IS_ERR(file_dev)) {
		cdev_del(&card->cdev);
		dev_err(card->dev, "cannot add its device file (%ld)\n",
			PTR_ERR(file_dev));
		return PTR_ERR(file_dev);
	}
	return devm_add_action_or_reset(card->dev, k40x_cdev_remove, card);
}
