// SPDX-License-Identifier: GPL-2.0-or-later
// The console program's signals. The handlers only note the signal and wake the waits
// through a pipe; the waits then ask here what came and act on it (terminal.h says how).
//
// Every signal whose default action ends the process (SIGINT, SIGTERM, SIGHUP, SIGPIPE,
// SIGUSR1, SIGALRM, the real-time ones...) is noted, and the wait ends the program by the
// same signal once the terminal is restored. A fault signal (SIGSEGV, SIGABRT...) cannot
// wait: its handler restores the terminal itself and hands the signal back to what was
// there before. SIGTSTP, SIGCONT and SIGWINCH are noted for the waits to act on.
//
// What the handlers share lives in globals, as async-signal-safety asks, so one Signals
// is installed at a time.
#pragma once

namespace literfal {

class Signals {
 public:
  // Puts the terminal back; async-signal-safe and harmless when run twice.
  using Restorer = void (*)();

  // Opens the wake pipe (throws IoError when it cannot) and installs the handlers. A
  // signal ignored at start (a job started with nohup, or without job control) stays
  // ignored; one that ends the program and already has a handler (a profiler's SIGPROF)
  // keeps it.
  explicit Signals(Restorer restore);
  // SIGTSTP, SIGCONT and SIGWINCH get their default action back.
  ~Signals();
  Signals(const Signals&) = delete;
  Signals& operator=(const Signals&) = delete;

  // Readable once a signal has come: a poll() on it wakes at the signal.
  int WakeFd() const;
  // Empties the wake pipe after a poll() found it readable.
  void Drain();

  // When a signal that ends the program has come: restores the terminal and ends the
  // program by that signal.
  void EndIfAsked() const;
  // Restores the terminal and ends the program by `signo`.
  [[noreturn]] void EndBy(int signo) const;

  // True once after each Ctrl-Z (SIGTSTP), resume (SIGCONT) or resize (SIGWINCH).
  bool TakeStop();
  bool TakeResume();
  bool TakeResize();

  // Stops the program as Ctrl-Z does by default, and returns once it goes on; the
  // resume is then noted. The caller has restored the terminal first.
  void Stop();
};

}  // namespace literfal
