// Files through open descriptors: written in full, created under a name of
// their own, checked against the name that led to them, read back.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// Opens `path` for writing, created (mode 0644 before the umask) or emptied.
// The descriptor, or -1.
int CreateFileForWriting(const std::string& path);

// Writes all `size` bytes, however many calls it takes. False on a failure.
bool WriteAll(int fd, const char* data, std::size_t size);

// Closes `fd`; false when the close reported an error (data may be lost).
bool CloseFile(int fd);

// Creates a new empty file named `prefix` + six random characters + `suffix`,
// open for reading and writing and never passed on to a started program. Its
// descriptor and its name in `path`, or -1.
int CreateUniqueFile(const std::string& prefix, const std::string& suffix, std::string* path);

// Whether `path` itself (a link is not followed) is the file open on `fd`.
bool PathNamesOpenFile(const std::string& path, int fd);

// A stream that reads the file open on `fd` from its beginning, through a
// descriptor of its own: `fd` stays open. Null on a failure.
std::FILE* ReadFromStart(int fd);

// Writes `bytes` to a new hidden file beside `path` (synced) and renames it
// over `path`, so that no reader, in this process or another, ever finds half
// a file there. An existing file keeps its mode; the target of a symbolic link
// is replaced, not the link. On a failure nothing is left beside `path`.
bool ReplaceFile(const std::string& path, std::string_view bytes);

// Removes the file `path` names (a link itself, not its target).
bool RemoveFile(const std::string& path);

}  // namespace platform
