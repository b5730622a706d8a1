// SPDX-License-Identifier: GPL-2.0-or-later
// What the console program asks of its text terminal beyond writing (Output): the keys, the
// waits, the name line, the cursor, the window's size and its character set. Terminal is the real
// one; the tests drive the program through one of their own.
#pragma once

#include <functional>
#include <string>

#include "ekran.h"
#include "nomo.h"

namespace literfal {

class Console : public Output {
 public:
  // Hides the cursor (during play) or shows it again.
  virtual void CursorVisible(bool visible) = 0;

  // True when a key is waiting; does not wait.
  virtual bool KeyPressed() = 0;
  // Waits until a key is waiting and takes it; `redraw` runs after a resize or a resume.
  virtual unsigned char ReadKey(const std::function<void()>& redraw) = 0;
  // Waits until a key is waiting, without taking it.
  virtual void WaitKey(const std::function<void()>& redraw) = 0;
  // Waits until a key arrives, a redraw is asked for, or `timeoutMs` passes (-1: no limit).
  virtual void Wait(int timeoutMs) = 0;
  // True once after a resize or a resume: the screen is to be drawn again.
  virtual bool TakeRedraw() = 0;

  // Reads one line with echo and line editing, the cursor shown. Keys typed before it are
  // dropped; `prompt` is drawn once the terminal is ready, and again after a resume.
  virtual std::string ReadLine(const std::function<void()>& prompt) = 0;

  // The window's size; 0 when the terminal does not tell.
  virtual void Size(int& columns, int& rows) const = 0;

  // The character set the terminal shows: what may be written of a name (nomo.h).
  virtual TerminalCharset Charset() const = 0;
};

}  // namespace literfal
