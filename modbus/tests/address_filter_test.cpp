// Client networks: prefixes that end inside a byte, IPv4 clients on an
// IPv6 socket, and the two families kept apart.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <string>

#include "address_filter.h"

namespace modbus_node {
namespace {

sockaddr_storage address(const std::string& text) {
    sockaddr_storage storage{};
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET, text.c_str(), &in->sin_addr) == 1) {
        in->sin_family = AF_INET;
    } else {
        EXPECT_EQ(inet_pton(AF_INET6, text.c_str(), &in6->sin6_addr), 1) << text;
        in6->sin6_family = AF_INET6;
    }
    return storage;
}

struct Case {
    const char* network;
    const char* client;
    bool allowed;
};

TEST(AddressFilter, LetsInExactlyTheNetworksClients) {
    // The /12 rows end inside the second byte: 16 is 0001 0000 and the prefix keeps its top four
    // bits, so 172.16 to 172.31 pass while 172.32 (0010 0000) and 172.15 (0000 1111) fail. In the
    // same way /33 splits the third group: 0x7fff starts with bit 0 and 0x8000 with bit 1.
    const Case cases[] = {
        {"192.168.1.0/24", "192.168.1.77", true},
        {"192.168.1.0/24", "192.168.2.1", false},
        {"10.0.0.7", "10.0.0.7", true},
        {"10.0.0.7", "10.0.0.6", false},
        {"172.16.0.0/12", "172.31.255.255", true},
        {"172.16.0.0/12", "172.32.0.0", false},
        {"172.16.0.0/12", "172.15.255.255", false},
        {"0.0.0.0/0", "203.0.113.9", true},
        {"0.0.0.0/0", "::1", false},
        {"127.0.0.1/32", "::ffff:127.0.0.1", true},
        {"127.0.0.1/32", "::ffff:127.0.0.2", false},
        {"fd00::/8", "fd12:3456::1", true},
        {"fd00::/8", "fe80::1", false},
        {"2001:db8::/33", "2001:db8:7fff::1", true},
        {"2001:db8::/33", "2001:db8:8000::1", false},
        {"::1", "::1", true},
        {"::1", "::2", false},
        {"::/0", "192.0.2.1", false},
    };
    for (const Case& c : cases) {
        // A fresh filter for each case, so only that row's network is tested.
        AddressFilter filter;
        filter.add(parse_network(c.network).value());
        const sockaddr_storage client = address(c.client);
        EXPECT_EQ(filter.allows(reinterpret_cast<const sockaddr*>(&client)), c.allowed)
            << c.network << " / " << c.client;
    }
}

TEST(AddressFilter, LoopbackOnlyByDefault) {
    const AddressFilter filter = AddressFilter::loopback_only();
    for (const auto& [client, allowed] : {std::pair{"127.0.0.1", true}, {"127.255.0.9", true},
                                          {"::1", true}, {"::ffff:127.0.0.2", true},
                                          {"10.0.0.1", false}, {"::2", false}}) {
        const sockaddr_storage a = address(client);
        EXPECT_EQ(filter.allows(reinterpret_cast<const sockaddr*>(&a)), allowed) << client;
    }
}

TEST(AddressFilter, RejectsMalformedNetworks) {
    // Prefixes past the family's width, empty, signed or suffixed lengths, a name, a three-part
    // IPv4 address and two slashes must all be refused.
    for (const char* text : {"", "10.0.0.0/33", "::/129", "10.0.0.0/", "10.0.0.0/-1",
                             "10.0.0.0/8x", "host/8", "10.0.0/8", "10.0.0.0/8/8"})
        EXPECT_FALSE(parse_network(text)) << text;
}

}  // namespace
}  // namespace modbus_node
