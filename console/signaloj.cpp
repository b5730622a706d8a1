// SPDX-License-Identifier: GPL-2.0-or-later
#include "signaloj.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "ioerror.h"

namespace literfal {
namespace {

// Shared with the handlers, so kept outside the object.
Signaloj::Restarigilo g_restarigi = nullptr;
int g_tubo[2] = {-1, -1};  // wakes a poll() when a signal came

volatile std::sig_atomic_t g_finigho = 0;  // a signal that ends the program
volatile std::sig_atomic_t g_haltigho = 0;
volatile std::sig_atomic_t g_daurigo = 0;
volatile std::sig_atomic_t g_grandeco = 0;

// Every signal whose default action ends the process and that comes from outside: the
// waits restore the terminal and end the program by the same signal.
constexpr int kFinaj[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE,
                          SIGALRM,   SIGUSR1, SIGUSR2, SIGXCPU,   SIGXFSZ,
                          SIGVTALRM, SIGPROF, SIGIO,   SIGSTKFLT, SIGPWR};
// The ones that a fault raises: the program cannot go on to a wait, so the handler itself
// restores the terminal and hands the signal back to what was there before.
constexpr int kEraraj[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP};
constexpr int kAliaj[] = {SIGTSTP, SIGCONT, SIGWINCH};

struct sigaction g_antauaj[NSIG];  // what a fault signal had before us

extern "C" void Signalilo(int signo) {
  const int savedErrno = errno;
  switch (signo) {
    case SIGTSTP:
      g_haltigho = 1;
      break;
    case SIGCONT:
      g_daurigo = 1;
      break;
    case SIGWINCH:
      g_grandeco = 1;
      break;
    default:
      g_finigho = signo;
  }
  if (g_tubo[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] ssize_t n = write(g_tubo[1], &byte, 1);
  }
  errno = savedErrno;
}

extern "C" void Erarilo(int signo, siginfo_t* info, void*) {
  g_restarigi();
  sigaction(signo, &g_antauaj[signo], nullptr);
  // A fault comes back at once when the handler returns, now to the earlier handler; a
  // signal sent by a process, or a trap (the program would go on after it), is raised again.
  if (info == nullptr || info->si_code <= 0 || signo == SIGTRAP) raise(signo);
}

void Instali(int signo) {
  struct sigaction sa {};
  sa.sa_handler = Signalilo;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a wait should see the signal at once
  sigaction(signo, &sa, nullptr);
}

void InstaliEraran(int signo) {
  struct sigaction sa {};
  sa.sa_sigaction = Erarilo;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO;
  sigaction(signo, &sa, &g_antauaj[signo]);
}

bool Ignorata(int signo) {
  struct sigaction old {};
  sigaction(signo, nullptr, &old);
  return old.sa_handler == SIG_IGN;
}

bool EstasDefaulta(int signo) {
  struct sigaction old {};
  sigaction(signo, nullptr, &old);
  return (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_DFL;
}

void Defaulta(int signo) {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(signo, &sa, nullptr);
}

// Every signal that ends the program and that a wait handles: kFinaj and the real-time
// signals, whose default action ends the process too.
template <typename F>
void ForEachFinaj(F f) {
  for (int signo : kFinaj) f(signo);
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) f(signo);
}

// True once after the handler set `flag`.
bool Take(volatile std::sig_atomic_t& flag) {
  if (!flag) return false;
  flag = 0;
  return true;
}

}  // namespace

Signaloj::Signaloj(Restarigilo restarigi) {
  g_restarigi = restarigi;
  if (pipe2(g_tubo, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw IoError::FromErrno(errno, IoDirekto::Legi, "pipe");
  }
  ForEachFinaj([](int signo) {
    if (EstasDefaulta(signo)) Instali(signo);
  });
  for (int signo : kEraraj) {
    if (!Ignorata(signo)) InstaliEraran(signo);
  }
  for (int signo : kAliaj) {
    if (!Ignorata(signo)) Instali(signo);
  }
}

Signaloj::~Signaloj() {
  for (int signo : kAliaj) Defaulta(signo);
}

int Signaloj::WakeFd() const { return g_tubo[0]; }

void Signaloj::Drain() {
  char buffer[64];
  while (read(g_tubo[0], buffer, sizeof buffer) > 0) {
  }
}

void Signaloj::EndIfAsked() const {
  if (g_finigho) EndBy(g_finigho);
}

void Signaloj::EndBy(int signo) const {
  g_restarigi();
  Defaulta(signo);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signo);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signo);
  _exit(128 + signo);  // the signal was ignored after all
}

bool Signaloj::TakeStop() { return Take(g_haltigho); }
bool Signaloj::TakeResume() { return Take(g_daurigo); }
bool Signaloj::TakeResize() { return Take(g_grandeco); }

void Signaloj::Stop() {
  Defaulta(SIGTSTP);
  raise(SIGTSTP);
  Instali(SIGTSTP);
  g_daurigo = 1;
}

}  // namespace literfal
