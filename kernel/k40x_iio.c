// SPDX-License-Identifier: GPL-2.0 OR MIT
/*
 * One card's analog channels as an IIO device named after the card
 * (k40x-2c0): out_voltageN_raw takes a 12-bit code and reads back the last
 * code written to the channel, through either path; out_voltageN_range is
 * the range the channel's jumper selects, which software cannot read, and
 * scale and offset follow from it, so that (raw + offset) * scale gives
 * millivolts.
 */
#define pr_fmt(fmt) KBUILD_MODNAME ": " fmt

#include <linux/iio/iio.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/slab.h>
#include <linux/string.h>

#include "k40x.h"

#define K40X_MAX_CHANNELS 8
#define K40X_MAX_CODE 4095

static char *range[K40X_MAX_CARDS];
static unsigned int range_count;
module_param_array(range, charp, &range_count, 0444);
MODULE_PARM_DESC(range,
		 "each card's channel ranges in the order of base: one of 0..5 (the default), 0..10, -5..5, -10..10 for all channels, or one per channel separated by ':', e.g. range=-5..5:0..10:0..5:0..5:0..5:0..5,0..10");

/* Indexed by the libraries' config code. */
static const char * const range_names[] = { "0..5", "0..10", "-5..5", "-10..10" };
static const int range_span_mv[] = { 5000, 10000, 10000, 20000 };
static const bool range_bipolar[] = { false, false, true, true };

void k40x_iio_builtin_range(unsigned int index, const char *ranges)
{
	range[index] = (char *)ranges;
	range_count = max(range_count, index + 1);
}

struct k40x_iio {
	struct k40x_card *card;
	u8 range[K40X_MAX_CHANNELS];	/* index into range_names */
};

static struct k40x_card *iio_card(struct iio_dev *indio_dev)
{
	return ((struct k40x_iio *)iio_priv(indio_dev))->card;
}

/* Channel c: bits 11..8 of the code at offset 2c, bits 7..0 at 2c + 1. */
static unsigned int high_offset(const struct iio_chan_spec *chan)
{
	return 2 * chan->channel;
}

static int k40x_iio_read_raw(struct iio_dev *indio_dev,
			     const struct iio_chan_spec *chan, int *val,
			     int *val2, long mask)
{
	struct k40x_iio *priv = iio_priv(indio_dev);
	struct k40x_card *card = priv->card;
	unsigned int high = high_offset(chan), r;
	int ret;

	mutex_lock(&card->lock);
	r = priv->range[chan->channel];
	switch (mask) {
	case IIO_CHAN_INFO_RAW:
		/* Nothing to read back before a code was written. */
		ret = -ENODATA;
		if (k40x_written(card, high) && k40x_written(card, high + 1)) {
			*val = (card->written[high] & 0x0f) << 8 |
			       card->written[high + 1];
			ret = IIO_VAL_INT;
		}
		break;
	case IIO_CHAN_INFO_SCALE:
		*val = range_span_mv[r];
		*val2 = K40X_MAX_CODE;
		ret = IIO_VAL_FRACTIONAL;
		break;
	case IIO_CHAN_INFO_OFFSET:
		*val = 0;
		ret = IIO_VAL_INT;
		/* Code 2047.5 is 0 V in a bipolar range. */
		if (range_bipolar[r]) {
			*val = -2047;
			*val2 = -500000;
			ret = IIO_VAL_INT_PLUS_MICRO;
		}
		break;
	default:
		ret = -EINVAL;
	}
	mutex_unlock(&card->lock);
	return ret;
}

static int k40x_iio_write_raw(struct iio_dev *indio_dev,
			      const struct iio_chan_spec *chan, int val,
			      int val2, long mask)
{
	struct k40x_card *card = iio_card(indio_dev);
	unsigned int high = high_offset(chan);

	/* Scale and offset follow from the range. */
	if (mask != IIO_CHAN_INFO_RAW)
		return -EINVAL;
	if (val < 0 || val > K40X_MAX_CODE || val2)
		return -EINVAL;
	mutex_lock(&card->lock);
	k40x_write(card, high, val >> 8);
	k40x_write(card, high + 1, val & 0xff);
	mutex_unlock(&card->lock);
	return 0;
}

/* Codes are integers: "12.5" is refused, not cut to 12. */
static int k40x_iio_write_raw_get_fmt(struct iio_dev *indio_dev,
				      const struct iio_chan_spec *chan,
				      long mask)
{
	return mask == IIO_CHAN_INFO_RAW ? IIO_VAL_INT : IIO_VAL_INT_PLUS_MICRO;
}

static int k40x_iio_get_range(struct iio_dev *indio_dev,
			      const struct iio_chan_spec *chan)
{
	struct k40x_iio *priv = iio_priv(indio_dev);
	int r;

	mutex_lock(&priv->card->lock);
	r = priv->range[chan->channel];
	mutex_unlock(&priv->card->lock);
	return r;
}

/* Tells the driver the jumper's range; nothing reaches the card. */
static int k40x_iio_set_range(struct iio_dev *indio_dev,
			      const struct iio_chan_spec *chan, unsigned int r)
{
	struct k40x_iio *priv = iio_priv(indio_dev);

	mutex_lock(&priv->card->lock);
	priv->range[chan->channel] = r;
	mutex_unlock(&priv->card->lock);
	return 0;
}

static const struct iio_enum k40x_iio_range = {
	.items = range_names,
	.num_items = ARRAY_SIZE(range_names),
	.get = k40x_iio_get_range,
	.set = k40x_iio_set_range,
};

static const struct iio_chan_spec_ext_info k40x_iio_ext_info[] = {
	IIO_ENUM("range", IIO_SEPARATE, &k40x_iio_range),
	IIO_ENUM_AVAILABLE("range", IIO_SEPARATE, &k40x_iio_range),
	{ }
};

#define K40X_IIO_CHANNEL(c) {						\
	.type = IIO_VOLTAGE,						\
	.output = 1,							\
	.indexed = 1,							\
	.channel = (c),							\
	.info_mask_separate = BIT(IIO_CHAN_INFO_RAW) |			\
			      BIT(IIO_CHAN_INFO_SCALE) |		\
			      BIT(IIO_CHAN_INFO_OFFSET),		\
	.ext_info = k40x_iio_ext_info,					\
}

static const struct iio_chan_spec k40x_iio_channels[K40X_MAX_CHANNELS] = {
	K40X_IIO_CHANNEL(0), K40X_IIO_CHANNEL(1), K40X_IIO_CHANNEL(2),
	K40X_IIO_CHANNEL(3), K40X_IIO_CHANNEL(4), K40X_IIO_CHANNEL(5),
	K40X_IIO_CHANNEL(6), K40X_IIO_CHANNEL(7),
};

static const struct iio_info k40x_iio_info = {
	.read_raw = k40x_iio_read_raw,
	.write_raw = k40x_iio_write_raw,
	.write_raw_get_fmt = k40x_iio_write_raw_get_fmt,
};

static int range_index(const char *name, size_t len)
{
	unsigned int r;

	for (r = 0; r < ARRAY_SIZE(range_names); r++)
		if (strlen(range_names[r]) == len &&
		    !strncmp(range_names[r], name, len))
			return r;
	return -EINVAL;
}

/* The card's range= entry: one name for all channels, or one per channel. */
static int parse_ranges(u8 *ranges, unsigned int channels, const char *text)
{
	unsigned int c, given = 0;
	const char *at = text;
	int r;

	memset(ranges, 0, channels);
	if (!text || !*text)
		return 0;
	for (;;) {
		size_t len = strcspn(at, ":");

		r = range_index(at, len);
		if (r < 0 || given == channels)
			return -EINVAL;
		ranges[given++] = r;
		if (!at[len])
			break;
		at += len + 1;
	}
	if (given == 1) {
		for (c = 1; c < channels; c++)
			ranges[c] = ranges[0];
	} else if (given != channels) {
		return -EINVAL;
	}
	return 0;
}

int k40x_iio_register(struct k40x_card *card, unsigned int index)
{
	unsigned int channels = card->family == K40X_FAMILY_K406 ? 6 : 8;
	const char *ranges = index < range_count ? range[index] : NULL;
	struct iio_dev *indio_dev;
	struct k40x_iio *priv;
	int ret;

	indio_dev = iio_device_alloc(card->misc.this_device, sizeof(*priv));
	if (!indio_dev)
		return -ENOMEM;
	priv = iio_priv(indio_dev);
	priv->card = card;
	if (parse_ranges(priv->range, channels, ranges)) {
		pr_err("card %u: range=%s names neither one range nor one for each of its %u channels (0..5, 0..10, -5..5, -10..10): card %u refused\n",
		       index, ranges, channels, index);
		ret = -EINVAL;
		goto free;
	}
	indio_dev->name = card->name;
	indio_dev->info = &k40x_iio_info;
	indio_dev->modes = INDIO_DIRECT_MODE;
	indio_dev->channels = k40x_iio_channels;
	indio_dev->num_channels = channels;
	ret = iio_device_register(indio_dev);
	if (ret) {
		pr_err("card %u at 0x%lx: cannot register its IIO device (%d)\n",
		       index, card->base, ret);
		goto free;
	}
	card->iio = indio_dev;
	return 0;

free:
	iio_device_free(indio_dev);
	return ret;
}

void k40x_iio_unregister(struct k40x_card *card)
{
	iio_device_unregister(card->iio);
	iio_device_free(card->iio);
	card->iio = NULL;
}
