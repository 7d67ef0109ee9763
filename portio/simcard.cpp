#include "simcard.h"

#include <utility>

namespace portsim {

SimCard::SimCard(const std::string& path, Create create)
    : status_(open_file(path.c_str(), create, &map_)) {}

SimCard::~SimCard() { close_file(&map_); }

SimCard::SimCard(SimCard&& other) noexcept
    : map_(std::exchange(other.map_, Mapping{})), status_(other.status_) {}

SimCard& SimCard::operator=(SimCard&& other) noexcept {
    if (this != &other) {
        close_file(&map_);
        map_ = std::exchange(other.map_, Mapping{});
        status_ = other.status_;
    }
    return *this;
}

std::vector<TraceEntry> SimCard::accesses_since(uint64_t since) const {
    std::vector<TraceEntry> entries;
    if (!is_open()) return entries;
    const uint64_t end = access_count();
    if (end > map_.capacity && since < end - map_.capacity) since = end - map_.capacity;
    for (uint64_t n = since; n < end; ++n) entries.push_back(load_entry(map_, n));
    return entries;
}

}  // namespace portsim
