/* SPDX-License-Identifier: GPL-2.0 OR MIT */
/* The card list the module serves, checked. */
#ifndef K40X_PARAMS_H
#define K40X_PARAMS_H

#include "k40x.h"

/*
 * Fills configs[i] for each card of the list in use (base= and family=,
 * else the built-in list) and tells in accepted[i] whether it passed its
 * checks; each refused card is logged once. Both arrays hold
 * K40X_MAX_CARDS entries. Returns the number of cards in the list, or
 * -EINVAL, logged, when the list as a whole is wrong.
 */
int k40x_check_cards(struct k40x_card_config *configs, bool *accepted);

#endif /* K40X_PARAMS_H */
