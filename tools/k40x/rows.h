// The rows k40x play puts out: one line of comma-separated volts, one
// column per channel, checked against the range before anything is
// written.
#ifndef TOOLS_K40X_ROWS_H
#define TOOLS_K40X_ROWS_H

#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace k40x {

using Row = std::vector<float>;  // volts, in the order of the channel list

struct ParsedLine {
    enum Kind { Values, Skip, Bad } kind = Skip;  // Skip: blank or a # comment
    Row row;
    std::string error;  // for Bad: what is wrong, without the line number
};

// One column per config code in `configs` (each column's range). Blanks
// around a value and a trailing CR are allowed.
ParsedLine parse_line(std::string_view line, const std::vector<uint16_t>& configs);

// Lines of a file descriptor, read as they come. A signal that interrupts
// the wait ends the reading when *stop is set.
class LineReader {
public:
    LineReader(int fd, const volatile std::sig_atomic_t* stop) : fd_(fd), stop_(stop) {}
    enum Result { Line, End, Stopped, Failed };
    Result next(std::string& line);
    uint64_t line_number() const { return line_number_; }  // of the last line given
    size_t buffered() const { return buffer_.capacity(); }  // bytes kept between reads

private:
    int fd_;
    const volatile std::sig_atomic_t* stop_;
    std::string buffer_;
    size_t scanned_ = 0;
    bool at_end_ = false;
    uint64_t line_number_ = 0;
};

}  // namespace k40x

#endif
