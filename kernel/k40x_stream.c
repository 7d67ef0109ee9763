// SPDX-License-Identifier: GPL-2.0 OR MIT
/*
 * Kernel-timed output. The cards have no FIFO and no clock, so the driver
 * is their clock: each card's IIO device has an output buffer, and a
 * trigger of its own, k40x-<base>-timer, whose hrtimer ticks at the
 * trigger's sampling_frequency while the buffer is enabled. Each tick takes
 * the next scan from the buffer and writes its enabled channels in channel
 * order. The card's lock is a mutex, so the timer only fires the trigger;
 * the scan is written from the trigger's threaded handler.
 *
 * A tick that finds no scan writes nothing (an underrun). Disabling the
 * buffer stops the timer at once and drops the scans still queued. In
 * repeat mode the scans taken are kept, and played again and again once
 * the buffer runs empty. See ABI/sysfs-bus-iio-k40x.
 */
#include <linux/atomic.h>
#include <linux/device.h>
#include <linux/hrtimer.h>
#include <linux/iio/buffer.h>
#include <linux/iio/iio.h>
#include <linux/iio/sysfs.h>
#include <linux/iio/trigger.h>
#include <linux/iio/trigger_consumer.h>
#include <linux/iio/triggered_buffer.h>
#include <linux/interrupt.h>
#include <linux/ktime.h>
#include <linux/mm.h>
#include <linux/slab.h>
#include <linux/string.h>

#include "k40x.h"

/*
 * A K408's scan is 16 port writes, about 16 us on the ISA bus: at 20 kHz
 * that leaves two thirds of each 50 us period to the rest of the machine.
 */
#define K40X_STREAM_HZ_MAX 20000
#define K40X_STREAM_HZ_DEFAULT 1000
/* Repeat mode keeps at most this many scans: 64 KiB per card. */
#define K40X_STREAM_REPEAT_MAX 4096

/* Upper bounds of the lateness histogram's bins; the last bin is open. */
static const unsigned int lateness_bounds_us[] = { 10, 100, 1000, 10000 };
#define K40X_LATENESS_BINS (ARRAY_SIZE(lateness_bounds_us) + 1)

struct k40x_stream {
	struct k40x_card *card;
	struct iio_dev *indio_dev;
	struct iio_trigger *trig;
	struct hrtimer timer;
	unsigned int hz;
	atomic_t busy;			/* a tick fired and is not yet written */
	atomic_t tripped;		/* the fail-safe refused a scan: no more ticks */
	atomic64_t expiry;		/* that tick's expiry, in ns */
	/*
	 * Repeat mode. repeat changes only while the buffer is disabled; the
	 * rest belongs to the threaded handler while it is enabled.
	 */
	bool repeat;
	__le16 *kept;			/* K40X_MAX_CHANNELS codes per scan */
	unsigned int kept_count, replay_next;
	bool replaying;
	/* Since the buffer was last enabled. */
	atomic_long_t scans, underruns, late;
	atomic_long_t lateness[K40X_LATENESS_BINS];
};

static struct k40x_stream *iio_stream(struct iio_dev *indio_dev)
{
	struct k40x_card *card = iio_device_get_drvdata(indio_dev);

	return card->stream;
}

static ktime_t period(struct k40x_stream *s)
{
	return ns_to_ktime(NSEC_PER_SEC / READ_ONCE(s->hz));
}

/*
 * Writes one scan: the code of each channel in mask, in channel order,
 * under the card's lock. Every write of a stream goes through here, so a
 * stream feeds the fail-safe's heartbeat, and a tripped card refuses it
 * (-K40X_TRIPPED_ERRNO, nothing written).
 */
static int k40x_stream_write_scan(struct k40x_card *card,
				  const unsigned long *mask,
				  const __le16 *scan)
{
	unsigned int channel, i = 0;
	int ret;

	mutex_lock(&card->lock);
	ret = k40x_may_write(card);
	if (!ret) {
		for_each_set_bit(channel, mask, card->family->channels)
			k40x_write_code(card, channel,
					le16_to_cpu(scan[i++]) & K40X_CODE_MAX);
		k40x_output_written(card);
	}
	mutex_unlock(&card->lock);
	return ret;
}

/* The next scan into scan; false when there is none (an underrun). */
static bool k40x_stream_next(struct k40x_stream *s, __le16 *scan)
{
	size_t size = s->indio_dev->scan_bytes;
	__le16 *slot;

	if (!s->replaying) {
		if (!iio_pop_from_buffer(s->indio_dev->buffer, scan)) {
			if (s->kept) {
				slot = s->kept + s->kept_count * K40X_MAX_CHANNELS;
				memcpy(slot, scan, size);
				if (++s->kept_count == K40X_STREAM_REPEAT_MAX)
					s->replaying = true;
			}
			return true;
		}
		if (!s->kept_count)
			return false;
		s->replaying = true;
	}
	memcpy(scan, s->kept + s->replay_next * K40X_MAX_CHANNELS, size);
	s->replay_next = (s->replay_next + 1) % s->kept_count;
	return true;
}

static void count_lateness(struct k40x_stream *s, s64 late_ns)
{
	unsigned int bin = 0;

	while (bin < ARRAY_SIZE(lateness_bounds_us) &&
	       late_ns >= (s64)lateness_bounds_us[bin] * NSEC_PER_USEC)
		bin++;
	atomic_long_inc(&s->lateness[bin]);
	if (late_ns >= ktime_to_ns(period(s)))
		atomic_long_inc(&s->late);
}

static irqreturn_t k40x_stream_tick(int irq, void *p)
{
	struct iio_poll_func *pf = p;
	struct k40x_stream *s = iio_stream(pf->indio_dev);
	__le16 scan[K40X_MAX_CHANNELS];

	if (atomic_read(&s->tripped)) {
		/* A tick already fired when the trip came: nothing more. */
	} else if (k40x_stream_next(s, scan)) {
		if (k40x_stream_write_scan(s->card,
					   s->indio_dev->active_scan_mask, scan)) {
			/* The card tripped: the safe state stays the last word. */
			atomic_set(&s->tripped, 1);
		} else {
			atomic_long_inc(&s->scans);
			count_lateness(s, ktime_get_ns() -
					  atomic64_read(&s->expiry));
		}
	} else {
		atomic_long_inc(&s->underruns);
	}
	iio_trigger_notify_done(s->trig);
	/* Only now: a tick fired before notify_done would reach no one. */
	atomic_set(&s->busy, 0);
	return IRQ_HANDLED;
}

/*
 * Fires the trigger, unless the last tick is still being written: then
 * this tick is late, and its scan goes out with the next one that fires.
 */
static enum hrtimer_restart k40x_stream_timer(struct hrtimer *timer)
{
	struct k40x_stream *s = container_of(timer, struct k40x_stream, timer);
	ktime_t expiry = hrtimer_get_expires(timer);
	u64 ticks;

	if (atomic_read(&s->tripped))
		return HRTIMER_NORESTART;
	ticks = hrtimer_forward_now(timer, period(s));

	/* Expiries the timer itself passed over. */
	if (ticks > 1)
		atomic_long_add(ticks - 1, &s->late);
	if (atomic_xchg(&s->busy, 1)) {
		atomic_long_inc(&s->late);
	} else {
		atomic64_set(&s->expiry, ktime_to_ns(expiry));
		iio_trigger_poll(s->trig);
	}
	return HRTIMER_RESTART;
}

/* Called as the buffer is enabled (true) and disabled (false). */
static int k40x_stream_set_state(struct iio_trigger *trig, bool on)
{
	struct k40x_stream *s = iio_trigger_get_drvdata(trig);

	if (on) {
		atomic_set(&s->busy, 0);
		atomic_set(&s->tripped, 0);
		hrtimer_start(&s->timer, period(s), HRTIMER_MODE_REL);
	} else {
		hrtimer_cancel(&s->timer);
	}
	return 0;
}

static const struct iio_trigger_ops k40x_stream_trigger_ops = {
	.set_trigger_state = k40x_stream_set_state,
	.validate_device = iio_trigger_validate_own_device,
};

static int k40x_stream_preenable(struct iio_dev *indio_dev)
{
	struct k40x_stream *s = iio_stream(indio_dev);
	unsigned int bin;
	int ret;

	if (bitmap_empty(indio_dev->active_scan_mask, indio_dev->masklength))
		return -EINVAL;
	/* A tripped card takes no stream until the trip is cleared. */
	mutex_lock(&s->card->lock);
	ret = k40x_may_write(s->card);
	mutex_unlock(&s->card->lock);
	if (ret)
		return ret;
	atomic_long_set(&s->scans, 0);
	atomic_long_set(&s->underruns, 0);
	atomic_long_set(&s->late, 0);
	for (bin = 0; bin < K40X_LATENESS_BINS; bin++)
		atomic_long_set(&s->lateness[bin], 0);
	s->kept_count = 0;
	s->replay_next = 0;
	s->replaying = false;
	if (s->repeat) {
		s->kept = kvmalloc_array(K40X_STREAM_REPEAT_MAX,
					 K40X_MAX_CHANNELS * sizeof(__le16),
					 GFP_KERNEL);
		if (!s->kept)
			return -ENOMEM;
	}
	return 0;
}

static int k40x_stream_postdisable(struct iio_dev *indio_dev)
{
	struct k40x_stream *s = iio_stream(indio_dev);

	kvfree(s->kept);
	s->kept = NULL;
	return 0;
}

static const struct iio_buffer_setup_ops k40x_stream_buffer_ops = {
	.preenable = k40x_stream_preenable,
	.postdisable = k40x_stream_postdisable,
};

int k40x_stream_validate_trigger(struct iio_dev *indio_dev,
				 struct iio_trigger *trig)
{
	return trig == iio_stream(indio_dev)->trig ? 0 : -EINVAL;
}

static ssize_t sampling_frequency_show(struct device *dev,
				       struct device_attribute *attr, char *buf)
{
	struct k40x_stream *s = iio_trigger_get_drvdata(to_iio_trigger(dev));

	return sysfs_emit(buf, "%u\n", READ_ONCE(s->hz));
}

/* Taken from the next tick on. */
static ssize_t sampling_frequency_store(struct device *dev,
					struct device_attribute *attr,
					const char *buf, size_t len)
{
	struct k40x_stream *s = iio_trigger_get_drvdata(to_iio_trigger(dev));
	unsigned int hz;
	int ret = kstrtouint(buf, 10, &hz);

	if (ret)
		return ret;
	if (!hz || hz > K40X_STREAM_HZ_MAX)
		return -EINVAL;
	WRITE_ONCE(s->hz, hz);
	return len;
}
static DEVICE_ATTR_RW(sampling_frequency);

static struct attribute *k40x_stream_trigger_attrs[] = {
	&dev_attr_sampling_frequency.attr,
	NULL,
};

static const struct attribute_group k40x_stream_trigger_group = {
	.attrs = k40x_stream_trigger_attrs,
};

static const struct attribute_group *k40x_stream_trigger_groups[] = {
	&k40x_stream_trigger_group,
	NULL,
};

static struct k40x_stream *dev_stream(struct device *dev)
{
	return iio_stream(dev_to_iio_dev(dev));
}

#define K40X_STREAM_COUNTER(counter)					\
static ssize_t stream_##counter##_show(struct device *dev,		\
				       struct device_attribute *attr,	\
				       char *buf)			\
{									\
	return sysfs_emit(buf, "%ld\n",					\
			  atomic_long_read(&dev_stream(dev)->counter));	\
}									\
static IIO_DEVICE_ATTR_RO(stream_##counter, 0)

K40X_STREAM_COUNTER(scans);
K40X_STREAM_COUNTER(underruns);
K40X_STREAM_COUNTER(late);

static ssize_t stream_lateness_show(struct device *dev,
				    struct device_attribute *attr, char *buf)
{
	struct k40x_stream *s = dev_stream(dev);
	unsigned int bin;
	int len = 0;

	for (bin = 0; bin < K40X_LATENESS_BINS; bin++)
		len += sysfs_emit_at(buf, len, "%s%ld", bin ? " " : "",
				     atomic_long_read(&s->lateness[bin]));
	return len + sysfs_emit_at(buf, len, "\n");
}
static IIO_DEVICE_ATTR_RO(stream_lateness, 0);

static ssize_t stream_repeat_show(struct device *dev,
				  struct device_attribute *attr, char *buf)
{
	return sysfs_emit(buf, "%d\n", READ_ONCE(dev_stream(dev)->repeat));
}

/* Only while the buffer is disabled: EBUSY otherwise. */
static ssize_t stream_repeat_store(struct device *dev,
				   struct device_attribute *attr,
				   const char *buf, size_t len)
{
	struct iio_dev *indio_dev = dev_to_iio_dev(dev);
	bool repeat;
	int ret = kstrtobool(buf, &repeat);

	if (ret)
		return ret;
	ret = iio_device_claim_direct_mode(indio_dev);
	if (ret)
		return ret;
	WRITE_ONCE(iio_stream(indio_dev)->repeat, repeat);
	iio_device_release_direct_mode(indio_dev);
	return len;
}
static IIO_DEVICE_ATTR_RW(stream_repeat, 0);

static struct attribute *k40x_stream_attrs[] = {
	&iio_dev_attr_stream_scans.dev_attr.attr,
	&iio_dev_attr_stream_underruns.dev_attr.attr,
	&iio_dev_attr_stream_late.dev_attr.attr,
	&iio_dev_attr_stream_lateness.dev_attr.attr,
	&iio_dev_attr_stream_repeat.dev_attr.attr,
	NULL,
};

const struct attribute_group k40x_stream_group = {
	.attrs = k40x_stream_attrs,
};

static void k40x_stream_stop(void *data)
{
	struct k40x_stream *s = data;

	hrtimer_cancel(&s->timer);
}

int k40x_stream_setup(struct k40x_card *card, struct iio_dev *indio_dev)
{
	struct k40x_stream *s;
	int ret;

	s = devm_kzalloc(card->dev, sizeof(*s), GFP_KERNEL);
	if (!s)
		return -ENOMEM;
	s->card = card;
	s->indio_dev = indio_dev;
	s->hz = K40X_STREAM_HZ_DEFAULT;
	hrtimer_init(&s->timer, CLOCK_MONOTONIC, HRTIMER_MODE_REL);
	s->timer.function = k40x_stream_timer;
	card->stream = s;
	ret = devm_add_action_or_reset(card->dev, k40x_stream_stop, s);
	if (ret)
		return ret;

	/*
	 * No owner: a trigger set as current_trigger holds its owner, and
	 * this one serves only the card's own device, so the module would
	 * hold itself. A running stream holds the module all the same.
	 */
	s->trig = __devm_iio_trigger_alloc(card->dev, NULL, "%s-timer",
					   card->name);
	if (!s->trig)
		return -ENOMEM;
	s->trig->ops = &k40x_stream_trigger_ops;
	s->trig->dev.groups = k40x_stream_trigger_groups;
	iio_trigger_set_drvdata(s->trig, s);
	ret = devm_iio_trigger_register(card->dev, s->trig);
	if (ret) {
		dev_err(card->dev, "cannot add its timer trigger (%d)\n", ret);
		return ret;
	}
	/* The only trigger the device takes is its trigger from the start. */
	indio_dev->trig = iio_trigger_get(s->trig);
	ret = devm_iio_triggered_buffer_setup_ext(card->dev, indio_dev, NULL,
						  k40x_stream_tick,
						  IIO_BUFFER_DIRECTION_OUT,
						  &k40x_stream_buffer_ops, NULL);
	if (ret)
		dev_err(card->dev, "cannot add its output buffer (%d)\n", ret);
	return ret;
}
