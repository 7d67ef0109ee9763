// Runs the built k40x on a fresh simulated card per test and reads the
// card back through the file.
#ifndef TOOLS_K40X_TESTS_CLI_FIXTURE_H
#define TOOLS_K40X_TESTS_CLI_FIXTURE_H

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "sim_env.h"
#include "simcard.h"

class Cli : public testing::Test {
protected:
    std::string file = testenv::fresh_path("card");
    portsim::SimCard sim{file};  // created before k40x runs, so counts start at 0

    testenv::RunResult k40x(const std::string& line, const std::string& sim_file = "") {
        std::istringstream in(line);
        std::vector<std::string> args;
        for (std::string word; in >> word;) args.push_back(word);
        return testenv::run(K40X_PROGRAM, args, sim_file.empty() ? file : sim_file);
    }

    std::vector<portsim::TraceEntry> accesses() const { return sim.accesses_since(0); }
};

#endif
