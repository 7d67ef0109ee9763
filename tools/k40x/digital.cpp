// k40x do, di and watch.
#include <chrono>
#include <thread>

#include "actions.h"
#include "card_calls.h"
#include "help.h"
#include "input_format.h"
#include "watch.h"

namespace k40x {
namespace {

// Prints input changes until w.count prints are done or the watch fails. open() uses either the
// driver's input events or the poller; watch->source() says which.
int run_watch(const Command& c, const InputSettings& w, std::ostream& out, std::ostream& err) {
    const card::NamedCard* labels = c.named ? &*c.named : nullptr;
    const auto interval = std::chrono::milliseconds(w.interval_ms);
    // Each poll reads the card's input word, then sleeps for the interval; the wait callback
    // ignores its int64_t argument.
    inputs::Poller poller{[&] { return read_inputs(c.family, c.base); },
                          [&](int64_t) { std::this_thread::sleep_for(interval); }};
    inputs::Failure failure;
    auto watch = inputs::InputWatch::open(c.base, 0xFFFF, poller, false, failure);
    if (!watch) {
        err << "k40x: watch: " << failure.message << "\n";
        return kExitFailure;
    }
    // This note goes to err so that out carries only the watched data.
    if (w.verbose) {
        if (watch->source() == inputs::Source::Kernel)
            err << "k40x: watch: the driver's input events from " << watch->chip()
                << " (the driver polls at its poll_hz; no reads of our own)\n";
        else
            err << "k40x: watch: polling the inputs every " << w.interval_ms << " ms\n";
    }
    // JSON output always carries each read's time, even without --timestamps.
    const bool stamped = w.timestamps || w.json;
    const WatchStyle style{w.format, w.json, {},
                           stamped ? std::function<std::string(int64_t)>([](int64_t ns) { return utc_timestamp(ns); })
                                   : nullptr};
    // On false, watch_changes has left the reason in failure.
    if (watch_changes(*watch, style, w.count, out, failure, labels)) return kExitOk;
    err << "k40x: watch: " << failure.message << "\n";
    return kExitFailure;
}

}  // namespace

int run_outputs(const Command& c, const PatternSettings& p, std::ostream&, std::ostream& err) {
    // Without port access, only the error line is printed and nothing is written.
    if (!has_port_access()) return no_port_access(c.action, err);
    write_outputs(c.family, c.base, p.pattern);
    return kExitOk;
}

int run_inputs(const Command& c, const InputSettings& i, std::ostream& out, std::ostream& err) {
    if (!has_port_access()) return no_port_access(c.action, err);
    // Port access is checked first, so watch needs it too.
    if (c.action == Action::Watch) return run_watch(c, i, out, err);
    const card::NamedCard* labels = c.named ? &*c.named : nullptr;
    // di reads the inputs once. The labels come from a named card and are null without one.
    if (i.json)
        out << inputs_json(read_inputs(c.family, c.base), labels);
    else
        out << format_inputs(read_inputs(c.family, c.base), i.format, 0xFFFF, labels);
    return kExitOk;
}

}  // namespace k40x
