// SPDX-License-Identifier: GPL-2.0-or-later
// The signal handling (console/signals): each case in a child process of its own, since
// handlers belong to the whole process.
#include "signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>

namespace literfal {
namespace {

// The terminal's restore, as the signal unit sees it: a line on standard error.
void NoteRestore() {
  constexpr char kLine[] = "restored\n";
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, kLine, sizeof kLine - 1);
}

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

class SignalEnding : public ::testing::TestWithParam<int> {};

// The handler only notes the signal and wakes the wait; the wait restores the terminal
// and the program ends by that same signal.
TEST_P(SignalEnding, IsNotedThenEndsByTheSameSignalAfterTheRestore) {
  const int signo = GetParam();
  EXPECT_EXIT(
      {
        Signals signals(NoteRestore);
        raise(signo);
        if (!Readable(signals.WakeFd())) _exit(2);  // the wait would sleep on
        signals.EndIfAsked();
        _exit(3);
      },
      ::testing::KilledBySignal(signo), "^restored\n$");
}

// Every signal whose default action ends the process and that comes from outside (the
// terminal shows it for one of each kind: console.e2e.Terminalo).
INSTANTIATE_TEST_SUITE_P(Table, SignalEnding,
                         ::testing::Values(SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,
                                           SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                                           SIGIO, SIGSTKFLT, SIGPWR, SIGRTMIN, SIGRTMIN + 5,
                                           SIGRTMAX));

TEST(Signals, ResizeIsTakenOnceAndTheDrainedPipeLetsTheWaitSleep) {
  EXPECT_EXIT(
      {
        Signals signals(NoteRestore);
        if (signals.TakeResize() || Readable(signals.WakeFd())) _exit(2);
        raise(SIGWINCH);
        raise(SIGWINCH);
        if (!Readable(signals.WakeFd())) _exit(3);
        if (!signals.TakeResize() || signals.TakeResize()) _exit(4);
        signals.Drain();
        // A pipe left readable would turn every wait into a busy loop.
        if (Readable(signals.WakeFd())) _exit(5);
        if (signals.TakeStop() || signals.TakeResume()) _exit(6);
        signals.EndIfAsked();  // nothing that ends the program came
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

void EarlierHandler(int) {
  constexpr char kLine[] = "earlier\n";
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, kLine, sizeof kLine - 1);
}

TEST(Signals, IgnoredSignalsStayIgnoredAndEarlierHandlersAreKept) {
  EXPECT_EXIT(
      {
        std::signal(SIGHUP, SIG_IGN);  // started with nohup
        std::signal(SIGWINCH, SIG_IGN);
        std::signal(SIGPROF, EarlierHandler);  // a profiler's
        Signals signals(NoteRestore);
        raise(SIGHUP);
        raise(SIGWINCH);
        raise(SIGPROF);
        if (Readable(signals.WakeFd()) || signals.TakeResize()) _exit(2);
        signals.EndIfAsked();
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "^earlier\n$");
}

// A fault cannot wait for the loop: its handler restores the terminal itself and hands
// the signal on to what was there before, the default action or an earlier handler.
TEST(Signals, FaultRestoresAndGoesOnToWhatWasThereBefore) {
  for (int signo : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP}) {
    EXPECT_EXIT(
        {
          std::signal(signo, SIG_DFL);  // not AddressSanitizer's handler: the default action
          Signals signals(NoteRestore);
          raise(signo);
          _exit(2);
        },
        ::testing::KilledBySignal(signo), "^restored\n$")
        << signo;
  }
  EXPECT_EXIT(
      {
        std::signal(SIGBUS, [](int) {
          EarlierHandler(SIGBUS);
          _exit(7);
        });
        Signals signals(NoteRestore);
        raise(SIGBUS);
        _exit(2);
      },
      ::testing::ExitedWithCode(7), "^restored\nearlier\n$");
}

}  // namespace
}  // namespace literfal
