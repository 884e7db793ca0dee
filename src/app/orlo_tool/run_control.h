#pragma once
// What the sub-commands that start clients and an Xvfb of their own (demo, scale) share: counts
// read from the command line, and the signals that end such a run the orderly way.

#include <atomic>
#include <string>

namespace orlo::tool {

// A whole number from lo to hi, nothing else; false otherwise.
bool ParseCount(const std::string& text, int lo, int hi, int& out);

// SIGINT, SIGTERM and SIGHUP set the returned flag instead of ending the program, so the run
// notices within a moment and ends its clients, its Xvfb and its temporary folder before it
// exits. A reader that goes away (`orlo-tool demo | head`) must not end the run either: writes
// to it just fail from then on (SIGPIPE ignored).
std::atomic<bool>& CatchInterrupts();

// The exit status of a run ended by a signal: 128 + the signal.
int InterruptedStatus();

}  // namespace orlo::tool
