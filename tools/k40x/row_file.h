// The FILE of k40x play: checked whole before the first update, then read
// again as it plays, so memory holds a read buffer, not the file. An input
// that cannot be read twice (a pipe, a FIFO) is held instead.
#ifndef TOOLS_K40X_ROW_FILE_H
#define TOOLS_K40X_ROW_FILE_H

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "rows.h"

namespace k40x {

class RowFile {
public:
    RowFile() = default;
    RowFile(const RowFile&) = delete;
    RowFile& operator=(const RowFile&) = delete;
    ~RowFile();

    // Opens `path` and checks every row against `configs` (one range per
    // column). Prints the first fault, "k40x: play: PATH line N: ...", and
    // returns its exit status (1 unreadable, 2 a bad row or no rows), or 0.
    int open(const std::string& path, const std::vector<uint16_t>& configs, std::ostream& err);

    uint64_t rows() const { return rows_; }

    // The next row, from the top again after the last. False, with the
    // fault printed, when the file no longer reads as it did when checked.
    bool next(Row& row, std::ostream& err);

    // What is kept in memory: the read buffer, or the rows of an input that
    // is held.
    size_t held_bytes() const;
    bool held() const { return held_; }

private:
    bool rewind(std::ostream& err);
    bool changed(const std::string& what, std::ostream& err);

    std::string path_;
    std::vector<uint16_t> configs_;
    int fd_ = -1;
    bool held_ = false;
    std::vector<Row> kept_;  // only when held
    std::optional<LineReader> reader_;
    uint64_t rows_ = 0;
    uint64_t position_ = 0;  // rows given in this pass
};

}  // namespace k40x

#endif
