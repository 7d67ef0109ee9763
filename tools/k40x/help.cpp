#include "help.h"

#include "range.h"

namespace k40x {
namespace {

#define K40X_COMMON_TERMS                                                          \
    "  FAMILY    K406 (channels 0..5) or K408 (channels 0..7)\n"                  \
    "  BASE      the card's base port address, hex 0..FFFF, with or without 0x\n" \
    "  CARD      instead of FAMILY BASE: a card's name in the cards file, which\n" \
    "            gives its family, base, ranges and labels (see k40x cards --help)\n"

#define K40X_EXIT_STATUS                                                           \
    "Exit status: 0 done; 1 failed (no port access, unusable file, nothing\n"     \
    "answers); 2 bad command line (nothing was written).\n"

constexpr const char* kOverview =
    "Usage: k40x SUBCOMMAND ARGS...   (k40x SUBCOMMAND --help for details)\n"
    "       k40x --version\n"
    "Drives K406 and K408 analog output cards through libK406, on real ports\n"
    "or on the simulated card named by PORTIO_SIM.\n"
    "\n"
    "  da FAMILY BASE CHANNEL VOLTS --range R   set a channel to a voltage\n"
    "  hex FAMILY BASE CHANNEL CODE [--range R] set a channel to a raw code\n"
    "  do FAMILY BASE PATTERN                   write the 16 digital outputs\n"
    "  di FAMILY BASE [--format F | --json]     read the 16 digital inputs\n"
    "  watch FAMILY BASE [--format F | --json] [--timestamps] [--interval MS] [--count N]\n"
    "                                           print the inputs when they change\n"
    "  trace [FILE] [--follow] [--last N] [--interval MS] [--count N]\n"
    "                                           list the accesses in a simulated port space\n"
    "  doctor [FAMILY BASE] [--json]            explain whether the ports can be reached\n"
    "  ramp FAMILY BASE CHANNEL --from V --to V --rate V/S --range R [--hz N]\n"
    "                                           move a channel in even steps\n"
    "  play FAMILY BASE --range R --hz N --channels LIST [--loop COUNT] FILE|-\n"
    "                                           put out rows of volts, N rows a second\n"
    "  cards [--check | --modprobe | --driver-header | --json]\n"
    "                                           list the named cards, check their file\n"
    "  arm CARD [--heartbeat MS] -- COMMAND [ARGS...]\n"
    "                                           run COMMAND; the card falls safe when it ends\n"
    "  safe CARD [--clear]                      show the card's fail-safe, clear a trip\n"
    "\n" K40X_COMMON_TERMS "\n" K40X_EXIT_STATUS;

constexpr const char* kDa =
    "Usage: k40x da FAMILY BASE CHANNEL VOLTS --range R\n"
    "       k40x da CARD CHANNEL VOLTS [--range R]\n"
    "Sets an analog channel to VOLTS and prints the code written and the\n"
    "voltage that code stands for.\n"
    "\n" K40X_COMMON_TERMS
    "  CHANNEL   decimal channel number, or on a CARD its label\n"
    "  VOLTS     a decimal number such as 2.5, -10 or 1e-3 ('.' as decimal point);\n"
    "            it must lie inside the range\n"
    "  --range R the range the channel is set to on the card: {ranges}\n"
    "            (a trailing V is allowed), or config code 0..3; on a CARD, the\n"
    "            cards file's range unless given\n"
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
    "  --range R {ranges}, or config code 0..3\n"
    "\nExample: k40x hex K406 0x2C0 0 7FF --range 0..5\n"
    "\n" K40X_EXIT_STATUS;

constexpr const char* kDo =
    "Usage: k40x do FAMILY BASE PATTERN\n"
    "Writes the 16 digital outputs at once; bit n of PATTERN drives output n.\n"
    "\n" K40X_COMMON_TERMS
    "  PATTERN   hex 0..FFFF, with or without 0x; on a CARD, also output labels\n"
    "            joined by commas, such as pump,fan: those outputs on, the others off\n"
    "\nExample: k40x do K408 2C0 8001\n"
    "\n" K40X_EXIT_STATUS;

constexpr const char* kDi =
    "Usage: k40x di FAMILY BASE [--format hex|bin|lines | --json]\n"
    "Reads the 16 digital inputs and prints them: as hex (0x8001, the\n"
    "default), as 16 binary digits with input 15 first, or one line per\n"
    "input (\"in0 1\" ... \"in15 0\"; on a CARD, labels in place of inN).\n"
    "\n" K40X_COMMON_TERMS
    "  --format F     hex (default), bin or lines\n"
    "  --json         one JSON object on one line, for scripts:\n"
    "                 {\"word\":32769,\"hex\":\"0x8001\",\"inputs\":{\"in0\":1,...}}\n"
    "\n" K40X_EXIT_STATUS;

constexpr const char* kWatch =
    "Usage: k40x watch FAMILY BASE [--format hex|bin|lines | --json] [--timestamps]\n"
    "                  [--interval MS] [--count N]\n"
    "Prints the 16 digital inputs, then again each time they change, until\n"
    "interrupted. With --format lines, later prints list only the inputs\n"
    "that changed. Where the k40x kernel driver serves the card, the changes\n"
    "are the driver's edge events, one print per edge, stamped by the kernel:\n"
    "the driver polls at its poll_hz (1000 a second by default) and a pulse\n"
    "shorter than one period can be missed. Elsewhere k40x reads the inputs\n"
    "every --interval, and misses a pulse shorter than that.\n"
    "\n" K40X_COMMON_TERMS
    "  --format F     hex (default), bin or lines, as k40x di prints them\n"
    "  --json         one JSON object a line, as k40x di --json gives it, with\n"
    "                 \"time\" (UTC) and, after the first, \"changed\": the inputs\n"
    "                 that changed\n"
    "  --timestamps   start each line with the time it was read, in UTC to the\n"
    "                 millisecond: 2026-01-31T14:05:09.250Z 0x8001\n"
    "  --interval MS  time between two reads when polling, 1..60000 ms (default 100)\n"
    "  --count N      stop after N prints\n"
    "  --verbose      say on standard error whether the changes come from the\n"
    "                 driver's events or from polling\n"
    "\n" K40X_EXIT_STATUS;

constexpr const char* kTrace =
    "Usage: k40x trace [FILE] [--follow] [--last N] [--interval MS] [--count N]\n"
    "Lists the port accesses recorded in the simulated port space FILE (by\n"
    "default the one PORTIO_SIM names), oldest first, one per line:\n"
    "  #41 write 0x02C6 <- 0x0B\n"
    "  #42 read  0x02D1 -> 0xFF\n"
    "Only the newest accesses are kept in the file; a note on standard error\n"
    "says how many are gone. Reads only the file; no library, no port.\n"
    "\n"
    "  --follow       list the accesses from now on as they happen, until\n"
    "                 interrupted (with --last N, the newest N first)\n"
    "  --last N       start with the newest N accesses\n"
    "  --interval MS  with --follow, time between two looks, 1..60000 ms (default 100)\n"
    "  --count N      stop after N accesses\n"
    "\n" K40X_EXIT_STATUS;

constexpr const char* kDoctor =
    "Usage: k40x doctor [FAMILY BASE] [--json]\n"
    "Explains in plain words whether this process can reach the ports, and\n"
    "why not: the simulated card (PORTIO_SIM), root or CAP_SYS_RAWIO, kernel\n"
    "lockdown, port-permission support in the kernel, the k40x kernel driver\n"
    "(its cards, and whether this user may open each card's device file),\n"
    "/dev/port; and what to do (join the group k40x, load the driver). Probing\n"
    "touches no port. Given FAMILY and BASE, it then reads that card's inputs\n"
    "to see whether something answers there (an empty bus reads 0xFF).\n"
    "\n" K40X_COMMON_TERMS
    "  --json    the same findings as one JSON object on one line: \"findings\"\n"
    "            (the lines), \"port_access\", \"way\", \"card\" (null without\n"
    "            one) and \"exit_status\"\n"
    "\nExit status: 0 the ports can be reached (and, given a card, something\n"
    "answers); 1 they cannot (or nothing answers); 2 bad command line.\n";

// What ramp and play share: the schedule, the report, real time, Ctrl-C.
#define K40X_TIMED_OUTPUT                                                          \
    "  --realtime, --realtime=require\n"                                          \
    "                    run at real-time priority (SCHED_FIFO) with memory locked;\n" \
    "                    if the system refuses, say why and stop (status 1)\n"         \
    "  --realtime=try    the same, but if refused, say why and go on at normal\n"      \
    "                    priority\n"                                                   \
    "  --spin-us N|auto  wait out the last N us before each deadline on the clock,\n" \
    "                    keeping a core busy, instead of asleep, since waking\n"      \
    "                    takes time: 0..1000000 (0 sleeps all the way), or auto\n"    \
    "                    (default): learned from the run's wake-ups, at most\n"      \
    "                    1000 us and half the period, 0 while other work fills\n"   \
    "                    every processor\n"                                           \
    "  --stats F         the timing report as text (default) or json, which goes\n"  \
    "                    to standard output alone, so it can be piped\n"            \
    "  --stats-file FILE the timing report as json in FILE too (created or\n"     \
    "                    replaced before the first update); warnings stay on\n"   \
    "                    standard error\n"                                          \
    "  --timing T        who keeps the time: kernel (the driver's timer plays\n"   \
    "                    updates queued ahead; --realtime and --spin-us do not\n" \
    "                    apply), process (this process, as below), or auto\n"     \
    "                    (default): kernel where the driver serves the card and\n"\
    "                    N is a whole number of Hz (play: from a FILE), else\n"\
    "                    process\n"                                              \
    "\n"                                                                            \
    "Timing: the card has no clock, so updates are timed by this process at\n"      \
    "fixed deadlines on the monotonic clock, which never drift. An update that\n"   \
    "is a whole period or more late counts the deadlines it missed and goes\n"      \
    "out at once; the schedule then goes on from the next deadline, without a\n"    \
    "burst of updates to catch up. No update is ever left out. At the end, and\n"   \
    "on Ctrl-C, the report goes to standard error: the updates, the missed\n"       \
    "deadlines and the lateness of the updates (min, median, p99, max, in us),\n"  \
    "each from the deadline the update was due at.\n"                            \
    "Ctrl-C stops before the next update and leaves the outputs as they are;\n"    \
    "SIGTERM (kill, timeout, systemd) does the same.\n"

constexpr const char* kRamp =
    "Usage: k40x ramp FAMILY BASE CHANNEL --from V --to V --rate V/S --range R\n"
    "                 [--hz N] [--realtime[=try]] [--spin-us N]\n"
    "                 [--stats text|json] [--stats-file FILE] [--timing T]\n"
    "Moves an analog channel from --from to --to at --rate volts per second,\n"
    "in even steps, one per update. The first step puts out --from (the card\n"
    "cannot tell what it puts out now), the last lands exactly on --to; the\n"
    "steps are rounded up to whole updates, so the ramp is never faster than\n"
    "--rate.\n"
    "\n" K40X_COMMON_TERMS
    "  CHANNEL   decimal channel number, or on a CARD its label\n"
    "  --from V, --to V  volts inside the range\n"
    "  --rate V/S        volts per second, above 0 and at most 1e6\n"
    "  --range R         {ranges}, or config code 0..3\n"
    "  --hz N            updates per second, above 0 and at most 10000 (default 100);\n"
    "                    --update-hz N is the same\n"
    K40X_TIMED_OUTPUT
    "\nExit status: 0 done; 1 failed (no port access, real time refused); 2 bad\n"
    "command line (nothing was written); 130 stopped by Ctrl-C, 143 by SIGTERM.\n"
    "\nExample: bring a supply up at 0.5 V/s\n"
    "  k40x ramp K408 2C0 3 --from 0 --to 5 --rate 0.5 --range 0..10\n";

constexpr const char* kPlay =
    "Usage: k40x play FAMILY BASE --range R --hz N --channels LIST [--loop COUNT]\n"
    "                 [--realtime[=try]] [--spin-us N] [--stats text|json]\n"
    "                 [--stats-file FILE] [--timing T] FILE|-\n"
    "Puts out rows of volts, N rows a second. A row is a line of comma-separated\n"
    "volts, one column per channel in LIST; all channels of a row go out in one\n"
    "update. Blank lines and lines starting with # are skipped. A FILE is read\n"
    "twice: checked whole before the first update, then read again as it plays,\n"
    "so memory does not grow with its size (a pipe or FIFO, which cannot be read\n"
    "twice, is held whole). A row with the wrong number of columns, a value that\n"
    "is not a number or lies outside the range stops everything, naming the\n"
    "line; a FILE changed after the check stops playing at the changed line.\n"
    "From standard input (-), rows go out as\n"
    "they come, and a bad line stops playing there, naming its number; the\n"
    "outputs stay as last written.\n"
    "\n" K40X_COMMON_TERMS
    "  FILE              the rows; - for standard input\n"
    "  --range R         {ranges}, or config code 0..3, for\n"
    "                    every channel\n"
    "  --hz N            updates per second, above 0 and at most 10000\n"
    "  --channels LIST   distinct decimal channels, such as 0,1,5; on a CARD, also\n"
    "                    their labels, such as heater,0\n"
    "  --loop COUNT      play a FILE COUNT times (default 1), or forever\n"
    K40X_TIMED_OUTPUT
    "\nExit status: 0 done; 1 failed (no port access, unreadable file, real time\n"
    "refused); 2 bad input (nothing was written; for standard input, the rows\n"
    "before the bad line were); 130 stopped by Ctrl-C, 143 by SIGTERM.\n"
    "\nExample: a 1 kHz test signal on channels 0 and 1, until Ctrl-C\n"
    "  k40x play K406 2C0 wave.csv --range -10..10 --hz 1000 --channels 0,1 --loop forever\n";

constexpr const char* kCards =
    "Usage: k40x cards [--check | --modprobe | --driver-header | --json]\n"
    "Lists the cards named in the cards file: each card's family, window of\n"
    "ports and file, every channel's range and label, the digital lines'\n"
    "labels. The file is /etc/k40x/cards.toml, or the one K40X_CARDS names;\n"
    "then $XDG_CONFIG_HOME/k40x/cards.toml (~/.config/k40x/cards.toml), when it\n"
    "exists, whose cards replace those of the same name.\n"
    "\n"
    "  [rig]                   # a card, by its name: letters, digits, - and _\n"
    "  family = \"K408\"         # K406 or K408\n"
    "  base = 0x2C0            # its base address\n"
    "  range = \"-10..10\"       # every channel's range, unless the channel says otherwise\n"
    "  outputs = 0x0000        # optional: the word the outputs hold when the driver loads\n"
    "  any_base = true         # only for a base outside 0x100..0x3FF (the add-in range)\n"
    "  safe_outputs = 0x0000   # optional: the whole output word when the card trips\n"
    "  [rig.channel.4]         # analog channel 4\n"
    "  range = \"0..10\"\n"
    "  label = \"heater\"\n"
    "  safe = 0.0              # optional: volts in its range when the card trips\n"
    "  [rig.output.3]          # digital output line 3\n"
    "  label = \"pump\"\n"
    "  [rig.input.5]           # digital input line 5\n"
    "  label = \"door-closed\"\n"
    "\n"
    "Then \"k40x da rig heater 2.5\" sets channel 4 in 0..10 V; --range still\n"
    "wins, with a warning when it differs from the file.\n"
    "\n"
    "  --check     only check the files: one line, and the exit status\n"
    "  --modprobe  print the kernel driver's line for these cards, such as\n"
    "              options k40x base=0x2c0,0x300 family=K408,K406, and range=\n"
    "              when every channel of every card has a range\n"
    "  --driver-header  print the C header of the cards built into the kernel\n"
    "              module, from /etc/k40x/cards.toml alone (not K40X_CARDS, not\n"
    "              your own file); DKMS runs this when it builds the module.\n"
    "              A window outside 0x100..0x3FF needs any_base = true.\n"
    "  --json      the cards as one JSON array on one line: name, family, base\n"
    "              (a number), window, file, channels (each with its range and\n"
    "              label, null where none), outputs and inputs (label: line)\n"
    "\nExit status: 0 good; 1 no cards for --modprobe; 2 a bad cards file (one\n"
    "line names the file, the line and the key).\n";

constexpr const char* kArm =
    "Usage: k40x arm CARD [--heartbeat MS] -- COMMAND [ARGS...]\n"
    "Runs COMMAND with the card armed with the safe state its cards file gives\n"
    "(safe_outputs, and safe under a channel; see k40x cards --help). With the\n"
    "k40x kernel driver, the driver writes that state and latches the card\n"
    "(\"trips\") when COMMAND ends, however it ends, and when k40x arm itself\n"
    "is killed: even SIGKILL. While tripped, every write is refused until\n"
    "k40x safe CARD --clear; reads keep working. This protects a program that\n"
    "knows nothing of arming: its own library calls feed the heartbeat.\n"
    "Without the driver (the simulated card, direct ports, /dev/port), k40x arm\n"
    "writes the safe state itself when COMMAND ends, and says once on standard\n"
    "error that a kill of k40x arm itself is not covered there.\n"
    "\n"
    "  CARD            a card's name in the cards file (FAMILY BASE has no safe state)\n"
    "  --heartbeat MS  with the driver, trip also when no write reaches the card's\n"
    "                  outputs for MS milliseconds, 10..60000 (reads do not count)\n"
    "  COMMAND         the program to run, after --, found on PATH\n"
    "\nExit status: COMMAND's, or 128 + the signal that ended it; 1 the card cannot\n"
    "be armed (armed elsewhere, tripped, no port access); 2 bad command line or a\n"
    "card without a safe state (COMMAND was not run); 126/127 COMMAND cannot be run\n"
    "or is not found.\n"
    "\nExample: k40x arm rig --heartbeat 500 -- k40x ramp rig heater --from 0 --to 8 --rate 0.5\n";

constexpr const char* kSafe =
    "Usage: k40x safe CARD [--clear]\n"
    "Shows the card's fail-safe as the k40x kernel driver gives it: disarmed;\n"
    "armed, by which process and with which heartbeat; or tripped, with the\n"
    "cause and time of the trip. Then the safe state the cards file gives.\n"
    "Without the driver, says that the card has no fail-safe here.\n"
    "\n"
    "  CARD      a card's name in the cards file\n"
    "  --clear   clear a trip first, so that writes are taken again (the\n"
    "            group k40x may); a card not tripped stays as it is\n"
    "\nExit status: 0 done; 1 no fail-safe here, or the trip cannot be cleared;\n"
    "2 bad command line.\n";

// The text as written, with {ranges} in place of the range names.
const char* help_template(Action topic) {
    switch (topic) {
        case Action::Help: return kOverview;
        case Action::Da: return kDa;
        case Action::Hex: return kHex;
        case Action::Do: return kDo;
        case Action::Di: return kDi;
        case Action::Watch: return kWatch;
        case Action::Trace: return kTrace;
        case Action::Doctor: return kDoctor;
        case Action::Ramp: return kRamp;
        case Action::Play: return kPlay;
        case Action::Cards: return kCards;
        case Action::Arm: return kArm;
        case Action::Safe: return kSafe;
    }
    return kOverview;
}

}  // namespace

std::string help_text(Action topic) {
    std::string text = help_template(topic);
    static const std::string kPlaceholder = "{ranges}";
    for (size_t at = text.find(kPlaceholder); at != std::string::npos; at = text.find(kPlaceholder, at))
        text.replace(at, kPlaceholder.size(), card::range_names());
    return text;
}

}  // namespace k40x
