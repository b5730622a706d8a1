// SPDX-License-Identifier: GPL-2.0-or-later
// File failures as the console program reports them: "IO-Error N <file>: <reason>",
// where N is also the program's exit status. The one table of numbers lives here; the
// console program's man page (console/lflinux.6, EXIT STATUS) lists them for the player.
#pragma once

#include <stdexcept>
#include <string>

namespace literfal {

enum class IoDirection { Read, Write };  // reading, writing

// The error numbers, as lflinux(6) documents them under EXIT STATUS.
inline constexpr int kDosieroNeTrovita = 2;  // file not found
inline constexpr int kVojoNeTrovita = 3;     // path not found
inline constexpr int kTroDaDosieroj = 4;     // too many open files
inline constexpr int kAliroRifuzita = 5;     // access denied, read-only file system
inline constexpr int kLegEraro = 100;        // read error, file shorter than needed
inline constexpr int kSkribEraro = 101;      // write error, disk full

// What an error number means, in Esperanto, for the messages a player reads ("aliro
// rifuzita" for 5); "eraro" for a number outside the table.
const char* IoErrorKialo(int number);

// Maps an errno value to its error number; anything unknown becomes 100 while reading
// and 101 while writing.
int IoErrorNumber(int errnum, IoDirection direction);

class IoError : public std::runtime_error {
 public:
  // `kialo`, when given, says in Esperanto what happened where the error number's own
  // meaning (IoErrorKialo) would not be true.
  IoError(int number, std::string file, std::string reason, std::string kialo = {});
  // From an errno value met while reading or writing `file`.
  static IoError FromErrno(int errnum, IoDirection direction, const std::string& file);

  int Number() const { return number_; }
  const std::string& File() const { return file_; }
  const std::string& Reason() const { return reason_; }
  // What happened, in Esperanto, for the messages a player reads.
  std::string Kialo() const { return kialo_.empty() ? IoErrorKialo(number_) : kialo_; }

 private:
  int number_;
  std::string file_;
  std::string reason_;
  std::string kialo_;
};

// The one-line report, without line end: "IO-Error 100 VORTOJ.BIN: file is too short".
std::string IoErrorLine(const IoError& error);

}  // namespace literfal
