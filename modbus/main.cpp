// k40x-modbus: one K406 or K408 card as a Modbus TCP remote I/O node.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <string_view>
#include <sys/signalfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "k40x/k40x.h"
#include "cards_paths.h"
#include "k406.h"
#include "log.h"
#include "node.h"
#include "options.h"
#include "server.h"
#include "service_manager.h"

int main(int argc, char** argv) {
    using namespace modbus_node;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto parsed = parse_options(args, card::load_cards);
    if (card::report_usage_error(std::get_if<UsageError>(&parsed), "k40x-modbus", std::cerr)) return 2;
    const Options& options = std::get<Options>(parsed);
    if (options.help) {
        std::cout << usage_text();
        return 0;
    }
    if (options.version) {
        std::cout << "k40x-modbus " K40X_VERSION "\n";
        return 0;
    }
    for (const std::string& warning : options.warnings) log_line("warning: " + warning);
    // Touches no port: only tells whether the ports can be reached.
    if (K406_DriverInit() != ErrNone) {
        if (!options.allow_no_access) {
            log_line("this process has no port access (run \"k40x doctor\" to see why); "
                     "--allow-no-access starts anyway");
            return 1;
        }
        log_line("no port access: writes go nowhere, inputs read 0xFFFF");
    }

    // SIGINT and SIGTERM end the server through a descriptor it polls; a
    // client gone while a reply is sent must not end it.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);  // before any thread starts
    const int stop_fd = signalfd(-1, &stop_signals, SFD_CLOEXEC);

    // The coils start as the card's outputs where libk40x knows them (the
    // simulated card, or the driver's kept word); secure_getenv, as the port
    // layer: elevated programs use real ports.
    std::optional<uint16_t> known_outputs;
    const int family = options.family == card::Family::K406 ? K40X_K406 : K40X_K408;
    if (uint16_t word; k40x_kept_outputs(secure_getenv("PORTIO_SIM"), family, options.base, &word))
        known_outputs = word;
    Node node(options.family, options.base, options.start_ranges, options.watchdog, known_outputs);
    KernelArming arming(options.card_name.value_or("the card"), options.base, options.armed_state);
    node.set_fail_safe(&arming, options.latch);
    Server server(options, node);
    if (stop_fd < 0 || !server.listen()) return 1;
    arming.arm();
    std::thread watchdog(&Node::run_watchdog, &node);
    notify_ready();
    server.run(stop_fd, alive_interval_ms(), [&node] {
        node.check_alive();
        notify_alive();
    });
    notify_stopping();
    node.stop();
    watchdog.join();
    log_line("stopped");
    return 0;
}
