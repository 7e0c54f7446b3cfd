#pragma once
// gleantop watch: keeps the store, the bulletins and the site current and
// the new uploads announced, in the foreground, for systemd.
//
// A change to a node's log (change_feed.h) makes that node due once the log
// has been quiet for the configured moment; then the node is imported and
// the outputs (watch_steps.h) are made again, each failed one again at the
// next change or after the retry interval. Between changes the process
// sleeps in one wait (no timer runs but the look at the logs every poll
// interval and the systemd watchdog, when there is one).
//
// SIGTERM and SIGINT end the wait, or are taken after the step in hand, and
// the watch ends with status 0. SIGHUP reads glean.toml and the records again
// (a configuration that became wrong is refused, the one before stays) and
// imports every node. One line per action and per failure goes to `err`.
#include <iosfwd>

namespace glean {

// `once`: the first pass only, then 0 when every import and output of it
// went well, else 1.
int watch_command(bool once, std::ostream& err);

}  // namespace glean
