// What a k40x_cards handle holds, for the files that hand out its cards.
#ifndef LIBK40X_CARDS_HANDLE_H
#define LIBK40X_CARDS_HANDLE_H

#include <vector>

#include "named_card.h"

struct k40x_cards {
    std::vector<card::NamedCard> cards;
};

#endif
