// SPDX-License-Identifier: GPL-2.0-or-later
#include "terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "ioerror.h"

namespace literfal {
namespace {

constexpr const char* kEnigo = "standard input";
constexpr const char* kEligo = "standard output";
// What poll() tells of standard input that a read then takes: input, or its end.
constexpr short kEnigaj = POLLIN | POLLHUP | POLLERR;

// The terminal's alternate screen, the one full-screen programs play on, and the cursor.
// Leaving shows the cursor too, so every way out gives the shell its screen and cursor back.
constexpr std::string_view kEniri = "\x1b[?1049h";
constexpr std::string_view kForlasi = "\x1b[?25h\x1b[?1049l";
constexpr std::string_view kKasiKursoron = "\x1b[?25l";
constexpr std::string_view kMontriKursoron = "\x1b[?25h";

// Shared with the fault handlers and the terminate handler, so kept outside the object.
termios g_originala{};
volatile std::sig_atomic_t g_aktiva = 0;       // the terminal is in our mode
bool g_sekvencoj = false;                      // the terminal knows the sequences above
volatile std::sig_atomic_t g_alternativa = 0;  // we are on the alternate screen
volatile std::sig_atomic_t g_kasita = 0;       // the cursor is to be hidden there

// Async-signal-safe: write() only. A failed write is left alone: this is a way out.
void SkribiRekte(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

// Back to the normal screen with the cursor shown; async-signal-safe.
void ForlasiEkranon() {
  if (!g_alternativa) return;
  g_alternativa = 0;
  SkribiRekte(kForlasi);
}

long long MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The terminal hung up: a write then fails with EIO, and that is a hangup, not a fault.
bool TerminalGone() {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  return poll(&in, 1, 0) > 0 && (in.revents & POLLHUP);
}

// Standard input and output must be terminals; the input's mode is kept for Restarigi,
// which is handed on to the signal handlers. Done before they are installed, so that a
// failure leaves none behind.
Signaloj::Restarigilo KonserviReghimon() {
  if (!isatty(STDIN_FILENO)) throw IoError(kLegEraro, kEnigo, "not a terminal");
  if (!isatty(STDOUT_FILENO)) throw IoError(kSkribEraro, kEligo, "not a terminal");
  if (tcgetattr(STDIN_FILENO, &g_originala) != 0) {
    throw IoError::FromErrno(errno, IoDirekto::Legi, kEnigo);
  }
  return &Terminalo::Restarigi;
}

}  // namespace

Terminalo::Terminalo() : signaloj_(KonserviReghimon()) {
  // A dumb terminal, or none named, gets none of the screen and cursor sequences.
  const char* term = std::getenv("TERM");
  g_sekvencoj = term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
  g_aktiva = 1;
  ApplyMode();
  EniriEkranon();
}

Terminalo::~Terminalo() { Restarigi(); }

void Terminalo::Restarigi() {
  if (!g_aktiva) return;
  g_aktiva = 0;
  ForlasiEkranon();
  tcsetattr(STDIN_FILENO, TCSADRAIN, &g_originala);
}

void Terminalo::EniriEkranon() {
  if (!g_sekvencoj || g_alternativa) return;
  g_alternativa = 1;  // set first: a leave follows even a write that failed half-way
  std::string bytes(kEniri);
  if (g_kasita) bytes += kKasiKursoron;
  eligo_.insert(0, bytes);
  Flush();
}

void Terminalo::CursorVisible(bool visible) {
  if (g_kasita == !visible) return;
  g_kasita = !visible;
  if (g_alternativa) eligo_ += visible ? kMontriKursoron : kKasiKursoron;
}

void Terminalo::ApplyMode() {
  termios mode = g_originala;
  if (modo_ == Modo::Klavoj) {
    // One key at a time, no echo; Ctrl-C and Ctrl-Z still reach us as signals, and
    // Ctrl-S no longer freezes the screen.
    mode.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
    mode.c_lflag |= ISIG;
    mode.c_iflag &= ~(IXON | ISTRIP);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
  } else {
    // The name prompt: the terminal's own line editing and echo.
    mode.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG;
    mode.c_iflag |= ICRNL;
    mode.c_iflag &= ~(INLCR | IGNCR);
  }
  while (tcsetattr(STDIN_FILENO, TCSADRAIN, &mode) != 0) {
    if (errno != EINTR) Fail(errno, IoDirekto::Skribi, kEnigo);
  }
}

void Terminalo::Fail(int error, IoDirekto direkto, const char* file) {
  // A terminal that went away (a hangup, the window closed) makes its operations fail
  // with EIO: that ends the program like the hangup it is, not as a fault.
  signaloj_.EndIfAsked();
  if (TerminalGone()) signaloj_.EndBy(SIGHUP);
  throw IoError::FromErrno(error, direkto, file);
}

void Terminalo::HandleSignals() {
  signaloj_.EndIfAsked();
  if (signaloj_.TakeStop()) {
    // Stop with the terminal in its own mode and on its normal screen, so the shell's
    // lines appear there; we go on here after SIGCONT. Until then the terminal is the
    // shell's: nothing restores it on the way out.
    ForlasiEkranon();
    tcsetattr(STDIN_FILENO, TCSADRAIN, &g_originala);
    g_aktiva = 0;
    signaloj_.Stop();
  }
  if (signaloj_.TakeResume()) {
    // `kill %1` on the stopped game sends its signal with the resume: the program ends at
    // once, the terminal left as the shell has it. After `bg` it waits, touching nothing.
    signaloj_.EndIfAsked();
    AwaitForeground();
    g_aktiva = 1;
    EniriEkranon();
    ApplyMode();
    redraw_ = true;
  }
  if (signaloj_.TakeResize()) {
    // A resize while the name is typed is left to the terminal; the menu follows anyway.
    if (modo_ == Modo::Klavoj) redraw_ = true;
  }
}

void Terminalo::AwaitForeground() {
  for (;;) {
    // A terminal that no longer tells (it went away) is left to the next read or write.
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    if (foreground < 0 || foreground == getpgrp()) return;
    // In the background a write may stop the game again and a change of mode does (SIGTTOU):
    // sleep until `fg` resumes it (SIGCONT), looking now and then in case a shell hands the
    // terminal over without one.
    pollfd wake{signaloj_.WakeFd(), POLLIN, 0};
    if (poll(&wake, 1, 250) > 0) signaloj_.Drain();
    signaloj_.EndIfAsked();
    if (signaloj_.TakeStop()) signaloj_.Stop();
  }
}

void Terminalo::ClrScr() { eligo_ += "\x1b[H\x1b[2J"; }

void Terminalo::GotoXY(int column, int row) {
  eligo_ += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

void Terminalo::Write(std::string_view text) { eligo_ += text; }

void Terminalo::WriteLn(std::string_view text) {
  eligo_ += text;
  eligo_ += "\r\n";
}

void Terminalo::Flush() {
  std::size_t done = 0;
  while (done < eligo_.size()) {
    const ssize_t n = write(STDOUT_FILENO, eligo_.data() + done, eligo_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    const int error = errno;
    if (n < 0 && error == EINTR) {
      signaloj_.EndIfAsked();
      continue;
    }
    if (n < 0 && error == EAGAIN) {
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      poll(&out, 1, 100);
      continue;
    }
    eligo_.clear();
    Fail(n < 0 ? error : EIO, IoDirekto::Skribi, kEligo);
  }
  eligo_.clear();
}

void Terminalo::ReadAvailable(bool hangup) {
  unsigned char buffer[256];
  const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  if (n > 0) {
    for (ssize_t i = 0; i < n; ++i) dekodilo_.Feed(buffer[i]);
    if (dekodilo_.Pending()) eskapoLimo_ = MonotonicMs() + kEskapoAtendoMs;
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
    if (!hangup) return;
  }
  // End of input or a terminal that went away: the same as a hangup.
  if (n == 0 || errno == EIO || hangup) signaloj_.EndBy(SIGHUP);
  Fail(errno, IoDirekto::Legi, kEnigo);
}

short Terminalo::PollInput(int timeoutMs) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signaloj_.WakeFd(), POLLIN, 0}};
  const int ready = poll(fds, 2, timeoutMs);
  if (ready < 0 && errno != EINTR) Fail(errno, IoDirekto::Legi, kEnigo);
  if (ready > 0 && (fds[1].revents & POLLIN)) signaloj_.Drain();
  HandleSignals();
  return ready > 0 ? fds[0].revents : static_cast<short>(0);
}

void Terminalo::Pump(int timeoutMs) {
  Flush();
  HandleSignals();
  if (redraw_ || dekodilo_.HasKey()) timeoutMs = 0;
  if (dekodilo_.Pending()) {
    const long long left = eskapoLimo_ - MonotonicMs();
    const int rest = left < 0 ? 0 : static_cast<int>(left);
    timeoutMs = (timeoutMs < 0 || rest < timeoutMs) ? rest : timeoutMs;
  }
  const short events = PollInput(timeoutMs);
  if (events & kEnigaj) ReadAvailable((events & POLLIN) == 0);
  if (dekodilo_.Pending() && MonotonicMs() >= eskapoLimo_) dekodilo_.Pause();
}

bool Terminalo::KeyPressed() {
  if (!dekodilo_.HasKey()) Pump(0);
  return dekodilo_.HasKey();
}

void Terminalo::WaitKey(const std::function<void()>& redraw) {
  for (;;) {
    if (TakeRedraw()) redraw();
    if (dekodilo_.HasKey()) return;
    Pump(-1);
  }
}

unsigned char Terminalo::ReadKey(const std::function<void()>& redraw) {
  WaitKey(redraw);
  return dekodilo_.TakeKey();
}

void Terminalo::Wait(int timeoutMs) {
  if (redraw_ || dekodilo_.HasKey()) return;
  Pump(timeoutMs);
}

bool Terminalo::TakeRedraw() {
  const bool asked = redraw_;
  redraw_ = false;
  return asked;
}

std::string Terminalo::ReadLine(const std::function<void()>& prompt) {
  modo_ = Modo::Linio;
  ApplyMode();
  // Keys typed during the game are not part of the name.
  tcflush(STDIN_FILENO, TCIFLUSH);
  dekodilo_.Clear();
  CursorVisible(true);
  prompt();
  std::string line;
  for (;;) {
    Flush();
    HandleSignals();
    if (TakeRedraw()) {
      prompt();
      Flush();
    }
    const short events = PollInput(-1);
    if ((events & kEnigaj) == 0) continue;
    char buffer[512];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      line.append(buffer, static_cast<std::size_t>(n));
      if (line.find('\n') != std::string::npos) break;
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0 && errno != EIO) Fail(errno, IoDirekto::Legi, kEnigo);
    if (n < 0 || (events & POLLHUP)) signaloj_.EndBy(SIGHUP);
    break;  // Ctrl-D on an empty line ends the name too
  }
  line = line.substr(0, line.find('\n'));
  modo_ = Modo::Klavoj;
  ApplyMode();
  return line;
}

void Terminalo::Size(int& columns, int& rows) const {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
    columns = rows = 0;
    return;
  }
  columns = size.ws_col;
  rows = size.ws_row;
}

}  // namespace literfal
