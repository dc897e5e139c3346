// Signals handled on an ordinary thread.  The handler that catches a watched
// signal only writes its number to a pipe; one watcher thread reads the pipe
// and calls the function given for that signal, where locking, notifying and
// the like are allowed.  Every signal the platform layer catches comes in
// through here (Ctrl-Break's SIGINT, the end signals SIGTERM and SIGHUP).
#pragma once

namespace host {
// From now on each `sig` arriving calls `on_signal(sig)` on the watcher
// thread (started by the first call).  Watching a signal again only changes
// its function.  False for a number outside 1..127, or when the pipe, the
// thread or the handler could not be set up; the signal is then left as it
// was.
bool watch_signal(int sig, void (*on_signal)(int sig));
}  // namespace host
