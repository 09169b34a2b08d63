// A folder whose changes a process running as root acts on (the letter map
// the service watches): made and opened without following links, and taken
// only while nobody else can change what is in it.
#pragma once

#include <string>

namespace platform {

// Opens the folder `path`, creating it and the folder holding it when they are
// missing. The folder must belong to this process's user and be writable by
// nobody else; the folder holding it must belong to this user or to root and
// be writable by nobody else unless it is sticky (as /tmp is). Neither may be
// a link. The descriptor (read-only, closed on exec), or -1 with the reason
// in `problem`.
int OpenPrivateFolder(const std::string& path, std::string* problem);

}  // namespace platform
