/*
 * Turns a list of calls into the lines they print, checks a recorded run of port accesses against
 * the calls' expected accesses taken one after another, checks that lines appear in a given order,
 * and holds one hand-written call table. calls_on_both_cards supplies that table, and
 * lines_printed and made_the_accesses_of_all_calls read it in its given order.
 */
#include "published_calls.h"

#include <algorithm>

namespace machine {

std::vector<std::string> lines_printed(bool with_access, const std::vector<Call>& calls) {
    std::vector<std::string> lines;
    // A call whose printed_without_access is empty prints the same line either way, so it falls
    // back to printed.
    for (const Call& call : calls)
        lines.push_back(with_access || call.printed_without_access.empty()
                            ? call.printed
                            : call.printed_without_access);
    return lines;
}

// The accesses of each call in turn, naming the first call whose accesses
// differ from the ones the register tables give.
testing::AssertionResult made_the_accesses_of_all_calls(const std::vector<PortAccess>& seen,
                                                        const std::vector<Call>& calls) {
    // Both ends are clamped to seen.size(), so a record shorter than expected gives a shorter
    // vector that compares unequal instead of reading past the end; with 3 accesses seen, slice(2,
    // 2) returns only the element at index 2.
    auto slice = [&seen](size_t from, size_t count) {
        from = std::min(from, seen.size());
        return std::vector<PortAccess>(seen.begin() + from, seen.begin() + std::min(from + count, seen.size()));
    };
    size_t at = 0;
    // Each call takes the next run of accesses, as many as it expects, so the table's order must
    // be the order the calls ran in.
    for (const Call& call : calls) {
        const std::vector<PortAccess> made = slice(at, call.accesses.size());
        if (made != call.accesses)
            return testing::AssertionFailure() << call.printed << ": expected "
                                               << testing::PrintToString(call.accesses) << ", the machine saw "
                                               << testing::PrintToString(made);
        at += call.accesses.size();
    }
    // Accesses left over after every call is matched are a failure too; slice clamps the oversized
    // count.
    if (at != seen.size())
        return testing::AssertionFailure() << "accesses after the last call: "
                                           << testing::PrintToString(slice(at, seen.size()));
    return testing::AssertionSuccess();
}

// `expected` appear in `lines` in this order, other lines between them.
testing::AssertionResult contains_in_order(const std::vector<std::string>& lines,
                                           const std::vector<std::string>& expected) {
    size_t next = 0;
    // The match is greedy: each expected line takes the first equal line after the previous match,
    // so two equal expected lines need two equal lines in the output.
    for (const std::string& line : lines)
        if (next < expected.size() && line == expected[next]) ++next;
    if (next == expected.size()) return testing::AssertionSuccess();
    // Here next is below expected.size(), so expected[next] is the first line not found; an empty
    // expected always succeeded above.
    auto failure = testing::AssertionFailure() << "missing \"" << expected[next] << "\" in:\n";
    for (const std::string& line : lines) failure << "  " << line << '\n';
    return failure;
}

// Through the kernel driver, as a member of its group with no capability:
// every entry point on the two cards it serves, a K406 at 0x300 and a K408
// at 0x2C0, makes the published sequence, and nothing else reaches a port.
const std::vector<Call>& calls_on_both_cards() {
    // Built once on first use; entries with no accesses are calls that must touch no port. Their
    // order is the order the accesses are matched in.
    static const std::vector<Call> calls = {
        {"K406_DriverInit() = 0", {}},
        {"K408_DriverInit() = 0", {}},
        {"K406_DaHex(0x300, 0, 0x1ABC) = 0", {W(0x300, 0x0A), W(0x301, 0xBC)}},
        {"K406_DaHex(0x300, 5, 0x0123) = 0", {W(0x30A, 0x01), W(0x30B, 0x23)}},
        {"K406_DaHex(0x300, 6, 0x123) = 23", {}},
        {"K406_DaFloat(0x300, 5, 0, 3.5f) = 0", {W(0x30A, 0x0B), W(0x30B, 0x32)}},
        {"K406_DaFloat(0x300, 0, 4, 1.0f) = 15", {}},
        {"K406_DO(0x300, 0x8001)", {W(0x30D, 0x01), W(0x30C, 0x80)}},
        {"K406_DI(0x300) = 0x9669", {R(0x30E, kIn30E), R(0x30F, kIn30F)}},
        {"K408_DaHex(0x2C0, 7, 0x0FFF) = 0", {W(0x2CE, 0x0F), W(0x2CF, 0xFF)}},
        {"K408_DaHex(0x2C0, 8, 0x0FFF) = 23", {}},
        {"K408_DaFloat(0x2C0, 3, 2, 2.5f) = 0", {W(0x2C6, 0x0B), W(0x2C7, 0xFF)}},
        {"K408_DaFloat(0x2C0, 6, 0, -1.0f) = 0", {W(0x2CC, 0x0C), W(0x2CD, 0xCD)}},
        {"K408_DaFloat(0x2C0, 1, 0xFFFF, 1.0f) = 15", {}},
        {"dual_K408_DO(0x2C0, 0x1234)", {W(0x2D0, 0x34), W(0x2D1, 0x12)}},
        {"dual_K408_DI(0x2C0) = 0xC35A", {R(0x2D1, kIn2D1), R(0x2D0, kIn2D0)}},
        {"K408_DA(0x2C0, 2, 0x0FFF)", {W(0x2C4, 0x0F), W(0x2C5, 0xFF)}},
        {"K408_DA(0x2C0, 8, 0x0123)", {}},
        {"legacy_K408_DO(0x2C0, 0x1234)", {W(0x2D0, 0x12), W(0x2D1, 0x34)}},
        {"legacy_K408_DI(0x2C0) = 0x5AC3", {R(0x2D0, kIn2D0), R(0x2D1, kIn2D1)}},
        {"K406_DriverClose()", {}},
        {"K408_DriverClose()", {}},
        {"second thread:", {}},
        {"K408_DaHex(0x2C0, 1, 0x0456) = 0", {W(0x2C2, 0x04), W(0x2C3, 0x56)}},
        {"K406_DI(0x300) = 0x9669", {R(0x30E, kIn30E), R(0x30F, kIn30F)}},
        {"legacy_K408_DO(0x2C0, 0x00FF)", {W(0x2D0, 0x00), W(0x2D1, 0xFF)}},
        {"exit 0", {}},
    };
    return calls;
}

}  // namespace machine
