#pragma once

namespace capture {

// Ctrl-C and SIGTERM for the capture: the handlers only note the signal, and
// the capture looks at the note between frames, stops, finishes or removes
// what it was writing and exits with the shell's status for that signal.

// Installs the handlers for SIGINT and SIGTERM (without SA_RESTART, so that a
// wait for a child returns early). Installed before SDL starts, SDL leaves
// them in place.
void installInterruptHandlers();

// The signal that arrived first, or 0.
int interruptSignal();

// How many of them arrived: a second Ctrl-C asks for an end at once.
int interruptCount();

// 128 + the signal: 130 for SIGINT, 143 for SIGTERM.
int interruptStatus(int signal);

// "SIGINT", "SIGTERM" or "signal N".
const char* interruptName(int signal);

}  // namespace capture
