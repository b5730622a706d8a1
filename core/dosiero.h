// SPDX-License-Identifier: GPL-2.0-or-later
// The game's files as the programs open and read them: the word list and the results file
// are both read from their start into a block of fixed size, and both must be regular
// files.
#pragma once

#include <cstddef>
#include <string>

#include "ioerror.h"

namespace literfal {

// The reason given for a name that is neither a regular file nor a folder.
inline constexpr const char* kNeRegula = "not a regular file";

// Opens `path` with `flags` (O_RDONLY, O_WRONLY or O_RDWR; no O_CREAT) only when it is a
// regular file or a symbolic link to one, and never waits doing so. A FIFO, a socket or a
// device is refused before it is opened: opening a FIFO, or reading one, can wait for a
// writer for ever, and opening a device can do what that device does on an open. The
// open itself does not wait either (O_NONBLOCK, which a regular file ignores), and the
// file is checked again once open, in case the name changed in between. Returns the
// descriptor (closed on exec); throws IoError for `path` in `direction`: the open's own
// error number, a folder as access denied (5), any other kind of file as access denied,
// kNeRegula.
int OpenRegular(const std::string& path, int flags, IoDirection direction);

// True when `path` names something that is neither a regular file nor a folder: a FIFO,
// a socket or a device, or a symbolic link to one.
bool IsOtherKind(const std::string& path);

// Reads up to `want` bytes of the open file `fd` into `into`, stopping early only at the
// end of the file (an interrupted read is read again); returns the count read. A read
// error closes `fd` and throws IoError for reading `path`.
std::size_t ReadUpTo(int fd, void* into, std::size_t want, const std::string& path);

// True when `name` is a regular file that can be opened for reading and writing (a
// folder, a FIFO, a socket or a device is not). Every failure is false and leaves nothing
// behind.
bool FILEEXISTS(const std::string& name);

}  // namespace literfal
