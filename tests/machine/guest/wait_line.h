// Waits for a program running in the background to say something: a line
// it writes to a log file, such as a server's "armed" on its standard error.
#ifndef TESTS_MACHINE_GUEST_WAIT_LINE_H
#define TESTS_MACHINE_GUEST_WAIT_LINE_H

namespace machine {

// Waits until a line of the file `path` (which must exist) contains
// `text`, woken by inotify on each change, for at most 20 s. Prints the
// first such line and returns 0; else prints the file's last line and
// returns 1.
int wait_line(const char* path, const char* text);

}  // namespace machine

#endif
