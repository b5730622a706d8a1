// SPDX-License-Identifier: GPL-2.0-or-later
// The console program's text terminal: termios and the standard VT100/ANSI sequences.
// Keys are read one at a time without echo (see klavoj.h for how bytes become keys), the
// name is read as a line with the terminal's own echo and editing, every wait blocks in
// poll(), and the terminal's own mode comes back on every way out.
//
// The game plays on the terminal's alternate screen, and every way out goes back to the
// normal one with the cursor shown (none of that on a dumb terminal or when TERM is unset).
//
// Signals (signals.h notes them) are acted on in the waits: one that ends the process
// restores the terminal and ends the program by the same signal; SIGTSTP restores the
// terminal, leaves the alternate screen and stops, and on resume, once the game is in the
// terminal's foreground again, the screen and the mode are put back and a redraw is asked
// for; SIGWINCH asks for a redraw.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "console.h"
#include "ioerror.h"
#include "klavoj.h"
#include "signals.h"

namespace literfal {

// The character set of the terminal, as the locale of the environment names it (LC_ALL,
// LC_CTYPE, LANG), which is how a terminal's user says what it shows. Asked once; the
// program's LC_CTYPE is set from the environment then. Every part of the program that writes
// text of its own choosing to a terminal asks here.
TerminalCharset LocaleCharset();

class Terminal final : public Console {
 public:
  // Checks that standard input and output are terminals (else throws IoError), keeps
  // their mode, installs the signal handlers and switches to reading single keys on the
  // alternate screen.
  Terminal();
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Puts the terminal back into the mode and onto the screen it had at start, the cursor
  // shown. Runs once however often it is called; async-signal-safe (write() of fixed bytes
  // and tcsetattr() only), so signal and terminate handlers may call it.
  static void Restore();

  void CursorVisible(bool visible) override;  // no change on a dumb terminal

  void ClrScr() override;
  void GotoXY(int column, int row) override;
  void Write(std::string_view text) override;
  void WriteLn(std::string_view text) override;
  void Flush() override;  // throws IoError when the terminal cannot be written

  bool KeyPressed() override;  // reads what has arrived, without waiting
  unsigned char ReadKey(const std::function<void()>& redraw) override;
  void WaitKey(const std::function<void()>& redraw) override;
  void Wait(int timeoutMs) override;
  bool TakeRedraw() override;
  std::string ReadLine(const std::function<void()>& prompt) override;
  void Size(int& columns, int& rows) const override;
  TerminalCharset Charset() const override;  // LocaleCharset()

 private:
  enum class Mode { Keys, Line };
  void ApplyMode();
  void EnterScreen();
  void Pump(int timeoutMs);
  short PollInput(int timeoutMs);
  void HandleSignals();
  void AwaitForeground();
  void ReadAvailable(bool hangup);
  [[noreturn]] void Fail(int error, IoDirection direction, const char* file);

  Signals signals_;
  Mode mode_ = Mode::Keys;
  KeyDecoder decoder_;
  long long escapeDeadline_ = 0;  // monotonic ms when a pending sequence counts as ended
  bool redraw_ = false;
  std::string output_;
};

}  // namespace literfal
