// SPDX-License-Identifier: GPL-2.0-or-later
#include "terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>

#include "ioerror.h"

namespace literfal {
namespace {

constexpr const char* kInput = "standard input";
constexpr const char* kOutput = "standard output";
// What poll() tells of standard input that a read then takes: input, or its end.
constexpr short kInputEvents = POLLIN | POLLHUP | POLLERR;

// The terminal's alternate screen, the one full-screen programs play on, and the cursor.
// Leaving shows the cursor too, so every way out gives the shell its screen and cursor back.
constexpr std::string_view kEnterScreen = "\x1b[?1049h";
constexpr std::string_view kLeaveScreen = "\x1b[?25h\x1b[?1049l";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";

// Shared with the fault handlers and the terminate handler, so kept outside the object.
termios g_originalMode{};
volatile std::sig_atomic_t g_active = 0;             // the terminal is in our mode
bool g_knowsSequences = false;                       // the terminal knows the sequences above
volatile std::sig_atomic_t g_onAlternateScreen = 0;  // we are on the alternate screen
volatile std::sig_atomic_t g_hidden = 0;             // the cursor is to be hidden there

// Async-signal-safe: write() only. A failed write is left alone: this is a way out.
void WriteDirect(std::string_view bytes) {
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
void LeaveScreen() {
  if (!g_onAlternateScreen) return;
  g_onAlternateScreen = 0;
  WriteDirect(kLeaveScreen);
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

// Standard input and output must be terminals; the input's mode is kept for Restore,
// which is handed on to the signal handlers. Done before they are installed, so that a
// failure leaves none behind.
Signals::Restorer KeepMode() {
  if (!isatty(STDIN_FILENO)) throw IoError(kLegEraro, kInput, "not a terminal");
  if (!isatty(STDOUT_FILENO)) throw IoError(kSkribEraro, kOutput, "not a terminal");
  if (tcgetattr(STDIN_FILENO, &g_originalMode) != 0) {
    throw IoError::FromErrno(errno, IoDirection::Read, kInput);
  }
  return &Terminal::Restore;
}

}  // namespace

Terminal::Terminal() : signals_(KeepMode()) {
  // A dumb terminal, or none named, gets none of the screen and cursor sequences.
  const char* term = std::getenv("TERM");
  g_knowsSequences = term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
  g_active = 1;
  ApplyMode();
  EnterScreen();
}

Terminal::~Terminal() { Restore(); }

void Terminal::Restore() {
  if (!g_active) return;
  g_active = 0;
  LeaveScreen();
  tcsetattr(STDIN_FILENO, TCSADRAIN, &g_originalMode);
}

void Terminal::EnterScreen() {
  if (!g_knowsSequences || g_onAlternateScreen) return;
  g_onAlternateScreen = 1;  // set first: a leave follows even a write that failed half-way
  std::string bytes(kEnterScreen);
  if (g_hidden) bytes += kHideCursor;
  output_.insert(0, bytes);
  Flush();
}

void Terminal::CursorVisible(bool visible) {
  if (g_hidden == !visible) return;
  g_hidden = !visible;
  if (g_onAlternateScreen) output_ += visible ? kShowCursor : kHideCursor;
}

void Terminal::ApplyMode() {
  termios mode = g_originalMode;
  if (mode_ == Mode::Keys) {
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
    if (errno != EINTR) Fail(errno, IoDirection::Write, kInput);
  }
}

void Terminal::Fail(int error, IoDirection direction, const char* file) {
  // A terminal that went away (a hangup, the window closed) makes its operations fail
  // with EIO: that ends the program like the hangup it is, not as a fault.
  signals_.EndIfAsked();
  if (TerminalGone()) signals_.EndBy(SIGHUP);
  throw IoError::FromErrno(error, direction, file);
}

void Terminal::HandleSignals() {
  signals_.EndIfAsked();
  if (signals_.TakeStop()) {
    // Stop with the terminal in its own mode and on its normal screen, so the shell's
    // lines appear there; we go on here after SIGCONT. Until then the terminal is the
    // shell's: nothing restores it on the way out.
    LeaveScreen();
    tcsetattr(STDIN_FILENO, TCSADRAIN, &g_originalMode);
    g_active = 0;
    signals_.Stop();
  }
  if (signals_.TakeResume()) {
    // `kill %1` on the stopped game sends its signal with the resume: the program ends at
    // once, the terminal left as the shell has it. After `bg` it waits, touching nothing.
    signals_.EndIfAsked();
    AwaitForeground();
    g_active = 1;
    EnterScreen();
    ApplyMode();
    redraw_ = true;
  }
  if (signals_.TakeResize()) {
    // A resize while the name is typed is left to the terminal; the menu follows anyway.
    if (mode_ == Mode::Keys) redraw_ = true;
  }
}

void Terminal::AwaitForeground() {
  for (;;) {
    // A terminal that no longer tells (it went away) is left to the next read or write.
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    if (foreground < 0 || foreground == getpgrp()) return;
    // In the background a write may stop the game again and a change of mode does (SIGTTOU):
    // sleep until `fg` resumes it (SIGCONT), looking now and then in case a shell hands the
    // terminal over without one.
    pollfd wake{signals_.WakeFd(), POLLIN, 0};
    if (poll(&wake, 1, 250) > 0) signals_.Drain();
    signals_.EndIfAsked();
    if (signals_.TakeStop()) signals_.Stop();
  }
}

void Terminal::ClrScr() { output_ += "\x1b[H\x1b[2J"; }

void Terminal::GotoXY(int column, int row) {
  output_ += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

void Terminal::Write(std::string_view text) { output_ += text; }

void Terminal::WriteLn(std::string_view text) {
  output_ += text;
  output_ += "\r\n";
}

void Terminal::Flush() {
  std::size_t done = 0;
  while (done < output_.size()) {
    const ssize_t n = write(STDOUT_FILENO, output_.data() + done, output_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    const int error = errno;
    if (n < 0 && error == EINTR) {
      signals_.EndIfAsked();
      continue;
    }
    if (n < 0 && error == EAGAIN) {
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      poll(&out, 1, 100);
      continue;
    }
    output_.clear();
    Fail(n < 0 ? error : EIO, IoDirection::Write, kOutput);
  }
  output_.clear();
}

void Terminal::ReadAvailable(bool hangup) {
  unsigned char buffer[256];
  const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  if (n > 0) {
    for (ssize_t i = 0; i < n; ++i) decoder_.Feed(buffer[i]);
    if (decoder_.Pending()) escapeDeadline_ = MonotonicMs() + kEscapeWaitMs;
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
    if (!hangup) return;
  }
  // End of input or a terminal that went away: the same as a hangup.
  if (n == 0 || errno == EIO || hangup) signals_.EndBy(SIGHUP);
  Fail(errno, IoDirection::Read, kInput);
}

short Terminal::PollInput(int timeoutMs) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals_.WakeFd(), POLLIN, 0}};
  const int ready = poll(fds, 2, timeoutMs);
  if (ready < 0 && errno != EINTR) Fail(errno, IoDirection::Read, kInput);
  if (ready > 0 && (fds[1].revents & POLLIN)) signals_.Drain();
  HandleSignals();
  return ready > 0 ? fds[0].revents : static_cast<short>(0);
}

void Terminal::Pump(int timeoutMs) {
  Flush();
  HandleSignals();
  if (redraw_ || decoder_.HasKey()) timeoutMs = 0;
  if (decoder_.Pending()) {
    const long long left = escapeDeadline_ - MonotonicMs();
    const int rest = left < 0 ? 0 : static_cast<int>(left);
    timeoutMs = (timeoutMs < 0 || rest < timeoutMs) ? rest : timeoutMs;
  }
  const short events = PollInput(timeoutMs);
  if (events & kInputEvents) ReadAvailable((events & POLLIN) == 0);
  if (decoder_.Pending() && MonotonicMs() >= escapeDeadline_) decoder_.EscapeDelayPassed();
}

bool Terminal::KeyPressed() {
  if (!decoder_.HasKey()) Pump(0);
  return decoder_.HasKey();
}

void Terminal::WaitKey(const std::function<void()>& redraw) {
  for (;;) {
    if (TakeRedraw()) redraw();
    if (decoder_.HasKey()) return;
    Pump(-1);
  }
}

unsigned char Terminal::ReadKey(const std::function<void()>& redraw) {
  WaitKey(redraw);
  return decoder_.TakeKey();
}

void Terminal::Wait(int timeoutMs) {
  if (redraw_ || decoder_.HasKey()) return;
  Pump(timeoutMs);
}

bool Terminal::TakeRedraw() {
  const bool asked = redraw_;
  redraw_ = false;
  return asked;
}

std::string Terminal::ReadLine(const std::function<void()>& prompt) {
  mode_ = Mode::Line;
  ApplyMode();
  // Keys typed during the game are not part of the name.
  tcflush(STDIN_FILENO, TCIFLUSH);
  decoder_.Clear();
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
    if ((events & kInputEvents) == 0) continue;
    char buffer[512];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      line.append(buffer, static_cast<std::size_t>(n));
      if (line.find('\n') != std::string::npos) break;
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0 && errno != EIO) Fail(errno, IoDirection::Read, kInput);
    if (n < 0 || (events & POLLHUP)) signals_.EndBy(SIGHUP);
    break;  // Ctrl-D on an empty line ends the name too
  }
  line = line.substr(0, line.find('\n'));
  mode_ = Mode::Keys;
  ApplyMode();
  return line;
}

namespace {

// True when a character set's name, or a locale's, says UTF-8, written as any system writes it.
bool SaysUtf8(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

}  // namespace

TerminalCharset LocaleCharset() {
  static const TerminalCharset charset = [] {
    if (std::setlocale(LC_CTYPE, "") == nullptr) {
      // A locale that is not installed here: its name still says what the terminal shows.
      for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* name = std::getenv(variable);
        if (name == nullptr || *name == '\0') continue;
        return SaysUtf8(name) ? TerminalCharset::Utf8 : TerminalCharset::Ascii;
      }
      return TerminalCharset::Ascii;
    }
    const std::string_view set = ::nl_langinfo(CODESET);
    if (SaysUtf8(set)) return TerminalCharset::Utf8;
    // The "C" locale's, as glibc names it, and as others do.
    if (set == "ANSI_X3.4-1968" || set == "ASCII" || set == "US-ASCII") {
      return TerminalCharset::Ascii;
    }
    return TerminalCharset::EightBit;
  }();
  return charset;
}

TerminalCharset Terminal::Charset() const { return LocaleCharset(); }

void Terminal::Size(int& columns, int& rows) const {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
    columns = rows = 0;
    return;
  }
  columns = size.ws_col;
  rows = size.ws_row;
}

}  // namespace literfal
