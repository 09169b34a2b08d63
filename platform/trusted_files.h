// Whether files are root's alone: what a program running as root executes or
// loads must not be changeable by anyone else, neither the file nor any
// folder on its way from "/", or that person could run code as root. On
// Windows "root" is the local system, the administrators and the installer
// service, and the owner and access list decide (see access_control.h).
#pragma once

#include <optional>
#include <string>

#include "platform/access_control.h"

namespace platform {

// Empty when `path` (resolved through its symbolic links) and every folder
// above it belong to root and only root can write them; otherwise a sentence
// naming the first that does not. A folder that all may write but whose
// sticky bit is set (/tmp) passes when root owns it: others may add entries
// there, but not rename or replace root's.
std::string RootOnlyProblem(const std::string& path);

// RootOnlyProblem for `folder` and for everything below it.
std::string RootOnlyTreeProblem(const std::string& folder);

// The owner and access list a security descriptor in its text form
// ("O:BAD:(A;;FA;;;SY)") gives, read the way a file's own are read; nothing
// when the text is not one, and always nothing on Linux, which has no such
// lists.
std::optional<AccessFacts> AccessFactsFromSddl(const std::string& sddl);

}  // namespace platform
