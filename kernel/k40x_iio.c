// SPDX-License-Identifier: GPL-2.0 OR MIT
/*
 * One card's analog channels as an IIO device named after the card
 * (k40x-2c0), under the card's device. out_voltageN_raw takes a 12-bit
 * code and reads back the last code written to the channel, through either
 * path. The range the channel's jumper selects cannot be read from the
 * card: the driver is told it, by range= or through out_voltageN_scale
 * (one of out_voltage_scale_available) or out_voltageN_range, by name.
 * Offset follows from the range, so that (raw + offset) * scale gives
 * millivolts. See ABI/sysfs-bus-iio-k40x.
 */
#include <linux/device.h>
#include <linux/iio/iio.h>
#include <linux/math64.h>
#include <linux/module.h>
#include <linux/string.h>

#include "k40x.h"

/* The ranges by config code, from uapi/k40x_card.h. */
struct k40x_range {
	const char *name;
	int low_mv;
	int span_mv;
};

static const struct k40x_range ranges[] = {
#define K40X_RANGE_ENTRY(config, text, low, high) \
	[config] = { .name = text, .low_mv = (low), .span_mv = (high) - (low) },
	K40X_RANGES(K40X_RANGE_ENTRY)
#undef K40X_RANGE_ENTRY
};

static const char *range_names[ARRAY_SIZE(ranges)];

/* Each distinct scale once, as IIO_VAL_FRACTIONAL pairs. */
static int scales_available[2 * ARRAY_SIZE(ranges)];
static int scales_available_count;

void k40x_iio_init(void)
{
	unsigned int r, s;

	scales_available_count = 0;
	for (r = 0; r < ARRAY_SIZE(ranges); r++) {
		range_names[r] = ranges[r].name;
		for (s = 0; s < scales_available_count; s += 2)
			if (scales_available[s] == ranges[r].span_mv)
				break;
		if (s < scales_available_count)
			continue;
		scales_available[s] = ranges[r].span_mv;
		scales_available[s + 1] = K40X_CODE_MAX;
		scales_available_count += 2;
	}
}

struct k40x_iio {
	struct k40x_card *card;
	u8 range[K40X_MAX_CHANNELS];	/* config code of each channel */
};

/* Channel c: bits 11..8 of the code at offset 2c, bits 7..0 at 2c + 1. */
static int k40x_iio_read_raw(struct iio_dev *indio_dev,
			     const struct iio_chan_spec *chan, int *val,
			     int *val2, long mask)
{
	struct k40x_iio *priv = iio_priv(indio_dev);
	struct k40x_card *card = priv->card;
	unsigned int high = K40X_ANALOG_HIGH(chan->channel);
	unsigned int low = K40X_ANALOG_LOW(chan->channel);
	const struct k40x_range *r;
	s32 rem;
	s64 offset_micro;
	int ret;

	mutex_lock(&card->lock);
	r = &ranges[priv->range[chan->channel]];
	switch (mask) {
	case IIO_CHAN_INFO_RAW:
		/* Nothing to read back before a code was written. */
		ret = -ENODATA;
		if (k40x_written(card, high) && k40x_written(card, low)) {
			*val = (card->written[high] & 0x0f) << 8 |
			       card->written[low];
			ret = IIO_VAL_INT;
		}
		break;
	case IIO_CHAN_INFO_SCALE:
		*val = r->span_mv;
		*val2 = K40X_CODE_MAX;
		ret = IIO_VAL_FRACTIONAL;
		break;
	case IIO_CHAN_INFO_OFFSET:
		/* The code of 0 V, negated: 2047.5 in a bipolar range. */
		*val = 0;
		ret = IIO_VAL_INT;
		if (r->low_mv) {
			offset_micro = div_s64((s64)r->low_mv * K40X_CODE_MAX * 1000000,
					       r->span_mv);
			*val = div_s64_rem(offset_micro, 1000000, &rem);
			*val2 = rem;
			ret = IIO_VAL_INT_PLUS_MICRO;
		}
		break;
	default:
		ret = -EINVAL;
	}
	mutex_unlock(&card->lock);
	return ret;
}

static int k40x_iio_read_avail(struct iio_dev *indio_dev,
			       struct iio_chan_spec const *chan,
			       const int **vals, int *type, int *length,
			       long mask)
{
	if (mask != IIO_CHAN_INFO_SCALE)
		return -EINVAL;
	*vals = scales_available;
	*type = IIO_VAL_FRACTIONAL;
	*length = scales_available_count;
	return IIO_AVAIL_LIST;
}

/*
 * The range whose scale is val + val2 nano, as read_raw shows it: of two
 * ranges with that span, the one on the same side of 0 V as the current.
 */
static int range_of_scale(unsigned int current_range, int val, int val2)
{
	s64 nano = (s64)val * 1000000000 + val2;
	int r, found = -EINVAL;

	for (r = 0; r < (int)ARRAY_SIZE(ranges); r++) {
		if (div_s64((s64)ranges[r].span_mv * 1000000000,
			    K40X_CODE_MAX) != nano)
			continue;
		if (found < 0 || !ranges[r].low_mv ==
				 !ranges[current_range].low_mv)
			found = r;
	}
	return found;
}

static int k40x_iio_write_raw(struct iio_dev *indio_dev,
			      const struct iio_chan_spec *chan, int val,
			      int val2, long mask)
{
	struct k40x_iio *priv = iio_priv(indio_dev);
	struct k40x_card *card = priv->card;
	int r;

	switch (mask) {
	case IIO_CHAN_INFO_RAW:
		if (val < 0 || val > K40X_CODE_MAX || val2)
			return -EINVAL;
		mutex_lock(&card->lock);
		r = k40x_may_write(card);
		if (!r) {
			k40x_write_code(card, chan->channel, val);
			k40x_output_written(card);
		}
		mutex_unlock(&card->lock);
		return r;
	case IIO_CHAN_INFO_SCALE:
		/* Tells the driver the jumper's range; nothing reaches the card. */
		mutex_lock(&card->lock);
		r = range_of_scale(priv->range[chan->channel], val, val2);
		if (r >= 0)
			priv->range[chan->channel] = r;
		mutex_unlock(&card->lock);
		return r < 0 ? r : 0;
	default:
		/* Offset follows from the range. */
		return -EINVAL;
	}
}

/* Codes are integers: "12.5" is refused, not cut to 12. */
static int k40x_iio_write_raw_get_fmt(struct iio_dev *indio_dev,
				      const struct iio_chan_spec *chan,
				      long mask)
{
	return mask == IIO_CHAN_INFO_RAW ? IIO_VAL_INT : IIO_VAL_INT_PLUS_NANO;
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

/* The range by name, as range= gives it; nothing reaches the card. */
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
	.info_mask_shared_by_type_available = BIT(IIO_CHAN_INFO_SCALE),	\
	.ext_info = k40x_iio_ext_info,					\
	.scan_index = (c),						\
	.scan_type = {							\
		.sign = 'u',						\
		.realbits = K40X_CODE_BITS,				\
		.storagebits = 16,					\
		.endianness = IIO_LE,					\
	},								\
}

static const struct iio_chan_spec k40x_iio_channels[K40X_MAX_CHANNELS] = {
	K40X_IIO_CHANNEL(0), K40X_IIO_CHANNEL(1), K40X_IIO_CHANNEL(2),
	K40X_IIO_CHANNEL(3), K40X_IIO_CHANNEL(4), K40X_IIO_CHANNEL(5),
	K40X_IIO_CHANNEL(6), K40X_IIO_CHANNEL(7),
};

static const struct iio_info k40x_iio_info = {
	.read_raw = k40x_iio_read_raw,
	.read_avail = k40x_iio_read_avail,
	.write_raw = k40x_iio_write_raw,
	.write_raw_get_fmt = k40x_iio_write_raw_get_fmt,
	.validate_trigger = k40x_stream_validate_trigger,
	.attrs = &k40x_stream_group,
};

int k40x_iio_register(struct k40x_card *card, const u8 *range)
{
	struct iio_dev *indio_dev;
	struct k40x_iio *priv;
	int ret;

	indio_dev = devm_iio_device_alloc(card->dev, sizeof(*priv));
	if (!indio_dev)
		return -ENOMEM;
	priv = iio_priv(indio_dev);
	priv->card = card;
	memcpy(priv->range, range, sizeof(priv->range));
	indio_dev->name = card->name;
	indio_dev->info = &k40x_iio_info;
	indio_dev->modes = INDIO_DIRECT_MODE;
	indio_dev->channels = k40x_iio_channels;
	indio_dev->num_channels = card->family->channels;
	iio_device_set_drvdata(indio_dev, card);
	ret = k40x_stream_setup(card, indio_dev);
	if (ret)
		return ret;
	ret = devm_iio_device_register(card->dev, indio_dev);
	if (ret)
		dev_err(card->dev, "cannot add its IIO device (%d)\n", ret);
	return ret;
}
