// Port accesses as a simulated card's trace records them, written out as
// text so that a failed comparison shows both sequences.
#ifndef PANEL_TESTS_PORT_TRACE_H
#define PANEL_TESTS_PORT_TRACE_H

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "simcard.h"

struct Access {
    char kind;  // 'W' or 'R'
    uint16_t port;
    uint8_t value;
};

inline Access W(uint16_t port, uint8_t value) { return {'W', port, value}; }
inline Access R(uint16_t port, uint8_t value) { return {'R', port, value}; }

inline QString describe(const std::vector<Access>& accesses) {
    QStringList parts;
    for (const Access& a : accesses) {
        parts << QStringLiteral("%1 %2=%3")
                     .arg(QChar(a.kind))
                     .arg(a.port, 3, 16, QChar('0'))
                     .arg(a.value, 2, 16, QChar('0'));
    }
    return parts.join(QStringLiteral(", "));
}

// The accesses recorded on the card since access number `mark`.
inline std::vector<Access> accesses_since(const portsim::SimCard& card, uint64_t mark) {
    std::vector<Access> out;
    for (const portsim::TraceEntry& e : card.accesses_since(mark)) out.push_back({e.kind, e.port, e.value});
    return out;
}

#endif
