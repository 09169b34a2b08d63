// The few operating-system values that cross the platform's headers, in types
// of our own, so that a header says the same thing on Linux and on Windows and
// no caller needs an OS header to use it.
#pragma once

#include <cstdint>

namespace platform {

// An account as the OS numbers it: the user id on Linux. On Windows the
// number names the interactive session the account is logged on to (the
// service starts the client into a session, not for an account name).
using AccountId = std::uint32_t;
using GroupId = std::uint32_t;

// A process as the OS numbers it (a pid on Linux, a process id on Windows).
// 0 never names a process we started; kNoProcess says "none started".
using ProcessId = std::int64_t;
inline constexpr ProcessId kNoProcess = -1;

// An open file, folder, pipe, terminal or socket as the OS hands it out: a
// descriptor on Linux, a HANDLE's (or a SOCKET's) value on Windows. kNoFile
// is neither (INVALID_HANDLE_VALUE and INVALID_SOCKET both read as -1).
using NativeFile = std::intptr_t;
inline constexpr NativeFile kNoFile = -1;

}  // namespace platform
