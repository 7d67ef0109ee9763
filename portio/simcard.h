// SimCard: a simulated card seen from outside the libraries - what a test,
// a tool or the virtual card window uses to read what was written, to set
// the inputs a program reads, and to follow the access trace.
#ifndef PORTIO_SIMCARD_H
#define PORTIO_SIMCARD_H

#include <cstdint>
#include <string>
#include <vector>

#include "simfile.h"

namespace portsim {

class SimCard {
public:
    // Opens the file at path; on failure is_open() is false and status()
    // says why.
    SimCard() = default;  // not open
    explicit SimCard(const std::string& path, Create create = Create::IfMissing);
    ~SimCard();
    SimCard(SimCard&& other) noexcept;
    SimCard& operator=(SimCard&& other) noexcept;
    SimCard(const SimCard&) = delete;
    SimCard& operator=(const SimCard&) = delete;

    bool is_open() const { return map_.base != nullptr; }
    OpenStatus status() const { return status_; }
    uint32_t capacity() const { return map_.capacity; }

    // Accesses recorded so far by every process sharing the file.
    uint64_t access_count() const { return load_count(map_); }
    // The accesses numbered from `since` to the current count, oldest first;
    // only the last capacity() of them are still in the trace.
    std::vector<TraceEntry> accesses_since(uint64_t since) const;

    uint8_t written(uint16_t port) const { return load_byte(map_.written, port); }
    uint8_t input(uint16_t port) const { return load_byte(map_.input, port); }
    void set_input(uint16_t port, uint8_t value) { store_byte(map_.input, port, value); }

    const Mapping& mapping() const { return map_; }

private:
    Mapping map_;
    OpenStatus status_ = OpenStatus::CannotOpen;
};

}  // namespace portsim

#endif
