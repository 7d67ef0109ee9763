// Throughput and latency of k40x-modbus on a simulated card, measured with
// libmodbus clients over loopback: 1, 8 and 32 clients at once, each
// alternating a write of one millivolt register with a read of the eight
// code registers. Usage: modbus_bench PATH_TO_k40x-modbus [REQUESTS]
// (REQUESTS per client count, default 40000). Prints a Markdown table.
#include <modbus/modbus.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Server {
    pid_t pid = -1;
    int port = 0;
};

// Starts the server on a free port and a fresh simulated card; the port
// comes from its first log line.
Server start_server(const char* program, const std::string& card_file) {
    int err[2];
    if (pipe(err) != 0) std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<std::string> env_text{"PORTIO_SIM=" + card_file};
    std::vector<char*> env{env_text[0].data(), nullptr};
    const char* args[] = {program, "K408", "2C0", "--listen", "127.0.0.1:0",
                          "--max-clients", "64", nullptr};
    Server server;
    if (posix_spawn(&server.pid, program, &actions, nullptr, const_cast<char**>(args), env.data()) != 0) {
        std::perror(program);
        std::exit(1);
    }
    close(err[1]);
    std::string line;
    char c;
    while (read(err[0], &c, 1) == 1 && c != '\n') line += c;
    close(err[0]);  // later log lines go nowhere; the server ignores SIGPIPE
    const size_t colon = line.rfind(':');
    if (line.find("listening on") == std::string::npos || colon == std::string::npos) {
        std::fprintf(stderr, "server did not start: %s\n", line.c_str());
        std::exit(1);
    }
    server.port = std::atoi(line.c_str() + colon + 1);
    return server;
}

// One client's latencies, in microseconds.
std::vector<double> run_client(int port, int index, int requests) {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    if (!ctx || modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "client %d: %s\n", index, modbus_strerror(errno));
        std::exit(1);
    }
    std::vector<double> latencies;
    latencies.reserve(static_cast<size_t>(requests));
    uint16_t codes[8];
    for (int n = 0; n < requests; ++n) {
        const auto start = Clock::now();
        const int done = n % 2 == 0
                             ? modbus_write_register(ctx, 200 + index % 8, static_cast<uint16_t>((n * 7) % 5001))
                             : modbus_read_registers(ctx, 0, 8, codes);
        if (done < 0) {
            std::fprintf(stderr, "client %d: %s\n", index, modbus_strerror(errno));
            std::exit(1);
        }
        latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return latencies;
}

void measure(int port, int clients, int total) {
    const int each = total / clients;
    std::vector<std::vector<double>> results(static_cast<size_t>(clients));
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] { results[static_cast<size_t>(i)] = run_client(port, i, each); });
    for (auto& thread : threads) thread.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const auto& r : results) all.insert(all.end(), r.begin(), r.end());
    std::sort(all.begin(), all.end());
    const auto at = [&](double q) { return all[static_cast<size_t>(q * static_cast<double>(all.size() - 1))]; };
    std::printf("| %d | %zu | %.0f | %.0f | %.0f |\n", clients, all.size(),
                static_cast<double>(all.size()) / seconds, at(0.50), at(0.99));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: modbus_bench PATH_TO_k40x-modbus [REQUESTS]\n");
        return 2;
    }
    const int total = argc > 2 ? std::max(32, std::atoi(argv[2])) : 40000;
    char card[] = "/tmp/k40x-modbus-bench-XXXXXX";
    const int fd = mkstemp(card);
    if (fd < 0) return 1;
    close(fd);
    unlink(card);  // the library creates it
    const Server server = start_server(argv[1], card);
    std::printf("| clients | requests | requests/s | p50 (µs) | p99 (µs) |\n|---|---|---|---|---|\n");
    for (const int clients : {1, 8, 32}) measure(server.port, clients, total);
    kill(server.pid, SIGTERM);
    waitpid(server.pid, nullptr, 0);
    unlink(card);
    return 0;
}
