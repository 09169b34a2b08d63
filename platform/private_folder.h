// A folder whose changes a process running as root acts on (the letter map
// the service watches): made and opened without following links, and taken
// only while nobody else can change what is in it.
#pragma once

#include <string>

#include "platform/os_types.h"

namespace platform {

// Opens the folder `path`, creating it and the folder holding it when they are
// missing. The folder must belong to this process's user and be writable by
// nobody else; the folder holding it must belong to this user or to root and
// be writable by nobody else unless it is sticky (as /tmp is). Neither may be
// a link. The open folder (read-only, not inherited by started programs), or
// kNoFile with the reason in `problem`. On Windows owners and access lists
// are not compared here (trusted_files.h decides what the service may trust);
// the folders are made and opened without following a reparse point.
NativeFile OpenPrivateFolder(const std::string& path, std::string* problem);

}  // namespace platform
