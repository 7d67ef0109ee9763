// SPDX-License-Identifier: GPL-2.0 OR MIT
/*
 * Edge events on a card's 16 input lines (GPIO offsets 16..31). The card
 * raises no interrupt, so the driver polls its input word from an hrtimer,
 * only while at least one input line has events enabled, and raises an
 * interrupt on an interrupt chip of its own for each enabled line that
 * changed in an enabled direction. gpiolib's edge requests, timestamps and
 * debounce then work as on any chip with interrupts.
 *
 * The card's lock is a mutex, so the timer only queues the poll, which
 * runs in a work item. Lines are enabled and disabled under the chip's bus
 * lock; the timer is started and stopped when that lock is released, where
 * sleeping is allowed.
 */
#include <linux/bitops.h>
#include <linux/device.h>
#include <linux/gpio/driver.h>
#include <linux/hrtimer.h>
#include <linux/irq.h>
#include <linux/irqdomain.h>
#include <linux/ktime.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/spinlock.h>
#include <linux/workqueue.h>

#include "k40x.h"

#define K40X_POLL_HZ_MIN 10
#define K40X_POLL_HZ_MAX 10000

static unsigned int poll_hz = 1000;

static int poll_hz_set(const char *text, const struct kernel_param *kp)
{
	unsigned int hz;
	int ret = kstrtouint(text, 0, &hz);

	if (ret)
		return ret;
	if (hz < K40X_POLL_HZ_MIN || hz > K40X_POLL_HZ_MAX)
		return -EINVAL;
	*(unsigned int *)kp->arg = hz;
	return 0;
}

static const struct kernel_param_ops poll_hz_ops = {
	.set = poll_hz_set,
	.get = param_get_uint,
};
module_param_cb(poll_hz, &poll_hz_ops, &poll_hz, 0444);
MODULE_PARM_DESC(poll_hz,
		 "input polls per second while a line has edge events enabled, 10..10000 (default 1000); each card's poll_hz attribute starts from it");

struct k40x_events {
	struct k40x_card *card;
	struct gpio_chip *gc;
	struct hrtimer timer;
	struct work_struct poll;
	struct mutex bus_lock;		/* irq bus lock: enables being changed */
	raw_spinlock_t lock;		/* the masks below and last */
	u16 enabled, rising, falling;	/* input bits, bit n = DIn */
	u16 last;			/* the input word the last poll read */
	bool running;			/* the timer; under bus_lock */
	unsigned int hz;
	atomic_long_t polls, changes;
};

static enum hrtimer_restart poll_tick(struct hrtimer *timer)
{
	struct k40x_events *ev = container_of(timer, struct k40x_events, timer);

	queue_work(system_highpri_wq, &ev->poll);
	hrtimer_forward_now(timer, ns_to_ktime(NSEC_PER_SEC / READ_ONCE(ev->hz)));
	return HRTIMER_RESTART;
}

static void poll_inputs(struct work_struct *work)
{
	struct k40x_events *ev = container_of(work, struct k40x_events, poll);
	u16 word = k40x_read_inputs(ev->card), changed, fire;
	unsigned long flags, bits;
	unsigned int bit;

	raw_spin_lock_irqsave(&ev->lock, flags);
	changed = word ^ ev->last;
	ev->last = word;
	fire = changed & ev->enabled &
	       ((word & ev->rising) | (~word & ev->falling));
	raw_spin_unlock_irqrestore(&ev->lock, flags);

	atomic_long_inc(&ev->polls);
	atomic_long_add(hweight16(changed), &ev->changes);
	bits = fire;
	for_each_set_bit(bit, &bits, K40X_WORD_LINES)
		generic_handle_domain_irq_safe(ev->gc->irq.domain,
					       K40X_WORD_LINES + bit);
}

static u16 input_bit(struct irq_data *d)
{
	return BIT(irqd_to_hwirq(d) - K40X_WORD_LINES);
}

static struct k40x_events *irq_events(struct irq_data *d)
{
	struct k40x_card *card =
		gpiochip_get_data(irq_data_get_irq_chip_data(d));

	return card->events;
}

static void k40x_irq_mask(struct irq_data *d)
{
	struct gpio_chip *gc = irq_data_get_irq_chip_data(d);
	struct k40x_events *ev = irq_events(d);
	unsigned long flags;

	raw_spin_lock_irqsave(&ev->lock, flags);
	ev->enabled &= ~input_bit(d);
	raw_spin_unlock_irqrestore(&ev->lock, flags);
	gpiochip_disable_irq(gc, irqd_to_hwirq(d));
}

static void k40x_irq_unmask(struct irq_data *d)
{
	struct gpio_chip *gc = irq_data_get_irq_chip_data(d);
	struct k40x_events *ev = irq_events(d);
	unsigned long flags;

	gpiochip_enable_irq(gc, irqd_to_hwirq(d));
	raw_spin_lock_irqsave(&ev->lock, flags);
	ev->enabled |= input_bit(d);
	raw_spin_unlock_irqrestore(&ev->lock, flags);
}

/* Edges only: the poll sees changes, not levels. */
static int k40x_irq_set_type(struct irq_data *d, unsigned int type)
{
	struct k40x_events *ev = irq_events(d);
	u16 bit = input_bit(d);
	unsigned long flags;

	if (type & ~IRQ_TYPE_EDGE_BOTH || !type)
		return -EINVAL;
	raw_spin_lock_irqsave(&ev->lock, flags);
	ev->rising = type & IRQ_TYPE_EDGE_RISING ? ev->rising | bit :
						   ev->rising & ~bit;
	ev->falling = type & IRQ_TYPE_EDGE_FALLING ? ev->falling | bit :
						     ev->falling & ~bit;
	raw_spin_unlock_irqrestore(&ev->lock, flags);
	return 0;
}

static void k40x_irq_bus_lock(struct irq_data *d)
{
	mutex_lock(&irq_events(d)->bus_lock);
}

/*
 * Starts the timer when the first line was enabled, from the word as it is
 * now, so that only later changes count; stops it, and any poll still
 * queued, when the last line was disabled.
 */
static void k40x_irq_bus_sync_unlock(struct irq_data *d)
{
	struct k40x_events *ev = irq_events(d);
	unsigned long flags;
	bool any;
	u16 word;

	raw_spin_lock_irqsave(&ev->lock, flags);
	any = ev->enabled;
	raw_spin_unlock_irqrestore(&ev->lock, flags);
	if (any && !ev->running) {
		word = k40x_read_inputs(ev->card);
		raw_spin_lock_irqsave(&ev->lock, flags);
		ev->last = word;
		raw_spin_unlock_irqrestore(&ev->lock, flags);
		hrtimer_start(&ev->timer, ns_to_ktime(NSEC_PER_SEC / READ_ONCE(ev->hz)),
			      HRTIMER_MODE_REL);
		ev->running = true;
	} else if (!any && ev->running) {
		hrtimer_cancel(&ev->timer);
		cancel_work_sync(&ev->poll);
		ev->running = false;
	}
	mutex_unlock(&ev->bus_lock);
}

static const struct irq_chip k40x_irq_chip = {
	.name = "k40x",
	.irq_mask = k40x_irq_mask,
	.irq_unmask = k40x_irq_unmask,
	.irq_set_type = k40x_irq_set_type,
	.irq_bus_lock = k40x_irq_bus_lock,
	.irq_bus_sync_unlock = k40x_irq_bus_sync_unlock,
	.flags = IRQCHIP_IMMUTABLE | IRQCHIP_SKIP_SET_WAKE,
	GPIOCHIP_IRQ_RESOURCE_HELPERS,
};

/* Only the input lines have interrupts. */
static void k40x_irq_valid_mask(struct gpio_chip *gc, unsigned long *valid,
				unsigned int ngpios)
{
	bitmap_clear(valid, 0, K40X_WORD_LINES);
}

static void events_stop(void *data)
{
	struct k40x_events *ev = data;

	hrtimer_cancel(&ev->timer);
	cancel_work_sync(&ev->poll);
}

int k40x_events_setup(struct k40x_card *card, struct gpio_chip *gc)
{
	struct k40x_events *ev;
	struct gpio_irq_chip *girq = &gc->irq;

	ev = devm_kzalloc(card->dev, sizeof(*ev), GFP_KERNEL);
	if (!ev)
		return -ENOMEM;
	ev->card = card;
	ev->gc = gc;
	ev->hz = poll_hz;
	mutex_init(&ev->bus_lock);
	raw_spin_lock_init(&ev->lock);
	INIT_WORK(&ev->poll, poll_inputs);
	hrtimer_init(&ev->timer, CLOCK_MONOTONIC, HRTIMER_MODE_REL);
	ev->timer.function = poll_tick;
	card->events = ev;

	gpio_irq_chip_set_chip(girq, &k40x_irq_chip);
	girq->handler = handle_simple_irq;
	girq->default_type = IRQ_TYPE_NONE;
	girq->init_valid_mask = k40x_irq_valid_mask;
	return devm_add_action_or_reset(card->dev, events_stop, ev);
}

static struct k40x_events *dev_events(struct device *dev)
{
	struct k40x_card *card = dev_get_drvdata(dev);

	return card->events;
}

static ssize_t poll_hz_show(struct device *dev, struct device_attribute *attr,
			    char *buf)
{
	return sysfs_emit(buf, "%u\n", READ_ONCE(dev_events(dev)->hz));
}

/* Taken from the next tick on. */
static ssize_t poll_hz_store(struct device *dev, struct device_attribute *attr,
			     const char *buf, size_t len)
{
	unsigned int hz;
	int ret = kstrtouint(buf, 0, &hz);

	if (ret)
		return ret;
	if (hz < K40X_POLL_HZ_MIN || hz > K40X_POLL_HZ_MAX)
		return -EINVAL;
	WRITE_ONCE(dev_events(dev)->hz, hz);
	return len;
}
static DEVICE_ATTR_RW(poll_hz);

static ssize_t polls_show(struct device *dev, struct device_attribute *attr,
			  char *buf)
{
	return sysfs_emit(buf, "%lu\n", atomic_long_read(&dev_events(dev)->polls));
}
static DEVICE_ATTR_RO(polls);

static ssize_t changes_show(struct device *dev, struct device_attribute *attr,
			    char *buf)
{
	return sysfs_emit(buf, "%lu\n", atomic_long_read(&dev_events(dev)->changes));
}
static DEVICE_ATTR_RO(changes);

static struct attribute *k40x_events_attrs[] = {
	&dev_attr_poll_hz.attr,
	&dev_attr_polls.attr,
	&dev_attr_changes.attr,
	NULL,
};

const struct attribute_group k40x_events_group = {
	.attrs = k40x_events_attrs,
};
