// A family as the C interface numbers it (enum k40x_family), for the card model.
#ifndef LIBK40X_FAMILY_OF_H
#define LIBK40X_FAMILY_OF_H

#include "family.h"

namespace libk40x {

// False for a number that is no family.
bool family_of(int value, card::Family& out);

}  // namespace libk40x

#endif
