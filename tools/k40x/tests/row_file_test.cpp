// play's FILE: checked whole, then read again as it plays, holding a read
// buffer however long the file is; held only when it cannot be read twice.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "row_file.h"
#include "sim_env.h"

namespace k40x {
namespace {

constexpr uint64_t kRows = 200'000;  // 2.6 MB of text
constexpr size_t kBoundBytes = 64 * 1024;

// Row n holds n's last three digits as millivolts in column 1, so a row out
// of place shows.
double volts_of_row(uint64_t n) { return static_cast<int>(n % 1000) / 1000.0; }

std::string write_rows(uint64_t rows) {
    const std::string path = testenv::fresh_path("rows") + ".csv";
    std::ofstream file(path);
    file << "# millivolts\n";
    for (uint64_t n = 0; n < rows; ++n) file << volts_of_row(n) << ",5\n";
    return path;
}

TEST(RowFile, PlaysALongFileTwiceHoldingOnlyAReadBuffer) {
    const std::string path = write_rows(kRows);
    RowFile file;
    std::ostringstream err;
    ASSERT_EQ(file.open(path, {0, 0}, err), 0) << err.str();
    EXPECT_EQ(file.rows(), kRows);
    EXPECT_FALSE(file.held());
    Row row;
    size_t most_held = 0;
    for (uint64_t n = 0; n < 2 * kRows; ++n) {
        ASSERT_TRUE(file.next(row, err)) << n << ": " << err.str();
        ASSERT_FLOAT_EQ(row[0], static_cast<float>(volts_of_row(n % kRows))) << n;
        most_held = std::max(most_held, file.held_bytes());
    }
    EXPECT_LT(most_held, kBoundBytes);
}

TEST(RowFile, APipeIsHeldSinceItCannotBeReadTwice) {
    const std::string path = testenv::fresh_path("fifo");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        std::ofstream(path) << "1,2\n\n3,4\n";
        _exit(0);
    }
    RowFile file;
    std::ostringstream err;
    ASSERT_EQ(file.open(path, {0, 0}, err), 0) << err.str();
    EXPECT_TRUE(file.held());
    Row row;
    for (const float want : {1.0f, 3.0f, 1.0f}) {
        ASSERT_TRUE(file.next(row, err));
        EXPECT_EQ(row[0], want);
    }
    int status = 0;
    waitpid(writer, &status, 0);
    unlink(path.c_str());
}

TEST(RowFile, AFileChangedAfterTheCheckStopsAtTheChangedLine) {
    const struct {
        const char* second_pass;
        const char* error;
    } cases[] = {
        {"1,2\n9,2\n", "line 2: the file changed since it was checked: value \"9\" in column 1"},
        {"1,2\n", "line 1: the file changed since it was checked: it ends early"},
    };
    for (const auto& c : cases) {
        const std::string path = testenv::fresh_path("rows") + ".csv";
        std::ofstream(path) << "1,2\n3,4\n";
        RowFile file;
        std::ostringstream err;
        ASSERT_EQ(file.open(path, {0, 0}, err), 0) << err.str();
        std::ofstream(path, std::ios::trunc) << c.second_pass;
        Row row;
        ASSERT_TRUE(file.next(row, err));
        EXPECT_FALSE(file.next(row, err));
        EXPECT_NE(err.str().find(c.error), std::string::npos) << err.str();
    }
}

}  // namespace
}  // namespace k40x
