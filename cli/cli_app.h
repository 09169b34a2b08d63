// orlussd-cli: the drive operations of the client for scripts and people,
// over the same drive code.
#pragma once

#include <chrono>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

// Exit codes.
inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;  // the drive refused the password
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoDrive = 3;  // no drive of the product, or no bridge library
inline constexpr int kExitFailed = 4;

// How long a command waits for its drive to show up before it reports that
// there is none: right after set-password, unlock or erase the drive is
// re-enumerating for a moment.
inline constexpr std::chrono::milliseconds kDriveReappearWait{5000};

// `args` without the program name. Results go to `out`, messages and
// prompts to `err`; passwords come from `in` with --password-stdin.
int RunCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err, std::chrono::milliseconds driveWait = kDriveReappearWait);
