#include "cards_paths.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace card {
namespace {

std::string from_env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::vector<CardsSource> cards_sources() {
    std::vector<CardsSource> sources;
    const std::string chosen = from_env("K40X_CARDS");
    sources.push_back(chosen.empty() ? CardsSource{kSystemCardsFile, false} : CardsSource{chosen, true});
    std::string config = from_env("XDG_CONFIG_HOME");
    if (config.empty() && !from_env("HOME").empty()) config = from_env("HOME") + "/.config";
    if (!config.empty()) sources.push_back({config + "/k40x/cards.toml", false});
    return sources;
}

std::string cards_searched() {
    std::string text = "looked in ";
    const std::vector<CardsSource> sources = cards_sources();
    for (size_t i = 0; i < sources.size(); ++i) {
        struct stat st {};
        text += std::string(i == 0 ? "" : " and ") + sources[i].path +
                (stat(sources[i].path.c_str(), &st) != 0 && errno == ENOENT ? " (missing)" : "");
    }
    return text;
}

CardsResult load_cards() {
    std::vector<std::vector<NamedCard>> files;
    for (const CardsSource& source : cards_sources()) {
        struct stat st {};
        if (!source.required && stat(source.path.c_str(), &st) != 0 && errno == ENOENT) continue;
        CardsResult result = read_cards_file(source.path);
        if (auto* error = std::get_if<CardsError>(&result)) return *error;
        files.push_back(std::move(std::get<std::vector<NamedCard>>(result)));
    }
    return merge_cards(files);
}

}  // namespace card
