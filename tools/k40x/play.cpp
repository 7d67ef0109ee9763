// k40x play: rows of volts from a file or standard input, N rows a second.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

#include "actions.h"
#include "card_calls.h"
#include "rows.h"
#include "timed_output.h"

namespace k40x {
namespace {

constexpr uint64_t kUnbounded = std::numeric_limits<uint64_t>::max();

// Reads a whole file and checks every row; prints the first fault and
// returns its exit status, or 0 with the rows in `rows`.
int load_rows(const Command& c, std::vector<Row>& rows, std::ostream& err) {
    const int fd = open(c.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err << "k40x: play: " << c.file << ": " << std::strerror(errno) << '\n';
        return kExitFailure;
    }
    LineReader reader(fd, nullptr);
    std::string line;
    LineReader::Result result;
    while ((result = reader.next(line)) == LineReader::Line) {
        ParsedLine parsed = parse_line(line, c.ranges);
        if (parsed.kind == ParsedLine::Bad) {
            err << "k40x: play: " << c.file << " line " << reader.line_number() << ": " << parsed.error
                << '\n';
            close(fd);
            return kExitUsage;
        }
        if (parsed.kind == ParsedLine::Values) rows.push_back(std::move(parsed.row));
    }
    const int error = errno;
    close(fd);
    if (result == LineReader::Failed) {
        err << "k40x: play: " << c.file << ": " << std::strerror(error) << '\n';
        return kExitFailure;
    }
    if (rows.empty()) {
        err << "k40x: play: " << c.file << ": no rows to play\n";
        return kExitUsage;
    }
    return kExitOk;
}

// The next row of standard input, read and checked before its deadline;
// false at the end, on Ctrl-C, or at a bad line (which it reports).
bool next_live_row(const Command& c, LineReader& input, Row& row, bool& bad, std::ostream& err) {
    std::string line;
    for (;;) {
        const LineReader::Result result = input.next(line);
        if (result == LineReader::Failed) {
            err << "k40x: play: standard input: " << std::strerror(errno) << '\n';
            bad = true;
        }
        if (result != LineReader::Line) return false;
        ParsedLine parsed = parse_line(line, c.ranges);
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

int run_play(const Command& c, std::ostream& out, std::ostream& err) {
    const bool live = c.file == "-";
    std::vector<Row> rows;
    if (!live)
        if (const int status = load_rows(c, rows, err); status != kExitOk) return status;
    if (!has_port_access()) return no_port_access(c.action, err);

    const Row* current = nullptr;
    Row live_row;
    bool bad = false;
    LineReader input(STDIN_FILENO, interrupt_flag());
    timing::Steps steps;
    if (live) {
        steps.prepare = [&](uint64_t) {
            current = &live_row;
            return next_live_row(c, input, live_row, bad, err);
        };
    } else {
        steps.prepare = [&](uint64_t n) {
            current = &rows[static_cast<size_t>(n % rows.size())];
            return true;
        };
    }
    steps.update = [&](uint64_t) {
        for (size_t column = 0; column < c.channels.size(); ++column)
            da_float(c.family, c.base, c.channels[column], c.ranges[column], (*current)[column]);
    };
    uint64_t updates = kUnbounded;
    if (!live && c.loops)
        updates = *c.loops > kUnbounded / rows.size() ? kUnbounded : rows.size() * *c.loops;
    // The row last written, up to four columns.
    return run_timed(c, updates, steps, &bad, out, err, [&](uint64_t) {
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
