// SPDX-License-Identifier: GPL-2.0-or-later
// Loading the meanings of the words from "SIGNIFOJ.TXT" in the working folder, as the
// desktop programs do. The meanings are an extra: a missing or damaged file costs the
// game nothing but them, so loading never throws and says in one line what went wrong.
#pragma once

#include <optional>
#include <string>

#include "signifoj.h"

namespace literfal {

// The file's meanings, or nothing with the reason in `noto`: "SIGNIFOJ.TXT: dosiero ne
// trovita (No such file or directory)", "SIGNIFOJ.TXT: line 7: ...". Like the other data
// files, it must be a regular file (a FIFO is refused, never waited on).
std::optional<Signifoj> LoadSignifoj(std::string& noto, const std::string& path = kSignifojDosiero);

}  // namespace literfal
