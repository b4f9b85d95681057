/*
 * Keeps the first signal and a count in variables a handler may write; the capture learns of them
 * only by asking.
 */
#include "capture/interrupt.h"

#include <csignal>
#include <cstdio>

namespace capture {

namespace {

volatile std::sig_atomic_t caught = 0;
volatile std::sig_atomic_t count = 0;

void onSignal(int signal)
{
    if (caught == 0) caught = signal;
    // Stops at 2, enough to tell a repeat from a first signal.
    if (count < 2) count = count + 1;
}

}  // namespace

void installInterruptHandlers()
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int interruptSignal() { return caught; }

int interruptCount() { return count; }

int interruptStatus(int signal) { return 128 + signal; }

const char* interruptName(int signal)
{
    if (signal == SIGINT) return "SIGINT";
    if (signal == SIGTERM) return "SIGTERM";
    // Shared by calls: the next unnamed signal overwrites the text.
    static char text[24];
    std::snprintf(text, sizeof text, "signal %d", signal);
    return text;
}

}  // namespace capture
