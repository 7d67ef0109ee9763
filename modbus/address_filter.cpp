/*
 * Parses CIDR text into a Network (prefix bytes, family flag, prefix length) and checks a socket's
 * address against a list of such networks. allows takes the raw address bytes out of the sockaddr
 * and treats an IPv4-mapped IPv6 address as its last four bytes, so it matches IPv4 networks. It
 * then compares each network's whole prefix bytes and the masked high bits of one partial byte.
 * loopback_only builds the default list from two parsed literals.
 */
#include "address_filter.h"

#include <arpa/inet.h>
#include <charconv>
#include <cstring>
#include <netinet/in.h>
#include <string>

namespace modbus_node {
namespace {

// Compares bits/8 whole bytes, then the top bits%8 bits of the next byte: for /20 that is two
// bytes and the high nibble of the third. A full-length prefix (32 or 128) has no remainder, so no
// byte past the address is read. A /0 compares nothing and matches every address of its family.
bool prefix_matches(const uint8_t* address, const Network& network) {
    const unsigned whole = network.bits / 8;
    if (std::memcmp(address, network.prefix.data(), whole) != 0) return false;
    const unsigned rest = network.bits % 8;
    if (rest == 0) return true;
    // The shift is done in int and then cut to a byte: rest 4 gives 0xFF0, kept as 0xF0.
    const auto mask = static_cast<uint8_t>(0xFF << (8 - rest));
    return (address[whole] & mask) == (network.prefix[whole] & mask);
}

}  // namespace

std::optional<Network> parse_network(std::string_view text) {
    const size_t slash = text.find('/');
    const std::string host(text.substr(0, slash));
    Network network;
    if (inet_pton(AF_INET, host.c_str(), network.prefix.data()) == 1) {
        network.bits = 32;
    } else if (inet_pton(AF_INET6, host.c_str(), network.prefix.data()) == 1) {
        network.ipv6 = true;
        network.bits = 128;
    } else {
        return std::nullopt;
    }
    if (slash != std::string_view::npos) {
        const std::string_view digits = text.substr(slash + 1);
        unsigned bits = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
            bits > network.bits)
            return std::nullopt;
        network.bits = bits;
    }
    return network;
}

// Any family other than IPv4 and IPv6 is refused, and an empty list refuses every address.
bool AddressFilter::allows(const sockaddr* address) const {
    const uint8_t* bytes = nullptr;
    bool ipv6 = false;
    if (address->sa_family == AF_INET) {
        bytes = reinterpret_cast<const uint8_t*>(
            &reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    } else if (address->sa_family == AF_INET6) {
        const auto* in6 = &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        bytes = in6->s6_addr;
        // In an IPv4-mapped address the IPv4 address sits in bytes 12..15, so the pointer moves
        // there and it is compared with the IPv4 networks.
        ipv6 = !IN6_IS_ADDR_V4MAPPED(in6);
        if (!ipv6) bytes += 12;
    } else {
        return false;
    }
    for (const Network& network : networks_)
        if (network.ipv6 == ipv6 && prefix_matches(bytes, network)) return true;
    return false;
}

// The dereferences rely on both literals parsing, which they do as IPv4 /8 and a single IPv6 host.
AddressFilter AddressFilter::loopback_only() {
    AddressFilter filter;
    filter.add(*parse_network("127.0.0.0/8"));
    filter.add(*parse_network("::1"));
    return filter;
}

}  // namespace modbus_node
