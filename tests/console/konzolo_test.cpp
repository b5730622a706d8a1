// SPDX-License-Identifier: GPL-2.0-or-later
// The console program's own parts without a terminal: the key decoder, the play screen
// buffer with its drawing routines (through a small screen that follows the cursor), the
// tick rule of the game loop, and the signal handling (each case in a child process of
// its own, since handlers belong to the whole process).
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <string>
#include <vector>

#include "ekran.h"
#include "fake_terminal.h"
#include "horlogho.h"
#include "klavoj.h"
#include "reguloj.h"
#include "signals.h"

namespace literfal {
namespace {

// ---- Keys -------------------------------------------------------------------------------

// A byte string with '|' standing for "nothing more came within the delay".
std::string Decode(std::string_view input) {
  KeyDecoder decoder;
  std::string keys;
  for (char c : input) {
    if (c == '|') {
      decoder.EscapeDelayPassed();
    } else {
      decoder.Feed(static_cast<unsigned char>(c));
    }
    while (decoder.HasKey()) keys += static_cast<char>(decoder.TakeKey());
  }
  return keys;
}

struct KeyCase {
  const char* name;
  std::string input;
  std::string keys;
};

class KeyDecoding : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyDecoding, GivesTheKeys) { EXPECT_EQ(Decode(GetParam().input), GetParam().keys); }

INSTANTIATE_TEST_SUITE_P(
    Table, KeyDecoding,
    ::testing::Values(KeyCase{"PlayKeys", "oOpPqQ 1234", "oOpPqQ 1234"},
                      KeyCase{"LoneEscapeAfterDelay", "\x1b|", "\x1b"},
                      KeyCase{"EscapeWaitsForDelay", "\x1b", ""},
                      KeyCase{"ArrowKeys", "\x1b[A\x1b[B\x1b[C\x1b[D|", ""},
                      KeyCase{"ApplicationArrows", "\x1bOA\x1bOD|", ""},
                      KeyCase{"FunctionKeys", "\x1b[15~\x1b[1;5C\x1bOP\x1b[[A|", ""},
                      KeyCase{"ArrowBetweenKeys", "o\x1b[Dp", "op"},
                      KeyCase{"TwoEscapes", "\x1b\x1b|", "\x1b\x1b"},
                      KeyCase{"EscapeThenArrow", "\x1b\x1b[D|", "\x1b"},
                      KeyCase{"EscapeThenKeyAtOnce",
                              "\x1b"
                              "1",
                              "\x1b"
                              "1"},
                      KeyCase{"UnfinishedSequenceDropped", "\x1b[1;|o", "o"},
                      KeyCase{"ApplicationPrefixDropped", "\x1bO|p", "p"},
                      KeyCase{"ControlByteBreaksSequence", "\x1b[1\x03o", "\x03o"},
                      KeyCase{"OtherBytesPassThrough", "\x7f\x04\xc4\x89", "\x7f\x04\xc4\x89"}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST(KeyDecoder, PendingOnlyWhileASequenceIsOpen) {
  KeyDecoder decoder;
  decoder.Feed(27);
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed('[');
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed('A');
  EXPECT_FALSE(decoder.Pending());
  EXPECT_FALSE(decoder.HasKey());
}

TEST(KeyDecoder, OverlongSequenceEndsTheWait) {
  KeyDecoder decoder;
  decoder.Feed(27);
  decoder.Feed('[');
  for (int i = 0; i < 100 && decoder.Pending(); ++i) decoder.Feed('1');
  EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoder, ClearForgetsKeysAndSequence) {
  KeyDecoder decoder;
  decoder.Feed('o');
  decoder.Feed(27);
  decoder.Clear();
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_FALSE(decoder.Pending());
}

TEST(KeyMapping, PlayKeysInBothCases) {
  const std::vector<std::pair<unsigned char, Komando>> table = {
      {'O', Komando::Maldekstren}, {'o', Komando::Maldekstren},  {'P', Komando::Dekstren},
      {'p', Komando::Dekstren},    {'Q', Komando::Intershanghu}, {'q', Komando::Intershanghu},
      {' ', Komando::Faligu},      {27, Komando::Rezignu},       {'1', Komando::Nenio},
      {'\r', Komando::Nenio},      {0xC4, Komando::Nenio}};
  for (const auto& [key, command] : table) {
    EXPECT_EQ(KomandoFor(key), command) << "key " << int(key);
  }
}

// ---- Screen -----------------------------------------------------------------------------

using testing::FakeTerminal;

class PlayScreen : public ::testing::Test {
 protected:
  PlayScreen() { ekran_.Fono(); }
  void Redraw() { ekran_.REDRAW(stato_, term_); }
  Ekran ekran_;
  Stato stato_;
  FakeTerminal term_;
};

TEST_F(PlayScreen, EmptyScreenIsTheWellInItsFrame) {
  Redraw();
  const std::string wall = std::string(6, '#') + std::string(27, ' ') + std::string(12, '#');
  for (int r = 1; r <= 18; ++r) {
    EXPECT_EQ(term_.At(1, r, 45), wall) << "row " << r;
    if (r != 3) {
      EXPECT_EQ(ekran_.Row(r), wall + std::string(34, ' ')) << "row " << r;
    }
  }
  for (int r = 19; r <= 21; ++r) {
    EXPECT_EQ(ekran_.Row(r), std::string(45, '#') + std::string(34, ' ')) << "row " << r;
  }
  EXPECT_EQ(ekran_.Row(3), wall + std::string(5, ' ') + "Rezulto    0");
  EXPECT_EQ(term_.At(51, 3, 12), "Rezulto    0");
}

TEST_F(PlayScreen, RedrawWritesTheTwentyOneRowsAndNothingElse) {
  term_.log_.clear();
  Redraw();
  ASSERT_EQ(term_.log_.size(), 21u * 3);
  for (int r = 1; r <= 21; ++r) {
    EXPECT_EQ(term_.log_[(r - 1) * 3], "goto 1," + std::to_string(r));
    EXPECT_EQ(term_.log_[(r - 1) * 3 + 1], "write " + ekran_.Row(r));
    EXPECT_EQ(term_.log_[(r - 1) * 3 + 2], "flush");
  }
}

TEST_F(PlayScreen, CellsStandOnTheirColumnsWithMarksAbove) {
  stato_.Cell(0, 0) = 91;  // S with a circumflex, on the top row
  stato_.Cell(8, 8) = 95;  // U with a breve
  stato_.Cell(4, 3) = 'K';
  Redraw();
  EXPECT_EQ(term_.At(8, 1, 1), "^");
  EXPECT_EQ(term_.At(8, 2, 1), "S");
  EXPECT_EQ(term_.At(32, 17, 1), "~");
  EXPECT_EQ(term_.At(32, 18, 1), "U");
  EXPECT_EQ(term_.At(17, 10, 1), "K");
  EXPECT_EQ(term_.At(17, 9, 1), " ");
  EXPECT_EQ(term_.At(7, 2, 1), " ");
  EXPECT_EQ(term_.At(9, 2, 1), " ");
}

TEST_F(PlayScreen, BmdRewritesTheCellsTwoRowsAndRestsTheCursor) {
  Redraw();
  stato_.Cell(3, 4) = 93;
  term_.log_.clear();
  ekran_.BMD(stato_, 3, 4, term_);
  const std::vector<std::string> expected = {"goto 1,7", "writeln " + ekran_.Row(7),
                                             "flush",    "writeln " + ekran_.Row(8),
                                             "flush",    "goto 1,1",
                                             "flush"};
  EXPECT_EQ(term_.log_, expected);
  EXPECT_EQ(term_.At(20, 7, 1), "^");
  EXPECT_EQ(term_.At(20, 8, 1), "C");
  EXPECT_EQ(term_.column_, 1);
  EXPECT_EQ(term_.row_, 1);
  // Plain letter, then empty: the mark goes with the accent.
  stato_.Cell(3, 4) = 'A';
  ekran_.BMD(stato_, 3, 4, term_);
  EXPECT_EQ(term_.At(20, 7, 2), "  ");
  EXPECT_EQ(term_.At(20, 8, 1), "A");
  stato_.Cell(3, 4) = ' ';
  ekran_.BMD(stato_, 3, 4, term_);
  EXPECT_EQ(term_.At(20, 8, 1), " ");
}

TEST_F(PlayScreen, LastWordsMoveUpAndTheNewestStandsOnRowSixteen) {
  ekran_.AldonuVorton("XYZ", 8);
  Redraw();
  EXPECT_EQ(ekran_.Lasta(4), "      8 XYZ");
  EXPECT_EQ(term_.At(51, 16, 19), "      8 XYZ        ");
  EXPECT_EQ(term_.At(51, 14, 11), std::string(11, ' '));
  ekran_.AldonuVorton(std::string("]AR") + char(95), 2187);
  Redraw();
  EXPECT_EQ(term_.At(51, 14, 11), "      8 XYZ");
  EXPECT_EQ(term_.At(51, 16, 12), "   2187 CARU");
  EXPECT_EQ(term_.At(51, 15, 12), "        ^  ~");
  for (int i = 0; i < 3; ++i) ekran_.AldonuVorton("AB", 27);
  Redraw();
  EXPECT_EQ(ekran_.Lasta(1), "   2187 ]AR_");
  // The shorter entries on rows 12 and 16 blank what the longer ones left there.
  EXPECT_EQ(term_.At(51, 10, 12), "   2187 CARU");
  EXPECT_EQ(term_.At(51, 12, 12), "     27 AB  ");
  EXPECT_EQ(term_.At(51, 11, 12), std::string(12, ' '));
}

TEST_F(PlayScreen, ScoreLabelGrowsWithBigScores) {
  stato_.REZULTO = 99999;
  Redraw();
  EXPECT_EQ(ekran_.Row(3).size(), 62u);
  EXPECT_EQ(term_.At(51, 3, 12), "Rezulto99999");
  stato_.REZULTO = 1234567;
  Redraw();
  EXPECT_EQ(ekran_.Row(3).size(), 64u);
  EXPECT_EQ(term_.At(51, 3, 14), "Rezulto1234567");
}

TEST_F(PlayScreen, EmptyingLastaClearsTheList) {
  ekran_.AldonuVorton("ABC", 8);
  ekran_.MalplenigiLASTA();
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(ekran_.Lasta(k), "");
}

// ---- Tick rule --------------------------------------------------------------------------

struct TickCase {
  std::int32_t now, last;
  std::int16_t interval;
  bool tick;
  std::int32_t lastAfter;
};

TEST(TickRule, StrictlyMoreThanIntervalDivTen) {
  const std::vector<TickCase> table = {
      {51, 0, 500, true, 51},      // the first pass of a game ticks at once
      {50, 0, 500, false, 0},      // but not in the first half second after midnight
      {151, 100, 500, true, 151},  // 51 hundredths at the start
      {150, 100, 500, false, 100},
      {106, 100, 50, true, 106},  // 6 hundredths at the fastest
      {105, 100, 50, false, 100},
      {110, 100, 99, true, 110},  // interval div 10 is an integer division
      {109, 100, 99, false, 100},
      {20, 8639990, 500, false, 20},  // the day turned: no tick, last := now
  };
  for (const TickCase& c : table) {
    std::int32_t last = c.last;
    EXPECT_EQ(TikoVenis(c.now, last, c.interval), c.tick) << c.now << " " << c.last;
    EXPECT_EQ(last, c.lastAfter) << c.now << " " << c.last;
  }
}

TEST(TickRule, SleepLastsUntilTheDueHundredth) {
  // last 100, interval 500: due in hundredth 151, which begins at 1,510,000 microseconds.
  EXPECT_EQ(AtendoMs(1000000, 100, 500), 510);
  EXPECT_EQ(AtendoMs(1505001, 100, 500), 5);
  EXPECT_EQ(AtendoMs(1510000, 100, 500), 0);
  EXPECT_EQ(AtendoMs(2000000, 100, 500), 0);
  EXPECT_EQ(AtendoMs(0, 8639990, 500, 1000), 1000);  // capped: the clock may jump
  // The tick rule agrees: at the due time a tick fires, a microsecond earlier none.
  std::int32_t last = 100;
  EXPECT_FALSE(TikoVenis(1509999 / 10000, last, 500));
  EXPECT_TRUE(TikoVenis(1510000 / 10000, last, 500));
}

// ---- Signals ----------------------------------------------------------------------------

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
