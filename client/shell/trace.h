// The client's diagnostic trace: when ORLUSSD_TRACE names a file, one line is
// appended per page shown, per pop-up (its text, then its result) and per
// client window message handled. Tests and people read it. No password is
// ever written to it: callers pass page numbers, message texts from the
// language files and message parameters only.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// True when ORLUSSD_TRACE is set (read anew each time, so tests can switch it).
bool TraceEnabled();
// Appends `line` and a line feed to the trace file; nothing when disabled.
void TraceLine(std::string_view line);

}  // namespace shell
