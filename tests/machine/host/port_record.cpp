#include "port_record.h"

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <stdexcept>

namespace machine {
namespace {

// The second serial port's transmit register: the guest's marks and output.
constexpr uint16_t kGuestSerialData = 0x2F8;
constexpr std::string_view kMark = "== ";

struct TraceLine {
    PortAccess access;
    std::string device;
};

// One event as QEMU 7.2 prints it:
//   memory_region_ops_write cpu 0 mr 0x55d0... addr 0x2c0 value 0x42 size 1 name 'io'
// The address is absolute in its address space; a read of a port where no
// device lives reports all ones, of which the access's width counts.
bool parse(const std::string& line, TraceLine& out) {
    const size_t at = line.find("memory_region_ops_");
    if (at == std::string::npos) return false;
    char kind[8] = {};
    uint64_t address = 0, value = 0;
    unsigned size = 0;
    char device[64] = {};
    if (std::sscanf(line.c_str() + at,
                    "memory_region_ops_%7s cpu %*d mr %*s addr 0x%" SCNx64 " value 0x%" SCNx64
                    " size %u name '%63[^']'",
                    kind, &address, &value, &size, device) != 5)
        return false;
    if (address > 0xFFFF || size == 0 || size > 4) return false;  // not the port space
    const std::string k = kind;
    if (k != "read" && k != "write") return false;
    const uint32_t mask = size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
    out.access = {k == "read" ? 'R' : 'W', static_cast<uint16_t>(address),
                  static_cast<uint32_t>(value) & mask, size};
    out.device = device;
    return true;
}

}  // namespace

void PrintTo(const PortAccess& a, std::ostream* out) {
    *out << (a.kind == 'W' ? "write 0x" : "read 0x") << std::hex << std::uppercase
         << std::setw(4) << std::setfill('0') << a.port << (a.kind == 'W' ? " <- 0x" : " -> 0x")
         << std::setw(2) << a.value << std::dec << " (" << a.size << " byte"
         << (a.size == 1 ? ")" : "s)");
}

PortRecord read_port_record(const std::string& trace_path,
                            const std::function<bool(uint16_t)>& keep) {
    std::ifstream in(trace_path);
    if (!in) throw std::runtime_error("cannot read " + trace_path);
    PortRecord record;
    std::string scenario;
    std::string serial_line;
    record[scenario];
    TraceLine event;
    for (std::string line; std::getline(in, line);) {
        if (!parse(line, event)) continue;
        const PortAccess& a = event.access;
        if (a.kind == 'W' && a.port == kGuestSerialData && event.device == "serial") {
            if (a.value != '\n') {
                serial_line += static_cast<char>(a.value);
                continue;
            }
            // Bytes before the mark (the divisor set when the port was
            // opened) are not part of it.
            const size_t mark = serial_line.find(kMark);
            if (mark != std::string::npos) {
                scenario = serial_line.substr(mark + kMark.size());
                if (!scenario.empty() && scenario.back() == '\r') scenario.pop_back();
                record[scenario];
            }
            serial_line.clear();
        } else if (keep(a.port)) {
            record[scenario].push_back(a);
        }
    }
    return record;
}

}  // namespace machine
