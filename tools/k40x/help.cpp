#include "help.h"

namespace k40x {
namespace {

#define K40X_COMMON_TERMS                                                          \
    "  FAMILY    K406 (channels 0..5) or K408 (channels 0..7)\n"                  \
    "  BASE      the card's base port address, hex 0..FFFF, with or without 0x\n"

#define K40X_EXIT_STATUS                                                           \
    "Exit status: 0 done; 1 failed (no port access, unusable file, nothing\n"     \
    "answers); 2 bad command line (nothing was written).\n"

constexpr const char* kOverview =
    "Usage: k40x SUBCOMMAND ARGS...   (k40x SUBCOMMAND --help for details)\n"
    "Drives K406 and K408 analog output cards through libK406, on real ports\n"
    "or on the simulated card named by PORTIO_SIM.\n"
    "\n"
    "  da FAMILY BASE CHANNEL VOLTS --range R   set a channel to a voltage\n"
    "  hex FAMILY BASE CHANNEL CODE [--range R] set a channel to a raw code\n"
    "  do FAMILY BASE PATTERN                   write the 16 digital outputs\n"
    "  di FAMILY BASE [--format F]              read the 16 digital inputs\n"
    "  watch FAMILY BASE [--format F] [--interval MS] [--count N]\n"
    "                                           print the inputs when they change\n"
    "  trace FILE [--follow] [--interval MS] [--count N]\n"
    "                                           list the accesses in a simulated port space\n"
    "  doctor [FAMILY BASE]                     explain whether the ports can be reached\n"
    "\n" K40X_COMMON_TERMS "\n" K40X_EXIT_STATUS;

constexpr const char* kDa =
    "Usage: k40x da FAMILY BASE CHANNEL VOLTS --range R\n"
    "Sets an analog channel to VOLTS and prints the code written and the\n"
    "voltage that code stands for.\n"
    "\n" K40X_COMMON_TERMS
    "  CHANNEL   decimal channel number\n"
    "  VOLTS     a decimal number such as 2.5, -10 or 1e-3 ('.' as decimal point);\n"
    "            it must lie inside the range\n"
    "  --range R the range the channel is set to on the card: 0..5, 0..10, -5..5\n"
    "            or -10..10 (a trailing V is allowed), or config code 0..3\n"
    "\nExample: k40x da K408 2C0 3 2.5 --range -5..5\n"
    "  K408 0x2C0 channel 3: code 3071 (0xBFF) = 2.4994 V in -5..5 V\n"
    "\n" K40X_EXIT_STATUS;

constexpr const char* kHex =
    "Usage: k40x hex FAMILY BASE CHANNEL CODE [--range R]\n"
    "Writes a raw 12-bit code to an analog channel and prints the voltage it\n"
    "stands for: in range R, or in every range when R is not given.\n"
    "\n" K40X_COMMON_TERMS
    "  CHANNEL   decimal channel number\n"
    "  CODE      hex 0..FFF, with or without 0x\n"
    "  --range R 0..5, 0..10, -5..5 or -10..10, or config code 0..3\n"
    "\nExample: k40x hex K406 0x2C0 0 7FF --range 0..5\n"
    "\n" K40X_EXIT_STATUS;

constexpr const char* kDo =
    "Usage: k40x do FAMILY BASE PATTERN\n"
    "Writes the 16 digital outputs at once; bit n of PATTERN drives output n.\n"
    "\n" K40X_COMMON_TERMS
    "  PATTERN   hex 0..FFFF, with or without 0x\n"
    "\nExample: k40x do K408 2C0 8001\n"
    "\n" K40X_EXIT_STATUS;

constexpr const char* kDi =
    "Usage: k40x di FAMILY BASE [--format hex|bin|lines]\n"
    "Reads the 16 digital inputs and prints them: as hex (0x8001, the\n"
    "default), as 16 binary digits with input 15 first, or one line per\n"
    "input (\"in0 1\" ... \"in15 0\").\n"
    "\n" K40X_COMMON_TERMS "\n" K40X_EXIT_STATUS;

constexpr const char* kWatch =
    "Usage: k40x watch FAMILY BASE [--format hex|bin|lines] [--interval MS] [--count N]\n"
    "Prints the 16 digital inputs, then again each time they change, until\n"
    "interrupted. With --format lines, later prints list only the inputs\n"
    "that changed.\n"
    "\n" K40X_COMMON_TERMS
    "  --interval MS  time between two reads, 1..60000 ms (default 100)\n"
    "  --count N      stop after N prints\n"
    "\n" K40X_EXIT_STATUS;

constexpr const char* kTrace =
    "Usage: k40x trace FILE [--follow] [--interval MS] [--count N]\n"
    "Lists the port accesses recorded in the simulated port space FILE (what\n"
    "PORTIO_SIM names), oldest first, one per line:\n"
    "  #41 write 0x02C6 <- 0x0B\n"
    "  #42 read  0x02D1 -> 0xFF\n"
    "Only the newest accesses are kept in the file; a note says how many\n"
    "are gone. Reads only the file; no library, no port.\n"
    "\n"
    "  --follow       keep listing new accesses as they happen, until interrupted\n"
    "  --interval MS  with --follow, time between two looks, 1..60000 ms (default 100)\n"
    "  --count N      stop after N accesses\n"
    "\n" K40X_EXIT_STATUS;

constexpr const char* kDoctor =
    "Usage: k40x doctor [FAMILY BASE]\n"
    "Explains in plain words whether this process can reach the ports, and\n"
    "why not: the simulated card (PORTIO_SIM), root or CAP_SYS_RAWIO, kernel\n"
    "lockdown, port-permission support in the kernel, /dev/port. Probing\n"
    "touches no port. Given FAMILY and BASE, it then reads that card's inputs\n"
    "to see whether something answers there (an empty bus reads 0xFF).\n"
    "\n" K40X_COMMON_TERMS
    "\nExit status: 0 the ports can be reached (and, given a card, something\n"
    "answers); 1 they cannot (or nothing answers); 2 bad command line.\n";

}  // namespace

const char* help_text(Action topic) {
    switch (topic) {
        case Action::Help: return kOverview;
        case Action::Da: return kDa;
        case Action::Hex: return kHex;
        case Action::Do: return kDo;
        case Action::Di: return kDi;
        case Action::Watch: return kWatch;
        case Action::Trace: return kTrace;
        case Action::Doctor: return kDoctor;
    }
    return kOverview;
}

}  // namespace k40x
