/*
 * Checks and carries out one Modbus TCP request against the node. answer first checks the frame
 * header. It answers unknown functions, and writes when read-only, with an exception, then
 * requires the data size to match the function before read_fields decodes it. check maps the
 * request to an exception code from the protocol's quantity limits and the register map, and only
 * a request that passes can reach carry_out. Only writes change the node; replies are built from a
 * copy of the node in the connection's scratch mapping.
 */
#include "request.h"

#include <modbus/modbus.h>

#include "log.h"
#include "register_map.h"

namespace modbus_node {
namespace {

// The protocol's limits on one request's quantity.
constexpr unsigned kMaxReadBits = 2000, kMaxReadRegisters = 125;
// Both write limits come to 246 data bytes: 123 registers of 2 bytes, or 1968 coils of 1/8 byte
// each.
constexpr unsigned kMaxWriteBits = 1968, kMaxWriteRegisters = 123;

// Reads a big-endian word as the protocol sends it: bytes 0x01 0x2C give 300.
unsigned word_at(const uint8_t* p) { return static_cast<unsigned>(p[0] << 8 | p[1]); }

// What the request asks, read from its data; `data` points past the function
// code and holds `size` bytes.
struct Fields {
    unsigned address = 0;
    unsigned quantity = 0;  // a single write counts as 1
    unsigned value = 0;     // single writes
    unsigned byte_count = 0;
};

bool is_write(int function) {
    return function == MODBUS_FC_WRITE_SINGLE_COIL || function == MODBUS_FC_WRITE_SINGLE_REGISTER ||
           function == MODBUS_FC_WRITE_MULTIPLE_COILS ||
           function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS;
}

bool is_served(int function) {
    return is_write(function) || function == MODBUS_FC_READ_COILS ||
           function == MODBUS_FC_READ_DISCRETE_INPUTS ||
           function == MODBUS_FC_READ_HOLDING_REGISTERS ||
           function == MODBUS_FC_READ_INPUT_REGISTERS;
}

// Bytes of data a served function's request carries, or 0 when `size` is
// too short to tell.
unsigned expected_size(int function, const uint8_t* data, unsigned size) {
    // Address, quantity and byte count take 5 bytes before the data, so writing 3 registers
    // declares 6 bytes, 11 in all. data[4] is read only once 5 bytes are there.
    if (function == MODBUS_FC_WRITE_MULTIPLE_COILS || function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS)
        return size >= 5 ? 5 + data[4] : 0;
    return 4;
}

// Exception code for the request, 0 when it may be carried out.
uint8_t check(int function, const Fields& f, unsigned channels) {
    // The quantity is checked before the address, so a bad quantity reports illegal data value
    // even when the address is wrong too.
    const auto quantity_ok = [&](unsigned max) { return f.quantity >= 1 && f.quantity <= max; };
    // The card's lines, or the one fail-safe bit alone.
    const auto lines_ok = [&] {
        // Address 10 with quantity 8 ends at 18 > 16 and fails; address 100 passes only alone.
        return f.address + f.quantity <= kLines || (f.address == kTripAddress && f.quantity == 1);
    };
    // A span crossing blocks fails: address 198 with quantity 4 covers 198..201, within neither
    // the range block nor the millivolt block.
    const auto holding_ok = [&] { return holding_block(f.address, f.quantity, channels).has_value(); };
    constexpr uint8_t value = MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE;
    constexpr uint8_t address = MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS;
    switch (function) {
        case MODBUS_FC_READ_COILS:
        case MODBUS_FC_READ_DISCRETE_INPUTS:
            return !quantity_ok(kMaxReadBits) ? value : !lines_ok() ? address : 0;
        case MODBUS_FC_READ_HOLDING_REGISTERS:
            return !quantity_ok(kMaxReadRegisters) ? value : !holding_ok() ? address : 0;
        case MODBUS_FC_READ_INPUT_REGISTERS:
            return !quantity_ok(kMaxReadRegisters)                     ? value
                   : f.address + f.quantity > kInputRegisters ? address
                                                                       : 0;
        case MODBUS_FC_WRITE_SINGLE_COIL:
            // Only 0xFF00 (on) and 0 (off) are valid single coil values.
            return f.value != 0xFF00 && f.value != 0 ? value : !lines_ok() ? address : 0;
        case MODBUS_FC_WRITE_SINGLE_REGISTER:
            return !holding_ok() ? address : 0;  // the node checks the value
        case MODBUS_FC_WRITE_MULTIPLE_COILS:
            // The byte count must be exactly what the quantity needs: 10 coils take (10+7)/8 = 2
            // bytes.
            return !quantity_ok(kMaxWriteBits) || f.byte_count != (f.quantity + 7) / 8 ? value
                   : !lines_ok()                                                       ? address
                                                                                       : 0;
        case MODBUS_FC_WRITE_MULTIPLE_REGISTERS:
            return !quantity_ok(kMaxWriteRegisters) || f.byte_count != 2 * f.quantity ? value
                   : !holding_ok()                                                   ? address
                                                                                     : 0;
    }
    return MODBUS_EXCEPTION_ILLEGAL_FUNCTION;
}

Fields read_fields(int function, const uint8_t* data) {
    Fields f;
    f.address = word_at(data);
    if (function == MODBUS_FC_WRITE_SINGLE_COIL || function == MODBUS_FC_WRITE_SINGLE_REGISTER) {
        f.quantity = 1;
        f.value = word_at(data + 2);
    } else {
        f.quantity = word_at(data + 2);
    }
    if (function == MODBUS_FC_WRITE_MULTIPLE_COILS || function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS)
        f.byte_count = data[4];
    return f;
}

// Carries out a checked write; returns 0 or the node's exception.
uint8_t carry_out(int function, const Fields& f, const uint8_t* data, Node& node) {
    switch (function) {
        case MODBUS_FC_WRITE_SINGLE_COIL:
            if (f.address == kTripAddress) return node.write_trip_coil(f.value != 0);
            return node.write_coils(f.address, 1, f.value ? 1 : 0);
        case MODBUS_FC_WRITE_MULTIPLE_COILS: {
            uint32_t bits = 0;
            // The first byte holds the lowest coils. lines_ok keeps the quantity at most 16, so at
            // most 2 bytes fill the word.
            for (unsigned i = 0; i < f.byte_count; ++i) bits |= uint32_t{data[5 + i]} << (8 * i);
            // The trip coil passes check only with quantity 1, so bit 0 alone is its value.
            if (f.address == kTripAddress) return node.write_trip_coil((bits & 1) != 0);
            return node.write_coils(f.address, f.quantity, bits);
        }
        case MODBUS_FC_WRITE_SINGLE_REGISTER: {
            const auto value = static_cast<uint16_t>(f.value);
            return node.write_registers(f.address, 1, &value);
        }
        case MODBUS_FC_WRITE_MULTIPLE_REGISTERS: {
            // check caps the quantity at kMaxWriteRegisters, so the values always fit.
            uint16_t values[kMaxWriteRegisters];
            for (unsigned i = 0; i < f.quantity; ++i)
                values[i] = static_cast<uint16_t>(word_at(data + 5 + 2 * i));
            return node.write_registers(f.address, f.quantity, values);
        }
    }
    return 0;
}

void log_request(const std::string& peer, int function, const Fields& f, uint8_t exception) {
    std::string line = peer + ": function " + std::to_string(function) + " address " +
                       std::to_string(f.address) + " quantity " + std::to_string(f.quantity);
    line += exception ? ": exception " + std::to_string(exception) : ": done";
    log_line(line);
}

}  // namespace

After answer(modbus_t* ctx, const uint8_t* frame, int length, Node& node,
             modbus_mapping_t* scratch, const RequestPolicy& policy, const std::string& peer) {
    const int header = modbus_get_header_length(ctx);  // up to and with the unit id
    // Needs at least the 7 header bytes read below, plus one byte past them for the function code.
    if (length <= header || header < 7) return After::Close;
    // The protocol id is 0 and the length counts the unit id and the PDU.
    if (word_at(frame + 2) != 0) return After::Close;
    // The length field counts everything past its own 6 header bytes: a 12-byte frame must say 6.
    const bool whole = word_at(frame + 4) == static_cast<unsigned>(length - 6);
    const int function = frame[header];
    const uint8_t* data = frame + header + 1;
    const auto size = static_cast<unsigned>(length - header - 1);
    if (!is_served(function) || (policy.read_only && is_write(function))) {
        if (policy.verbose) log_request(peer, function, {}, MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
        // The rest of a frame libmodbus does not know stays in the stream.
        if (modbus_reply_exception(ctx, frame, MODBUS_EXCEPTION_ILLEGAL_FUNCTION) < 0 || !whole)
            return After::Close;
        return After::KeepOpen;
    }
    // Sizes are checked before read_fields reads data[0..3] and, for multiple writes, data[4] and
    // the data after it.
    if (!whole || size < 4 || size != expected_size(function, data, size)) return After::Close;

    const Fields fields = read_fields(function, data);
    uint8_t exception = check(function, fields, node.channels());
    // Only writes that pass check reach the node, which can still refuse them with its own
    // exception.
    if (exception == 0 && is_write(function)) exception = carry_out(function, fields, data, node);
    if (policy.verbose) log_request(peer, function, fields, exception);
    if (exception) return modbus_reply_exception(ctx, frame, exception) < 0 ? After::Close : After::KeepOpen;
    // Every successful request, writes too, is answered from a fresh copy; the flag is set only
    // for the two input-side reads.
    node.copy_to(scratch, function == MODBUS_FC_READ_DISCRETE_INPUTS ||
                              function == MODBUS_FC_READ_INPUT_REGISTERS);
    return modbus_reply(ctx, frame, length, scratch) < 0 ? After::Close : After::KeepOpen;
}

}  // namespace modbus_node
