// Fail-safe arming through the card model's driver requests.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "cards_handle.h"
#include "fail_safe.h"
#include "k40x/k40x.h"
#include "status.h"

// Keeping both keep markers equal lets safe codes be copied between the public and model structs
// without translation.
static_assert(K40X_SAFE_KEEP == card::kSafeKeep);

namespace {

// Upper-case hex: base 0x2c0 gives "the card at 0x2C0".
std::string card_at(uint16_t base) {
    char text[32];
    std::snprintf(text, sizeof text, "the card at 0x%X", unsigned{base});
    return text;
}

int no_fail_safe(uint16_t base) {
    return libk40x::fail(K40X_ERR_NO_FAIL_SAFE, card_at(base) + " has no fail-safe here: only the kernel "
                                                                "driver has one, and this process does not "
                                                                "drive the card through it");
}

// An errno of the driver as this library's result, its text kept.
int driver_error(uint16_t base, int error) {
    // EBUSY, the tripped errno and EINVAL get their own codes; every other errno becomes
    // K40X_ERR_SYSTEM.
    int code = K40X_ERR_SYSTEM;
    if (error == EBUSY)
        code = K40X_ERR_BUSY;
    else if (error == card::tripped_errno())
        code = K40X_ERR_TRIPPED;
    else if (error == EINVAL)
        code = K40X_ERR_ARGUMENT;
    const int status = libk40x::fail(code, card::fail_safe_error_text(card_at(base), base, error));
    // errno is set after fail, so the caller sees the driver's value.
    errno = error;
    return status;
}

}  // namespace

extern "C" {

int k40x_cards_safe_state(const k40x_cards* cards, size_t index, struct k40x_safe_state* out) {
    if (!cards || !out || index >= cards->cards.size()) return K40X_ERR_ARGUMENT;
    const card::NamedCard& c = cards->cards[index];
    const auto state = card::safe_state(c);
    // Fails with the model's explanation when the card's settings give no safe state.
    if (!state) return libk40x::fail(K40X_ERR_NO_SAFE_STATE, card::no_safe_state_message(c));
    for (size_t ch = 0; ch < state->codes.size(); ++ch) out->codes[ch] = state->codes[ch];
    out->outputs = state->outputs;
    return K40X_OK;
}

int k40x_fail_safe_supported(uint16_t base) { return card::driver_serves(base); }

int k40x_fail_safe_arm(uint16_t base, const struct k40x_safe_state* state, unsigned heartbeat_ms, int* fd) {
    if (!state || !fd) return K40X_ERR_ARGUMENT;
    // The heartbeat is checked before the driver lookup, so 5 ms fails as an argument error even
    // for a card the driver does not serve, while 0 means no heartbeat.
    if (heartbeat_ms != 0 && (heartbeat_ms < card::heartbeat_min_ms() || heartbeat_ms > card::heartbeat_max_ms()))
        return libk40x::fail(K40X_ERR_ARGUMENT, "a heartbeat is " + std::to_string(card::heartbeat_min_ms()) +
                                                    ".." + std::to_string(card::heartbeat_max_ms()) +
                                                    " ms, or 0 for none");
    if (!card::driver_serves(base)) return no_fail_safe(base);
    card::SafeState request{};
    for (size_t ch = 0; ch < request.codes.size(); ++ch) request.codes[ch] = state->codes[ch];
    request.outputs = state->outputs;
    const int result = card::arm(base, request, heartbeat_ms);
    // card::arm returns a descriptor, or a negated errno on failure.
    if (result < 0) return driver_error(base, -result);
    *fd = result;
    return K40X_OK;
}

// Every disarm failure maps to K40X_ERR_SYSTEM with the driver's errno kept; it has no BUSY or
// TRIPPED mapping.
int k40x_fail_safe_disarm(int fd) {
    const int result = card::disarm(fd);
    if (result == 0) return K40X_OK;
    const int status = libk40x::fail(K40X_ERR_SYSTEM, std::string("disarming: ") + std::strerror(-result));
    errno = -result;
    return status;
}

int k40x_fail_safe_clear(uint16_t base) {
    if (!card::driver_serves(base)) return no_fail_safe(base);
    // Zero means cleared, and also covers a card that was not tripped.
    const int result = card::clear_trip(base);
    return result == 0 ? K40X_OK : driver_error(base, -result);
}

int k40x_fail_safe_state(uint16_t base, struct k40x_fail_safe* out) {
    if (!out) return K40X_ERR_ARGUMENT;
    if (!card::driver_serves(base)) return no_fail_safe(base);
    const auto status = card::fail_safe_status(base);
    if (!status) return libk40x::fail(K40X_ERR_SYSTEM, card_at(base) + ": the driver's fail_safe cannot be read");
    // Any word other than Disarmed or Armed is reported as tripped.
    out->word = status->word == card::FailSafeWord::Disarmed ? K40X_DISARMED
                : status->word == card::FailSafeWord::Armed  ? K40X_ARMED
                                                             : K40X_TRIPPED;
    // snprintf truncates an overlong line to the buffer and always ends it with a NUL.
    std::snprintf(out->line, sizeof out->line, "%s", status->line.c_str());
    return K40X_OK;
}

}  // extern "C"
