/*
 * Runs the TCP side of the server. listen opens a non-blocking socket and logs the address
 * actually bound. run polls that socket together with a stop descriptor. accept_one applies the
 * address filter and the client limit, then gives each connection a detached thread running serve,
 * which converses until the connection ends and then removes it. connections_, guarded by mutex_,
 * is shared by the accept loop and these threads; close_all_and_wait shuts every socket down and
 * waits on all_closed_ until the set is empty.
 */
#include "server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "log.h"
#include "register_map.h"
#include "request.h"

namespace modbus_node {
namespace {

// IPv4 prints as host:port; any other family is read as IPv6 and bracketed, as in [::1]:1502.
std::string address_text(const sockaddr_storage& address) {
    char host[INET6_ADDRSTRLEN] = "?";
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &in.sin_addr, host, sizeof host);
        return std::string(host) + ":" + std::to_string(ntohs(in.sin_port));
    }
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &in6.sin6_addr, host, sizeof host);
    std::string text = "[";
    text.append(host).append("]:").append(std::to_string(ntohs(in6.sin6_port)));
    return text;
}

// 1.5 seconds gives 1 s and 500000 µs.
timeval to_timeval(double seconds) {
    const auto whole = static_cast<long>(seconds);
    return {whole, static_cast<long>((seconds - static_cast<double>(whole)) * 1e6)};
}

struct ContextDeleter {
    void operator()(modbus_t* ctx) const { modbus_free(ctx); }
};
struct MappingDeleter {
    void operator()(modbus_mapping_t* mapping) const { modbus_mapping_free(mapping); }
};

}  // namespace

Server::~Server() {
    // listen_fd_ stays -1 until listen creates the socket; a socket left open by a failed listen
    // is closed here too.
    if (listen_fd_ >= 0) ::close(listen_fd_);
}

bool Server::listen() {
    sockaddr_storage address{};
    socklen_t length = 0;
    // A colon marks an IPv6 literal; anything else is parsed as IPv4.
    if (options_.listen_host.find(':') == std::string::npos) {
        auto& in = reinterpret_cast<sockaddr_in&>(address);
        in.sin_family = AF_INET;
        in.sin_port = htons(options_.listen_port);
        inet_pton(AF_INET, options_.listen_host.c_str(), &in.sin_addr);
        length = sizeof in;
    } else {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(address);
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(options_.listen_port);
        inet_pton(AF_INET6, options_.listen_host.c_str(), &in6.sin6_addr);
        length = sizeof in6;
    }
    // Non-blocking: a connection reset between poll and accept must not
    // leave the accept loop waiting for the next one.
    listen_fd_ = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    if (listen_fd_ < 0 ||
        setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listen_fd_, 64) != 0 ||
        getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        log_line("cannot listen on " + options_.listen_host + ":" +
                 std::to_string(options_.listen_port) + ": " + std::strerror(errno));
        return false;
    }
    // 0xFFFF plus its terminator is 7 characters, so any 16-bit base fits.
    char base[8];
    std::snprintf(base, sizeof base, "0x%X", options_.base);
    log_line(std::string(card::info(options_.family).name) + " at " + base + ": listening on " +
             address_text(address) + (options_.read_only ? ", read-only" : ""));
    // Warns when the socket is bound to a non-loopback address while the default filter still
    // admits loopback clients only.
    if (!options_.allow_given &&
        !AddressFilter::loopback_only().allows(reinterpret_cast<const sockaddr*>(&address)))
        log_line("only loopback clients are let in: name the others with --allow");
    return true;
}

void Server::run(int stop_fd, int tick_ms, const std::function<void()>& tick) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    while (true) {
        if (tick) tick();
        // A signal (EINTR) only restarts the loop; any other poll failure ends it as a stop would.
        if (poll(fds, 2, tick_ms) < 0 && errno != EINTR) break;
        // Any event on stop_fd stops the loop, an error or hangup included.
        if (fds[1].revents) break;
        if (fds[0].revents & POLLIN) accept_one();
    }
    close_all_and_wait();
}

void Server::accept_one() {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // The accepted socket blocks: its thread waits in libmodbus.
    const int fd = accept4(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    if (fd < 0) {
        // Out of descriptors under a flood: let the connections that hold
        // them close instead of spinning.
        if (errno == EMFILE || errno == ENFILE) poll(nullptr, 0, 100);
        return;
    }
    std::string peer = address_text(address);
    if (!options_.allow.allows(reinterpret_cast<const sockaddr*>(&address))) {
        ::close(fd);
        log_line("refused " + peer + ": address not allowed");
        return;
    }
    // The lock is held across thread creation and the insert, so the new thread's erase in serve
    // cannot run before its fd is in the set.
    std::lock_guard lock(mutex_);
    if (connections_.size() >= options_.max_clients) {
        ::close(fd);
        log_line("refused " + peer + ": " + std::to_string(options_.max_clients) +
                 " clients connected already");
        return;
    }
    try {
        std::thread(&Server::serve, this, fd, peer).detach();
    } catch (const std::system_error&) {
        ::close(fd);
        log_line("refused " + peer + ": no thread for it");
        return;
    }
    // Counted only once its thread exists, so a failed start uses up no slot.
    connections_.insert(fd);
    log_line("opened " + peer + " (" + std::to_string(connections_.size()) + " of " +
             std::to_string(options_.max_clients) + ")");
}

void Server::serve(int fd, std::string peer) {
    const std::string reason = converse(fd, peer);
    std::lock_guard lock(mutex_);
    ::close(fd);
    connections_.erase(fd);
    log_line("closed " + peer + ": " + (stopping_ ? "the server stops" : reason));
    all_closed_.notify_all();
}

std::string Server::converse(int fd, const std::string& peer) {
    const int on = 1;
    // Replies go out at once instead of waiting to be joined with later data.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (options_.idle_seconds > 0) {
        // A client that stops reading its replies cannot hold a send forever.
        const timeval send_limit = to_timeval(options_.idle_seconds);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_limit, sizeof send_limit);
    }
    // The context only frames on an accepted socket: it never connects.
    std::unique_ptr<modbus_t, ContextDeleter> ctx(modbus_new_tcp("127.0.0.1", MODBUS_TCP_DEFAULT_PORT));
    std::unique_ptr<modbus_mapping_t, MappingDeleter> scratch(
        modbus_mapping_new(kBitSpan, kBitSpan, kHoldingSpan, kInputRegisters));
    if (!ctx || !scratch) return "out of memory";
    modbus_set_socket(ctx.get(), fd);
    // The same idle limit bounds the wait for each request; running out surfaces as ETIMEDOUT
    // below.
    const timeval idle = to_timeval(options_.idle_seconds);
    modbus_set_indication_timeout(ctx.get(), static_cast<uint32_t>(idle.tv_sec),
                                  static_cast<uint32_t>(idle.tv_usec));
    const RequestPolicy policy{options_.read_only, options_.verbose};
    uint8_t frame[MODBUS_TCP_MAX_ADU_LENGTH];
    while (true) {
        const int length = modbus_receive(ctx.get(), frame);
        if (length < 0)
            return errno == ECONNRESET  ? "by the client"
                   : errno == ETIMEDOUT ? "idle, or a frame left unfinished"
                                        : modbus_strerror(errno);
        if (length == 0) continue;  // a frame for another unit on a serial line; not here
        if (answer(ctx.get(), frame, length, node_, scratch.get(), policy, peer) == After::Close)
            return "bad frame";
    }
}

void Server::close_all_and_wait() {
    std::unique_lock lock(mutex_);
    // Set before the shutdowns, so each closing thread logs that the server stops instead of its
    // own reason.
    stopping_ = true;
    // Each thread then sees its connection end and closes it itself.
    for (const int fd : connections_) shutdown(fd, SHUT_RDWR);
    // Returns only after each serve has erased its fd and released the lock, so none of them
    // touches this Server afterwards.
    all_closed_.wait(lock, [this] { return connections_.empty(); });
}

}  // namespace modbus_node
