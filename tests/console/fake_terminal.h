// SPDX-License-Identifier: GPL-2.0-or-later
// A terminal and a clock for the console program without a terminal: an 80x25 screen of
// bytes that follows the cursor, a log of the calls, keys typed through the real key
// decoder, a window size the test sets, and a clock that moves only while the program
// waits. The test says what it waits for, as the pseudo-terminal tests do: a step holds a
// condition on what the program has shown, what to do once it holds, and what to poke
// (type) at each wait until then.
//
//   testing::FakeTerminal t;
//   t.Type("2");  // the menu's choice: the information screen
//   t.Expect("the information screen",
//            [&] { return t.screen_[1].starts_with("                        LITERFAL"); },
//            [&] { t.Type("4"); });  // leaves the screen and is the menu's choice: the end
//   Lflinux program(t, t.clock, vortaro, letters, rezultoj);
//   program.ONCREATE();
//   program.MAINMENU();
//   EXPECT_TRUE(t.Done());
//
// The screens a test expects are written in the test, or taken from the program's own texts
// (core/informoj.h); there is no recorded output to regenerate. When a step never comes, the
// failure prints the whole screen: after a change on purpose, that is what to copy.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "horlogho.h"
#include "klavoj.h"

namespace literfal::testing {

// Time stands still but while the program waits.
class FakeClock final : public Horlogho {
 public:
  std::int64_t micro = 10LL * 3600 * 1000000;  // 10:00 in the morning
  Tempo Nun() override { return {static_cast<std::int32_t>(micro / 10000), micro}; }
};

// Thrown out of the program when a test's step can never come: the program waits for a key
// and nothing is left to type, or the simulated time ran out.
struct Stuck : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class FakeTerminal final : public Console {
 public:
  FakeTerminal() { ClrScr(); }

  // ---- Writing --------------------------------------------------------------------------
  void ClrScr() override {
    for (auto& line : screen_) line = std::string(80, ' ');
    column_ = row_ = 1;
    log_.push_back("clear");
  }
  void GotoXY(int c, int r) override {
    column_ = c;
    row_ = r;
    log_.push_back("goto " + std::to_string(c) + "," + std::to_string(r));
  }
  void Write(std::string_view text) override {
    Put(text);
    log_.push_back("write " + std::string(text));
  }
  void WriteLn(std::string_view text) override {
    Put(text);
    column_ = 1;
    ++row_;
    log_.push_back("writeln " + std::string(text));
  }
  void Flush() override { log_.push_back("flush"); }
  void CursorVisible(bool visible) override { cursorVisible_ = visible; }

  std::string At(int c, int r, std::size_t n) const { return screen_[r].substr(c - 1, n); }
  // Rows `from` to `to`, 80 bytes each.
  std::vector<std::string> Rows(int from, int to) const {
    return std::vector<std::string>(screen_.begin() + from, screen_.begin() + to + 1);
  }

  std::array<std::string, 26> screen_;
  int column_ = 1, row_ = 1;
  std::vector<std::string> log_;
  bool cursorVisible_ = true;

  // ---- Keys, waits and the size ------------------------------------------------------------

  // Bytes that arrive together; nothing follows them within the Escape delay.
  void Type(std::string_view bytes) {
    for (char c : bytes) decoder_.Feed(static_cast<unsigned char>(c));
    decoder_.EscapeDelayPassed();
  }
  // The line the name prompt reads next (without its Enter).
  void TypeLine(std::string line) { line_ = std::move(line); }
  // The window takes a new size; the program is told as by SIGWINCH.
  void Resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    redraw_ = true;
  }

  // What the test waits for next: until `until` holds, `poke` runs at each wait of the
  // program; then `then` runs once.
  void Expect(std::string what, std::function<bool()> until, std::function<void()> then,
              std::function<void()> poke = nullptr) {
    steps_.push_back({std::move(what), std::move(until), std::move(then), std::move(poke)});
  }
  bool Done() const { return steps_.empty(); }

  bool KeyPressed() override { return decoder_.HasKey(); }
  unsigned char ReadKey(const std::function<void()>& redraw) override {
    WaitKey(redraw);
    return decoder_.TakeKey();
  }
  void WaitKey(const std::function<void()>& redraw) override {
    for (;;) {
      if (TakeRedraw()) redraw();
      if (decoder_.HasKey()) return;
      Idle(10, true);
    }
  }
  void Wait(int timeoutMs) override {
    if (redraw_ || decoder_.HasKey()) return;
    Idle(timeoutMs < 0 ? 10 : timeoutMs, timeoutMs < 0);
  }
  bool TakeRedraw() override {
    const bool asked = redraw_;
    redraw_ = false;
    return asked;
  }
  std::string ReadLine(const std::function<void()>& prompt) override {
    decoder_.Clear();  // keys typed during the game are not part of the name
    cursorVisible_ = true;
    ++prompts_;
    prompt();
    while (!line_) Idle(10, true);
    std::string line = std::move(*line_);
    line_.reset();
    return line;
  }
  void Size(int& columns, int& rows) const override {
    columns = columns_;
    rows = rows_;
  }
  TerminalCharset Charset() const override { return charset; }

  FakeClock clock;
  TerminalCharset charset = TerminalCharset::Utf8;  // as the test sets it
  int prompts_ = 0;                                 // name prompts shown

 private:
  struct Step {
    std::string what;
    std::function<bool()> until;
    std::function<void()> then, poke;
  };
  static constexpr std::int64_t kLimit = 3600LL * 1000000;  // an hour of play at most

  void Put(std::string_view text) {
    for (char ch : text) {
      ASSERT_LE(column_, 80);
      ASSERT_LE(row_, 25);
      screen_[row_][column_ - 1] = ch;
      ++column_;
    }
  }

  // The program waits `ms`, or for a key when `forKey`: the test's steps act, and time goes on.
  void Idle(int ms, bool forKey) {
    if (start_ == 0) start_ = clock.micro;
    while (!steps_.empty() && steps_.front().until()) {
      const auto then = std::move(steps_.front().then);
      steps_.pop_front();
      if (then) then();
      if (decoder_.HasKey() || redraw_ || line_) return;
    }
    if (steps_.empty()) {
      if (forKey) throw Stuck("the program waits for a key and the test has nothing left to type");
    } else if (steps_.front().poke) {
      steps_.front().poke();
    } else if (forKey) {
      ADD_FAILURE() << "waited for " << steps_.front().what << "; screen:\n" << Screen();
      throw Stuck("waited for " + steps_.front().what);
    }
    clock.micro += static_cast<std::int64_t>(ms) * 1000;
    if (clock.micro - start_ > kLimit) {
      ADD_FAILURE() << "waited an hour of play for "
                    << (steps_.empty() ? "nothing" : steps_.front().what) << "; screen:\n"
                    << Screen();
      throw Stuck("out of time");
    }
  }

  std::string Screen() const {
    std::string text;
    for (int r = 1; r <= 25; ++r) text += screen_[r] + "\n";
    return text;
  }

  KeyDecoder decoder_;
  std::optional<std::string> line_;
  bool redraw_ = false;
  int columns_ = 80, rows_ = 25;
  std::deque<Step> steps_;
  std::int64_t start_ = 0;
};

}  // namespace literfal::testing
