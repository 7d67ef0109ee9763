// k40x do, di and watch.
#include <chrono>
#include <thread>

#include "actions.h"
#include "card_calls.h"
#include "help.h"
#include "input_format.h"
#include "watch.h"

namespace k40x {

int run_digital(const Command& c, std::ostream& out, std::ostream& err) {
    if (!has_port_access()) return no_port_access(c.action, err);
    const card::NamedCard* labels = c.named ? &*c.named : nullptr;
    switch (c.action) {
        case Action::Do:
            write_outputs(c.family, c.base, c.pattern);
            return kExitOk;
        case Action::Di:
            if (c.json)
                out << inputs_json(read_inputs(c.family, c.base), labels);
            else
                out << format_inputs(read_inputs(c.family, c.base), c.format, 0xFFFF, labels);
            return kExitOk;
        default: {
            const auto interval = std::chrono::milliseconds(c.interval_ms);
            const WatchStyle style{c.format, c.json,
                                   c.timestamps || c.json ? std::function<std::string()>(utc_timestamp) : nullptr};
            watch_inputs([&] { return read_inputs(c.family, c.base); },
                         [&] { std::this_thread::sleep_for(interval); }, style, c.count, out, labels);
            return kExitOk;
        }
    }
}

}  // namespace k40x
