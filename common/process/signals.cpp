/*
 * Keeps the first stop signal in one atomic that the handler sets, callers poll and
 * clear_pending_signal() empties.
 */
#include "common/process/signals.h"

#include <atomic>
#include <csignal>

namespace glean {
namespace {

std::atomic<int> g_pending{0};

extern "C" void note_signal(int sig) {
  // Swaps only from 0: SIGINT followed by SIGTERM leaves SIGINT pending until it is cleared.
  int expected = 0;
  g_pending.compare_exchange_strong(expected, sig);
}

}  // namespace

void install_signal_handlers() {
  struct sigaction sa {};
  sa.sa_handler = note_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocking read returns so the flag is seen
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &sa, nullptr);
}

void ignore_output_signals() {
  for (int sig : {SIGPIPE, SIGXFSZ}) std::signal(sig, SIG_IGN);
}

bool signal_pending() { return pending_signal() != 0; }

// Relaxed order is enough, as the number is the only data handed over.
int pending_signal() { return g_pending.load(std::memory_order_relaxed); }

void raise_pending_signal(int sig) { note_signal(sig); }

void clear_pending_signal() { g_pending.store(0); }

}  // namespace glean
