// k40x play: rows of volts from a file or standard input, N rows a second.
#include <cerrno>
#include <cstring>
#include <limits>
#include <unistd.h>

#include "actions.h"
#include "card_calls.h"
#include "range.h"
#include "row_file.h"
#include "rows.h"
#include "timed_output.h"

namespace k40x {
namespace {

constexpr uint64_t kUnbounded = std::numeric_limits<uint64_t>::max();

// The next row of standard input, read and checked before its deadline;
// false at the end, on Ctrl-C, or at a bad line (which it reports).
bool next_live_row(const PlaySettings& p, LineReader& input, Row& row, bool& bad, std::ostream& err) {
    std::string line;
    for (;;) {
        const LineReader::Result result = input.next(line);
        if (result == LineReader::Failed) {
            err << "k40x: play: standard input: " << std::strerror(errno) << '\n';
            bad = true;
        }
        if (result != LineReader::Line) return false;
        ParsedLine parsed = parse_line(line, p.ranges);
        if (parsed.kind == ParsedLine::Values) {
            row = std::move(parsed.row);
            return true;
        }
        if (parsed.kind == ParsedLine::Bad) {
            err << "k40x: play: standard input line " << input.line_number() << ": " << parsed.error
                << '\n';
            bad = true;
            return false;
        }
    }
}

}  // namespace

int run_play(const Command& c, const PlaySettings& p, std::ostream& out, std::ostream& err) {
    const bool live = p.file == "-";
    RowFile file;
    if (!live)
        if (const int status = file.open(p.file, p.ranges, err); status != kExitOk) return status;
    if (!has_port_access()) return no_port_access(c.action, err);

    const Row* current = nullptr;
    Row row;
    bool bad = false;
    LineReader input(STDIN_FILENO, interrupt_flag());
    timing::Steps steps;
    if (live) {
        steps.prepare = [&](uint64_t) {
            current = &row;
            return next_live_row(p, input, row, bad, err);
        };
    } else {
        steps.prepare = [&](uint64_t) {
            current = &row;
            if (file.next(row, err)) return true;
            bad = true;
            return false;
        };
    }
    steps.update = [&](uint64_t) {
        for (size_t column = 0; column < p.channels.size(); ++column)
            da_float(c.family, c.base, p.channels[column], p.ranges[column], (*current)[column]);
    };
    uint64_t updates = kUnbounded;
    if (!live && p.loops)
        updates = *p.loops > kUnbounded / file.rows() ? kUnbounded : file.rows() * *p.loops;
    const KernelScans scans{p.channels,
                            [&](uint64_t n, uint16_t* codes) {
                                if (!steps.prepare(n)) return false;
                                for (size_t column = 0; column < p.channels.size(); ++column)
                                    codes[column] = card::volts_to_code(p.ranges[column], (*current)[column]);
                                return true;
                            },
                            live};
    // The row last written (kernel-timed: the row last queued), up to four columns.
    return run_timed(c, p, updates, steps, scans, &bad, out, err, [&](uint64_t) {
        std::string text;
        char value[32];
        for (size_t column = 0; current && column < current->size() && column < 4; ++column) {
            std::snprintf(value, sizeof value, "%s%.3f", column ? ", " : "", double{(*current)[column]});
            text += value;
        }
        if (current && current->size() > 4) text += ", ...";
        return text;
    });
}

}  // namespace k40x
