// SPDX-License-Identifier: GPL-2.0-or-later
// The game's files as the programs open and read them: the word list and the results file
// are both read from their start into a block of fixed size.
#pragma once

#include <cstddef>
#include <string>

namespace literfal {

// Reads up to `want` bytes of the open file `fd` into `into`, stopping early only at the
// end of the file (an interrupted read is read again); returns the count read. A read
// error closes `fd` and throws IoError for reading `path`.
std::size_t ReadUpTo(int fd, void* into, std::size_t want, const std::string& path);

// True when `name` is a file that can be opened for reading and writing (a folder
// is not). Every failure is false and leaves nothing behind.
bool FILEEXISTS(const std::string& name);

}  // namespace literfal
