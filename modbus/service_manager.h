// What systemd's service manager hears from the server (Type=notify): ready
// once it listens, alive from each turn of the main loop while the card's
// state can be taken (so a hung server is restarted after WatchdogSec=),
// and stopping. Outside systemd (no NOTIFY_SOCKET) every call does nothing.
#ifndef MODBUS_SERVICE_MANAGER_H
#define MODBUS_SERVICE_MANAGER_H

namespace modbus_node {

void notify_ready();
void notify_stopping();
void notify_alive();
// How often the main loop must say it is alive, in ms: half the watchdog's
// time; -1 when systemd watches no time.
int alive_interval_ms();

}  // namespace modbus_node

#endif
