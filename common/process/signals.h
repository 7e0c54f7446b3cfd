#pragma once
// SIGINT, SIGTERM, SIGHUP and SIGQUIT only set a flag here; programs poll it at
// safe points (between log lines, in key reading) and leave through their
// normal path with status 128 + signal.
namespace glean {

void install_signal_handlers();
// The first signal received and not yet taken, or 0.
int pending_signal();
// Record a signal as if it had arrived (Ctrl-C typed as a key, tests).
void raise_pending_signal(int sig);
void clear_pending_signal();

}  // namespace glean
