#pragma once
// SIGINT, SIGTERM, SIGHUP and SIGQUIT only set a flag here; programs poll it at
// safe points (between log lines, in key reading) and leave through their
// normal path with status 128 + signal.
namespace glean {

void install_signal_handlers();
// An output that cannot take more (a pipe without reader, a file at the
// size limit of `ulimit -f`) fails its write, which is reported like any
// other, instead of killing the program with its outputs unflushed and the
// terminal unrestored: SIGPIPE and SIGXFSZ are ignored.
void ignore_output_signals();
// pending_signal() != 0, as a stop test for waits outside this layer.
bool signal_pending();
// The first signal received and not yet taken, or 0.
int pending_signal();
// Record a signal as if it had arrived (Ctrl-C typed as a key, tests).
void raise_pending_signal(int sig);
void clear_pending_signal();

}  // namespace glean
