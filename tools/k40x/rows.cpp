#include "rows.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "args.h"
#include "numbers.h"
#include "range.h"

namespace k40x {
namespace {

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

constexpr int kStopLookMs = 50;

}  // namespace

ParsedLine parse_line(std::string_view line, const std::vector<uint16_t>& configs) {
    const size_t columns = configs.size();
    ParsedLine parsed;
    if (trimmed(line).empty() || trimmed(line)[0] == '#') return parsed;
    parsed.kind = ParsedLine::Bad;
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
        const size_t comma = std::min(line.find(',', start), line.size());
        fields.push_back(trimmed(line.substr(start, comma - start)));
        if (comma == line.size()) break;
        start = comma + 1;
    }
    if (fields.size() != columns) {
        parsed.error = "expected " + std::to_string(columns) + (columns == 1 ? " value" : " values") +
                       ", one per channel, got " + std::to_string(fields.size());
        return parsed;
    }
    Row row;
    for (size_t column = 0; column < fields.size(); ++column) {
        const card::Range& range = card::range(configs[column]);
        const std::string where = " in column " + std::to_string(column + 1);
        const std::string text = quoted(fields[column]);
        const auto volts = parse_volts(fields[column]);
        if (!volts) {
            parsed.error = "bad value " + text + where + ": expected volts such as 2.5, -10 or 1e-3";
            return parsed;
        }
        if (!(*volts >= range.low && *volts <= range.high)) {
            parsed.error = "value " + text + where + " is outside the range " + range.name + " V";
            return parsed;
        }
        row.push_back(*volts);
    }
    parsed.kind = ParsedLine::Values;
    parsed.row = std::move(row);
    return parsed;
}

LineReader::Result LineReader::next(std::string& line) {
    for (;;) {
        const size_t newline = buffer_.find('\n', scanned_);
        if (newline != std::string::npos || (at_end_ && !buffer_.empty())) {
            const size_t end = newline == std::string::npos ? buffer_.size() : newline;
            line.assign(buffer_, 0, end);
            buffer_.erase(0, end + (newline == std::string::npos ? 0 : 1));
            scanned_ = 0;
            ++line_number_;
            return Line;
        }
        if (at_end_) return End;
        scanned_ = buffer_.size();
        if (stop_ && *stop_) return Stopped;
        // A signal landing between that look and read() would not end the
        // read: wait in bounded polls, looking again after each.
        if (stop_) {
            pollfd ready = {fd_, POLLIN, 0};
            const int polled = poll(&ready, 1, kStopLookMs);
            if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
        }
        char chunk[4096];
        const ssize_t n = read(fd_, chunk, sizeof chunk);
        if (n > 0) {
            buffer_.append(chunk, static_cast<size_t>(n));
        } else if (n == 0) {
            at_end_ = true;
        } else if (errno != EINTR) {
            return Failed;
        }
    }
}

}  // namespace k40x
