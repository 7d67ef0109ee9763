// SPDX-License-Identifier: GPL-2.0 OR MIT
/*
 * The card list: the module parameters (base=, family=, outputs=, range=)
 * or, loaded without base=, the list built into the module, which needs no
 * hardware parameter and so loads where lockdown refuses them. Every card
 * is checked here, before any port is claimed: a refused card gets exactly
 * one log line and no device.
 */
#define pr_fmt(fmt) KBUILD_MODNAME ": " fmt

#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/string.h>

#include "k40x.h"
#include "k40x_params.h"

#ifdef K40X_BUILTIN
#include "k40x_builtin.h"
// Puts the built-in list's summary into the module's info, where it can be read without loading
// the module.
MODULE_INFO(builtin_cards, K40X_BUILTIN_SUMMARY);
#endif

/* The ISA add-in cards' range: below it sit the PC's own devices. */
#define K40X_ADDIN_FIRST 0x100
// Both bounds are inclusive: a card passes only if its whole window lies within 0x100-0x3ff.
#define K40X_ADDIN_LAST 0x3ff

static unsigned long base[K40X_MAX_CARDS];
static unsigned int base_count;
module_param_hw_array(base, ulong, ioport, &base_count, 0444);
MODULE_PARM_DESC(base, "first port of each card, e.g. base=0x2c0,0x300; replaces the built-in card list");

static char *family[K40X_MAX_CARDS];
static unsigned int family_count;
module_param_array(family, charp, &family_count, 0444);
MODULE_PARM_DESC(family, "K406 or K408 for each card, in the order of base");

static bool any_base;
module_param(any_base, bool, 0444);
MODULE_PARM_DESC(any_base, "accept bases outside the ISA add-in range 0x100-0x3ff (default: refuse them)");

// Every entry starts at -1, meaning unknown, through the range designator. Only the first
// outputs_count entries are applied to cards.
static int outputs[K40X_MAX_CARDS] = { [0 ... K40X_MAX_CARDS - 1] = -1 };
static unsigned int outputs_count;
module_param_array(outputs, int, &outputs_count, 0444);
MODULE_PARM_DESC(outputs,
		 "output word each card holds at load, in the order of the cards, -1 if unknown (the default); lets single GPIO lines be requested before a whole word was written");

static char *range[K40X_MAX_CARDS];
static unsigned int range_count;
module_param_array(range, charp, &range_count, 0444);
MODULE_PARM_DESC(range,
		 "each card's channel ranges in the order of the cards: one of 0..5 (the default), 0..10, -5..5, -10..10 for all channels, or one per channel separated by ':', e.g. range=-5..5:0..10:0..5:0..5:0..5:0..5,0..10");

/* One card as the list gives it, before it is checked. */
struct k40x_card_source {
	unsigned long base;
	const struct k40x_family_facts *family;
	// Used only for the log: the family text as given, or a name to show when the family is not
	// known.
	const char *family_text;	/* for the log, when unknown */
	const char *range;
	int outputs;
	bool any_base;
	// Named in the refusal message as what would allow a base outside the add-in range.
	const char *any_base_name;	/* what allows a base outside the range */
};

// Indexed by config code, so the index that range_index returns is the code stored for a channel.
static const char * const range_names[] = {
#define K40X_RANGE_NAME(config, name, low_mv, high_mv) [config] = name,
	K40X_RANGES(K40X_RANGE_NAME)
#undef K40X_RANGE_NAME
};

// name points into the whole range= text and is not ended at len, so both the length and the first
// len bytes must match. With that rule, 0..1 does not match 0..10.
static int range_index(const char *name, size_t len)
{
	unsigned int r;

	for (r = 0; r < ARRAY_SIZE(range_names); r++)
		if (strlen(range_names[r]) == len &&
		    !strncmp(range_names[r], name, len))
			return r;
	return -EINVAL;
}

int k40x_parse_ranges(u8 *ranges, unsigned int channels, const char *text)
{
	unsigned int c, given = 0;
	const char *at = text;
	int r;

	// Cleared first, so an empty or absent text leaves every channel at config code 0.
	memset(ranges, 0, channels);
	if (!text || !*text)
		return 0;
	// Splits the text at each ':'. For 0..10 on an eight-channel card, len is 5, one range is
	// stored, and the loop ends at the terminator.
	for (;;) {
		size_t len = strcspn(at, ":");

		r = range_index(at, len);
		// Comparing given with channels before storing keeps a text with too many fields from
		// writing past ranges. An empty field, as from a trailing ':', matches no name.
		if (r < 0 || given == channels)
			return -EINVAL;
		ranges[given++] = r;
		if (!at[len])
			break;
		at += len + 1;
	}
	// A single field applies to every channel. Any other count must equal channels exactly, so
	// three ranges for an eight-channel card are refused.
	if (given == 1) {
		for (c = 1; c < channels; c++)
			ranges[c] = ranges[0];
	} else if (given != channels) {
		return -EINVAL;
	}
	return 0;
}

/* Names the window of an earlier card that [first, last] overlaps. */
static bool overlaps_earlier(unsigned int index, unsigned long first,
			     unsigned long last,
			     const struct k40x_card_config *configs,
			     const bool *accepted)
{
	unsigned int i;

	// Only earlier cards that were accepted count here, because a refused card gets no device.
	for (i = 0; i < index; i++) {
		const struct k40x_card_config *other = &configs[i];
		unsigned long other_last = other->base + other->family->window - 1;

		if (!accepted[i] || other_last < first || other->base > last)
			continue;
		pr_err("card %u: ports 0x%lx-0x%lx overlap card %u's window 0x%lx-0x%lx: card %u refused\n",
		       index, first, last, i, other->base, other_last, index);
		return true;
	}
	return false;
}

/*
 * Checks card index against the cards accepted before it and fills its
 * config; logs the one reason and returns false when it is refused.
 */
static bool check_card(unsigned int index, const struct k40x_card_source *s,
		       struct k40x_card_config *configs, const bool *accepted)
{
	struct k40x_card_config *config = &configs[index];
	unsigned long first = s->base, last;

	// Each check logs and stops at its first failure, so a card gets exactly one refusal line. The
	// family comes first because the window size depends on it.
	if (!s->family) {
		pr_err("card %u at 0x%lx: family \"%s\" is neither K406 nor K408: card %u refused\n",
		       index, first, s->family_text, index);
		return false;
	}
	last = first + s->family->window - 1;
	if (!first || last > 0xffff) {
		pr_err("card %u: ports 0x%lx-0x%lx are outside the I/O port space: card %u refused\n",
		       index, first, last, index);
		return false;
	}
	// any_base skips only this check, so the 16-bit bound above still holds.
	if (!s->any_base && (first < K40X_ADDIN_FIRST || last > K40X_ADDIN_LAST)) {
		pr_err("card %u: ports 0x%lx-0x%lx lie outside the add-in cards' range 0x%x-0x%x (%s allows it): card %u refused\n",
		       index, first, last, K40X_ADDIN_FIRST, K40X_ADDIN_LAST,
		       s->any_base_name, index);
		return false;
	}
	// -1 means the word is unknown; any other value must fit in 16 bits.
	if (s->outputs < -1 || s->outputs > 0xffff) {
		pr_err("card %u: outputs=%d is neither a 16-bit word nor -1: card %u refused\n",
		       index, s->outputs, index);
		return false;
	}
	if (k40x_parse_ranges(config->range, s->family->channels, s->range)) {
		pr_err("card %u: range=%s names neither one range nor one for each of its %u channels (0..5, 0..10, -5..5, -10..10): card %u refused\n",
		       index, s->range, s->family->channels, index);
		return false;
	}
	config->base = first;
	config->family = s->family;
	if (overlaps_earlier(index, first, last, configs, accepted))
		return false;
	config->outputs = s->outputs;
	return true;
}

static void source_from_parameters(unsigned int i, struct k40x_card_source *s)
{
	s->base = base[i];
	s->family_text = family[i] ? family[i] : "";
	s->family = k40x_family_by_name(family[i]);
	s->any_base = any_base;
	s->any_base_name = "any_base=1";
	// No range or outputs per card in this list: k40x_check_cards applies the range= and outputs=
	// entries afterwards.
	s->range = NULL;
	s->outputs = -1;
}

#ifdef K40X_BUILTIN
static unsigned int builtin_count(void)
{
	return ARRAY_SIZE(k40x_builtin_cards);
}

static void source_from_builtin(unsigned int i, struct k40x_card_source *s)
{
	const struct k40x_builtin_card *card = &k40x_builtin_cards[i];

	s->base = card->base;
	// A family id with no known family leaves family NULL, which check_card refuses, logging the
	// family as unknown.
	s->family = k40x_family_by_id(card->family);
	s->family_text = s->family ? s->family->name : "unknown";
	s->any_base = card->any_base;
	s->any_base_name = "the card's any_base in " K40X_BUILTIN_SOURCE;
	s->range = card->range;
	s->outputs = card->outputs;
}
#else
static unsigned int builtin_count(void)
{
	return 0;
}

// Reached only with base_count 0, and card_count refuses that when no list is built in.
static void source_from_builtin(unsigned int i, struct k40x_card_source *s)
{
}
#endif

/* The number of cards in the list in use, or -EINVAL, logged. */
static int card_count(void)
{
	unsigned int count = base_count;

	// Without base=, the built-in list is used, capped at K40X_MAX_CARDS. family= alone is refused
	// there.
	if (!count) {
		count = min_t(unsigned int, builtin_count(), K40X_MAX_CARDS);
		if (!count) {
#ifdef K40X_BUILTIN
			pr_err("no card given: the built-in card list (from " K40X_BUILTIN_SOURCE ") is empty and no base= was given\n");
#else
			pr_err("no card given: this module has no built-in card list, and no base= was given: load with base=0x2c0 family=K408, for example\n");
#endif
			return -EINVAL;
		}
		if (family_count) {
			pr_err("family= without base=: give both, or neither for the built-in card list\n");
			return -EINVAL;
		}
	} else if (family_count != base_count) {
		// For example, base=0x2c0,0x300 with family=K408 gives two bases but one family, so it is
		// refused.
		pr_err("%u bases but %u families: give one family per base\n",
		       base_count, family_count);
		return -EINVAL;
	}
	// Fewer entries than cards are allowed, and the later cards keep their defaults.
	if (outputs_count > count || range_count > count) {
		pr_err("%u outputs= and %u range= entries for %u cards: give at most one of each per card\n",
		       outputs_count, range_count, count);
		return -EINVAL;
	}
	return count;
}

int k40x_check_cards(struct k40x_card_config *configs, bool *accepted)
{
	int ret = card_count();
	unsigned int i, count;

	if (ret < 0)
		return ret;
	count = ret;
	if (!base_count)
		pr_info("serving the built-in card list\n");
	// accepted[i] is written in index order, so check_card for card i sees the verdicts of cards 0
	// to i-1 only.
	for (i = 0; i < count; i++) {
		struct k40x_card_source s;

		if (base_count)
			source_from_parameters(i, &s);
		else
			source_from_builtin(i, &s);
		/* outputs= and range= entries apply to either list. */
		if (i < outputs_count)
			s.outputs = outputs[i];
		if (i < range_count)
			s.range = range[i];
		accepted[i] = check_card(i, &s, configs, accepted);
	}
	// The count includes refused cards, so the caller must check accepted[] for each one.
	return count;
}
