// SPDX-License-Identifier: GPL-2.0-or-later
#include "signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "ioerror.h"

namespace literfal {
namespace {

// Shared with the handlers, so kept outside the object.
Signals::Restorer g_restore = nullptr;
int g_pipe[2] = {-1, -1};  // wakes a poll() when a signal came

volatile std::sig_atomic_t g_ending = 0;  // a signal that ends the program
volatile std::sig_atomic_t g_stopped = 0;
volatile std::sig_atomic_t g_resumed = 0;
volatile std::sig_atomic_t g_resized = 0;

// Every signal whose default action ends the process and that comes from outside: the
// waits restore the terminal and end the program by the same signal.
constexpr int kEnding[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE,
                           SIGALRM,   SIGUSR1, SIGUSR2, SIGXCPU,   SIGXFSZ,
                           SIGVTALRM, SIGPROF, SIGIO,   SIGSTKFLT, SIGPWR};
// The ones that a fault raises: the program cannot go on to a wait, so the handler itself
// restores the terminal and hands the signal back to what was there before.
constexpr int kFaults[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP};
constexpr int kOthers[] = {SIGTSTP, SIGCONT, SIGWINCH};

struct sigaction g_previous[NSIG];  // what a fault signal had before us

extern "C" void OnSignal(int signo) {
  const int savedErrno = errno;
  switch (signo) {
    case SIGTSTP:
      g_stopped = 1;
      break;
    case SIGCONT:
      g_resumed = 1;
      break;
    case SIGWINCH:
      g_resized = 1;
      break;
    default:
      g_ending = signo;
  }
  if (g_pipe[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] ssize_t n = write(g_pipe[1], &byte, 1);
  }
  errno = savedErrno;
}

extern "C" void OnFault(int signo, siginfo_t* info, void*) {
  g_restore();
  sigaction(signo, &g_previous[signo], nullptr);
  // A fault comes back at once when the handler returns, now to the earlier handler; a
  // signal sent by a process, or a trap (the program would go on after it), is raised again.
  if (info == nullptr || info->si_code <= 0 || signo == SIGTRAP) raise(signo);
}

void Install(int signo) {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a wait should see the signal at once
  sigaction(signo, &sa, nullptr);
}

void InstallForFault(int signo) {
  struct sigaction sa {};
  sa.sa_sigaction = OnFault;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO;
  sigaction(signo, &sa, &g_previous[signo]);
}

bool IsIgnored(int signo) {
  struct sigaction old {};
  sigaction(signo, nullptr, &old);
  return old.sa_handler == SIG_IGN;
}

bool IsDefault(int signo) {
  struct sigaction old {};
  sigaction(signo, nullptr, &old);
  return (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_DFL;
}

void RestoreDefault(int signo) {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(signo, &sa, nullptr);
}

// Every signal that ends the program and that a wait handles: kEnding and the real-time
// signals, whose default action ends the process too.
template <typename F>
void ForEachEnding(F f) {
  for (int signo : kEnding) f(signo);
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) f(signo);
}

// True once after the handler set `flag`.
bool Take(volatile std::sig_atomic_t& flag) {
  if (!flag) return false;
  flag = 0;
  return true;
}

}  // namespace

Signals::Signals(Restorer restore) {
  g_restore = restore;
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw IoError::FromErrno(errno, IoDirection::Read, "pipe");
  }
  ForEachEnding([](int signo) {
    if (IsDefault(signo)) Install(signo);
  });
  for (int signo : kFaults) {
    if (!IsIgnored(signo)) InstallForFault(signo);
  }
  for (int signo : kOthers) {
    if (!IsIgnored(signo)) Install(signo);
  }
}

Signals::~Signals() {
  for (int signo : kOthers) RestoreDefault(signo);
}

int Signals::WakeFd() const { return g_pipe[0]; }

void Signals::Drain() {
  char buffer[64];
  while (read(g_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

void Signals::EndIfAsked() const {
  if (g_ending) EndBy(g_ending);
}

void Signals::EndBy(int signo) const {
  g_restore();
  RestoreDefault(signo);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signo);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signo);
  _exit(128 + signo);  // the signal was ignored after all
}

bool Signals::TakeStop() { return Take(g_stopped); }
bool Signals::TakeResume() { return Take(g_resumed); }
bool Signals::TakeResize() { return Take(g_resized); }

void Signals::Stop() {
  RestoreDefault(SIGTSTP);
  raise(SIGTSTP);
  Install(SIGTSTP);
  g_resumed = 1;
}

}  // namespace literfal
