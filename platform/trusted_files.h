// Whether files are root's alone: what a program running as root executes or
// loads must not be changeable by anyone else, neither the file nor any
// folder on its way from "/", or that person could run code as root.
#pragma once

#include <string>

namespace platform {

// Empty when `path` (resolved through its symbolic links) and every folder
// above it belong to root and only root can write them; otherwise a sentence
// naming the first that does not. A folder that all may write but whose
// sticky bit is set (/tmp) passes when root owns it: others may add entries
// there, but not rename or replace root's.
std::string RootOnlyProblem(const std::string& path);

// RootOnlyProblem for `folder` and for everything below it.
std::string RootOnlyTreeProblem(const std::string& folder);

}  // namespace platform
