// Which client addresses may connect: a list of IPv4 and IPv6 networks in
// CIDR notation. An IPv4 client reached over an IPv6 socket (::ffff:a.b.c.d)
// is matched as the IPv4 address it is.
#ifndef MODBUS_ADDRESS_FILTER_H
#define MODBUS_ADDRESS_FILTER_H

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <sys/socket.h>
#include <vector>

namespace modbus_node {

struct Network {
    std::array<uint8_t, 16> prefix{};  // IPv4 in the first 4 bytes
    bool ipv6 = false;
    unsigned bits = 0;
};

// "192.168.1.0/24", "10.0.0.7" (one host), "fd00::/8", "::1".
std::optional<Network> parse_network(std::string_view text);

class AddressFilter {
public:
    void add(const Network& network) { networks_.push_back(network); }
    bool empty() const { return networks_.empty(); }
    // True when the address lies in one of the networks.
    bool allows(const sockaddr* address) const;

    // 127.0.0.0/8 and ::1.
    static AddressFilter loopback_only();

private:
    std::vector<Network> networks_;
};

}  // namespace modbus_node

#endif
