// Answers one request frame, as modbus_receive delivered it, on behalf of
// the card: checks the frame and the whole request before any port access,
// carries it out on the node and sends the reply or the exception through
// libmodbus. The server's connections and the fuzz target both come here.
#ifndef MODBUS_REQUEST_H
#define MODBUS_REQUEST_H

#include <cstdint>
#include <string>

#include "node.h"

struct _modbus;
struct _modbus_mapping_t;

namespace modbus_node {

struct RequestPolicy {
    bool read_only = false;
    bool verbose = false;  // one log line per request
};

// Whether the connection can go on after a request. A frame whose header
// does not add up (protocol id, length) leaves the stream out of step: the
// connection is closed, and only that one.
enum class After { KeepOpen, Close };

// `scratch` is the connection's own mapping (modbus_mapping_new(kBitSpan,
// kBitSpan, kHoldingSpan, 1)): replies are built from a copy, so no connection sends
// while holding the node's lock. `peer` names the client in log lines.
After answer(_modbus* ctx, const uint8_t* frame, int length, Node& node,
             _modbus_mapping_t* scratch, const RequestPolicy& policy, const std::string& peer);

}  // namespace modbus_node

#endif
