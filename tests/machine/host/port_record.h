// The port accesses QEMU recorded during a boot (its memory_region_ops_read
// and _write trace events), cut into scenarios at the mark lines the guest
// wrote to its second serial port, which the same record holds byte by byte.
#ifndef TESTS_MACHINE_HOST_PORT_RECORD_H
#define TESTS_MACHINE_HOST_PORT_RECORD_H

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>

#include <vector>

namespace machine {

struct PortAccess {
    char kind;       // 'W' write, 'R' read
    uint16_t port;
    uint32_t value;  // written, or what the emulated device answered
    unsigned size;   // in bytes
    bool operator==(const PortAccess&) const = default;
};

void PrintTo(const PortAccess& access, std::ostream* out);

// Scenario name -> the kept accesses made while it ran, in order. Accesses
// before the first mark are under the name "".
using PortRecord = std::map<std::string, std::vector<PortAccess>>;

// Reads the trace file, keeping the accesses to the ports `keep` accepts.
// Throws std::runtime_error when the file cannot be read.
PortRecord read_port_record(const std::string& trace_path,
                            const std::function<bool(uint16_t port)>& keep);

}  // namespace machine

#endif
