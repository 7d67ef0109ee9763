// The Modbus server's request handling fed raw bytes: the input after its
// first byte is the byte stream a client sent on one connection, received
// and framed by libmodbus and answered by the server's own code, exactly as
// a connection thread does. The first byte picks the card family (bit 0) and
// read-only mode (bit 1). The card is a simulated one; after every input the
// registers must still hold only values the card can take.
#include <fcntl.h>
#include <modbus/modbus.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "node.h"
#include "register_map.h"
#include "request.h"

namespace {

using modbus_node::Node;

void drain(int fd) {
    uint8_t buffer[4096];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
}

void check_registers(Node& node, modbus_mapping_t* mapping) {
    node.copy_to(mapping, false);
    for (unsigned ch = 0; ch < node.channels(); ++ch)
        if (mapping->tab_registers[modbus_node::kCodeBlock + ch] > modbus_node::kMaxCode ||
            mapping->tab_registers[modbus_node::kRangeBlock + ch] > modbus_node::kMaxConfig)
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char name[] = "/tmp/k40x-fuzz-modbus-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    close(fd);
    unlink(name);  // the library creates it as a simulated port space
    setenv("PORTIO_SIM", name, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Node k406(card::Family::K406, 0x2C0, {}, std::nullopt);
    static Node k408(card::Family::K408, 0x300, {2, 2, 2, 2, 2, 2, 2, 2}, std::nullopt);
    static modbus_t* ctx = modbus_new_tcp("127.0.0.1", MODBUS_TCP_DEFAULT_PORT);
    static modbus_mapping_t* scratch = modbus_mapping_new(
        modbus_node::kBitSpan, modbus_node::kBitSpan, modbus_node::kHoldingSpan,
        modbus_node::kInputRegisters);
    if (size == 0 || !ctx || !scratch) return 0;
    Node& node = data[0] & 1 ? k408 : k406;
    const modbus_node::RequestPolicy policy{(data[0] & 2) != 0, false};

    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) std::abort();
    const int client = ends[0], server = ends[1];
    // The whole stream, then its end: the server never waits for more.
    fcntl(client, F_SETFL, O_NONBLOCK);
    size_t sent = 1;
    while (sent < size) {
        const ssize_t n = write(client, data + sent, size - sent);
        if (n <= 0) std::abort();  // inputs stay far below the socket's buffer
        sent += static_cast<size_t>(n);
    }
    shutdown(client, SHUT_WR);

    modbus_set_socket(ctx, server);
    uint8_t frame[MODBUS_TCP_MAX_ADU_LENGTH];
    for (;;) {
        const int length = modbus_receive(ctx, frame);
        if (length < 0) break;
        if (length == 0) continue;
        const auto after = modbus_node::answer(ctx, frame, length, node, scratch, policy, "fuzz");
        drain(client);  // replies never fill the socket's buffer
        if (after == modbus_node::After::Close) break;
    }
    close(server);
    close(client);
    check_registers(node, scratch);
    return 0;
}
