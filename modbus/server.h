// The listening socket and the connections: who is let in, how many at
// once, and one thread per connection so that a slow or stuck client holds
// up no one but itself.
#ifndef MODBUS_SERVER_H
#define MODBUS_SERVER_H

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "node.h"
#include "options.h"

namespace modbus_node {

class Server {
public:
    Server(const Options& options, Node& node) : options_(options), node_(node) {}
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the listening socket and logs where; false (logged) on failure.
    bool listen();

    // Accepts connections until `stop_fd` becomes readable, then closes every
    // connection and returns once their threads are done. `tick` (may be
    // empty) runs on every turn of the loop, at least every tick_ms (-1:
    // only when something happens).
    void run(int stop_fd, int tick_ms = -1, const std::function<void()>& tick = {});

private:
    void accept_one();
    void serve(int fd, std::string peer);  // one connection's thread
    // Answers requests until the connection ends; returns why it ended.
    std::string converse(int fd, const std::string& peer);
    void close_all_and_wait();

    const Options& options_;
    Node& node_;
    int listen_fd_ = -1;

    std::mutex mutex_;
    std::condition_variable all_closed_;
    std::set<int> connections_;
    bool stopping_ = false;
};

}  // namespace modbus_node

#endif
