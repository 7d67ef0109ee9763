/*
 * Holds the card's arming in the kernel driver as the descriptor card::arm returns, kept in fd_
 * and disarmed by the destructor. driver_ is fixed at construction and is true only when a safe
 * state was given and the driver serves the base. Without it, arm only logs, tripped reports false
 * and clear succeeds at once. A successful clear arms again.
 */
#include "kernel_arming.h"

#include "log.h"

namespace modbus_node {

KernelArming::KernelArming(std::string card_name, uint16_t base, std::optional<card::SafeState> state)
    : name_(std::move(card_name)), base_(base), state_(state), driver_(state && card::driver_serves(base)) {}

KernelArming::~KernelArming() {
    if (fd_ >= 0) card::disarm(fd_);
}

void KernelArming::arm() {
    // Returning when already armed lets clear call arm after every clear without arming twice.
    if (!state_ || fd_ >= 0) return;
    if (!driver_) {
        log_line("no fail-safe for " + name_ + ": it is not driven through the k40x kernel driver, "
                 "so a crash of this server leaves its outputs as they are");
        return;
    }
    const int result = card::arm(base_, *state_, 0);
    // A failure comes back as a negated error code, turned positive for the message.
    if (result < 0) {
        log_line("fail-safe: " + card::fail_safe_error_text(name_, base_, -result));
        return;
    }
    fd_ = result;
    log_line("fail-safe: " + name_ + " armed: a crash of this server trips it");
}

bool KernelArming::tripped() const {
    if (!driver_) return false;
    // A missing status counts as not tripped.
    const auto status = card::fail_safe_status(base_);
    return status && status->word == card::FailSafeWord::Tripped;
}

bool KernelArming::clear() {
    if (!driver_) return true;
    if (const int result = card::clear_trip(base_); result < 0) {
        log_line("fail-safe: clearing: " + card::fail_safe_error_text(name_, base_, -result));
        return false;
    }
    log_line("fail-safe: " + name_ + "'s trip cleared");
    arm();
    return true;
}

}  // namespace modbus_node
