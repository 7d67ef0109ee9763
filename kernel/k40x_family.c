// SPDX-License-Identifier: GPL-2.0 OR MIT
/* The families' facts as one table, built from uapi/k40x_card.h. */
#include <linux/kernel.h>
#include <linux/string.h>

#include "k40x.h"

// Token pasting builds each register-offset name from the family number, so every family listed in
// K40X_FAMILIES needs all four K40X_K<number>_*_AT macros, or the build fails.
#define K40X_FAMILY_ENTRY(number, text, channel_count, window_size) {	\
	.id = number,							\
	.name = text,							\
	.channels = channel_count,					\
	.window = window_size,						\
	.out_low = K40X_K##number##_OUT_LOW_AT,				\
	.out_high = K40X_K##number##_OUT_HIGH_AT,			\
	.in_low = K40X_K##number##_IN_LOW_AT,				\
	.in_high = K40X_K##number##_IN_HIGH_AT,				\
},

static const struct k40x_family_facts k40x_families[] = {
	K40X_FAMILIES(K40X_FAMILY_ENTRY)
};

// Linear search, first match wins; NULL when no family has the id.
const struct k40x_family_facts *k40x_family_by_id(u32 id)
{
	unsigned int i;

	for (i = 0; i < ARRAY_SIZE(k40x_families); i++)
		if (k40x_families[i].id == id)
			return &k40x_families[i];
	return NULL;
}

const struct k40x_family_facts *k40x_family_by_name(const char *name)
{
	unsigned int i;

	// Case-insensitive match; a NULL name stops the loop at once and gives NULL.
	for (i = 0; name && i < ARRAY_SIZE(k40x_families); i++)
		if (!strcasecmp(k40x_families[i].name, name))
			return &k40x_families[i];
	return NULL;
}
