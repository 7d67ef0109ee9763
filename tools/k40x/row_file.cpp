#include "row_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "help.h"

namespace k40x {
namespace {

// A second pass needs the same bytes again: only a regular file promises that.
bool readable_twice(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && lseek(fd, 0, SEEK_CUR) != -1;
}

}  // namespace

RowFile::~RowFile() {
    if (fd_ >= 0) close(fd_);
}

int RowFile::open(const std::string& path, const std::vector<uint16_t>& configs, std::ostream& err) {
    path_ = path;
    configs_ = configs;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        err << "k40x: play: " << path << ": " << std::strerror(errno) << '\n';
        return kExitFailure;
    }
    held_ = !readable_twice(fd_);
    LineReader reader(fd_, nullptr);
    std::string line;
    LineReader::Result result;
    while ((result = reader.next(line)) == LineReader::Line) {
        ParsedLine parsed = parse_line(line, configs);
        if (parsed.kind == ParsedLine::Bad) {
            err << "k40x: play: " << path << " line " << reader.line_number() << ": " << parsed.error << '\n';
            return kExitUsage;
        }
        if (parsed.kind != ParsedLine::Values) continue;
        ++rows_;
        if (held_) kept_.push_back(std::move(parsed.row));
    }
    if (result == LineReader::Failed) {
        err << "k40x: play: " << path << ": " << std::strerror(errno) << '\n';
        return kExitFailure;
    }
    if (rows_ == 0) {
        err << "k40x: play: " << path << ": no rows to play\n";
        return kExitUsage;
    }
    if (held_) {
        close(fd_);
        fd_ = -1;
    }
    position_ = rows_;  // the first next() starts from the top
    return kExitOk;
}

bool RowFile::changed(const std::string& what, std::ostream& err) {
    err << "k40x: play: " << path_ << (reader_ ? " line " + std::to_string(reader_->line_number()) : "")
        << ": the file changed since it was checked: " << what << '\n';
    return false;
}

bool RowFile::rewind(std::ostream& err) {
    position_ = 0;
    if (held_) return true;
    if (lseek(fd_, 0, SEEK_SET) == -1) {
        err << "k40x: play: " << path_ << ": " << std::strerror(errno) << '\n';
        return false;
    }
    reader_.emplace(fd_, nullptr);
    return true;
}

bool RowFile::next(Row& row, std::ostream& err) {
    if (position_ == rows_ && !rewind(err)) return false;
    if (held_) {
        row = kept_[static_cast<size_t>(position_++)];
        return true;
    }
    std::string line;
    for (;;) {
        const LineReader::Result result = reader_->next(line);
        if (result == LineReader::Failed) {
            err << "k40x: play: " << path_ << ": " << std::strerror(errno) << '\n';
            return false;
        }
        if (result != LineReader::Line) return changed("it ends early", err);
        ParsedLine parsed = parse_line(line, configs_);
        if (parsed.kind == ParsedLine::Bad) return changed(parsed.error, err);
        if (parsed.kind == ParsedLine::Values) {
            row = std::move(parsed.row);
            ++position_;
            return true;
        }
    }
}

size_t RowFile::held_bytes() const {
    if (!held_) return reader_ ? reader_->buffered() : 0;
    size_t bytes = kept_.capacity() * sizeof(Row);
    for (const Row& row : kept_) bytes += row.capacity() * sizeof(float);
    return bytes;
}

}  // namespace k40x
