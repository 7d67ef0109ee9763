// Which cards files a program reads: /etc/k40x/cards.toml, or the file
// K40X_CARDS names instead; then $XDG_CONFIG_HOME/k40x/cards.toml
// (~/.config/k40x/cards.toml) when it exists, its cards winning.
#ifndef CARD_CARDS_PATHS_H
#define CARD_CARDS_PATHS_H

#include <string>
#include <vector>

#include "cards_file.h"

namespace card {

inline constexpr const char* kSystemCardsFile = "/etc/k40x/cards.toml";

struct CardsSource {
    std::string path;
    bool required;  // K40X_CARDS: missing is an error; the others may be absent
};

// From the environment, in the order they are read.
std::vector<CardsSource> cards_sources();

// "looked in /etc/k40x/cards.toml (missing) and ~/.config/k40x/cards.toml":
// the files cards_sources() names, those absent marked.
std::string cards_searched();

// Reads and merges the cards of cards_sources(); a file that is present but
// cannot be read or is bad refuses them all.
CardsResult load_cards();

}  // namespace card

#endif
