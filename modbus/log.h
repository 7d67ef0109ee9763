// One line per event on standard error, whole lines even from many threads;
// under systemd the journal takes them from there.
#ifndef MODBUS_LOG_H
#define MODBUS_LOG_H

#include <string_view>

namespace modbus_node {

void log_line(std::string_view text);

}  // namespace modbus_node

#endif
