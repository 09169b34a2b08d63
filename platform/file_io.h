// Files through open files (descriptors on Linux, handles on Windows): written
// in full, created under a name of their own, checked against the name that
// led to them, read back. Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os_types.h"

namespace platform {

// Opens `path` for writing, created (mode 0644 before the umask) or emptied.
// The open file, or kNoFile.
NativeFile CreateFileForWriting(const std::string& path);

// Writes all `size` bytes, however many calls it takes. False on a failure.
bool WriteAll(NativeFile fd, const char* data, std::size_t size);

// Closes `fd`; false when the close reported an error (data may be lost).
bool CloseFile(NativeFile fd);

// Creates a new empty file named `prefix` + six random characters + `suffix`,
// open for reading and writing and never passed on to a started program. The
// open file and its name in `path`, or kNoFile.
NativeFile CreateUniqueFile(const std::string& prefix, const std::string& suffix,
                            std::string* path);

// Whether `path` itself (a link is not followed) is the file open on `fd`.
bool PathNamesOpenFile(const std::string& path, NativeFile fd);

// A stream that reads the file open on `fd` from its beginning, through an
// open file of its own: `fd` stays open. Null on a failure.
std::FILE* ReadFromStart(NativeFile fd);

// Writes `bytes` to a new hidden file beside `path` (synced) and renames it
// over `path`, so that no reader, in this process or another, ever finds half
// a file there. An existing file keeps its mode; the target of a symbolic link
// is replaced, not the link. On a failure nothing is left beside `path`.
bool ReplaceFile(const std::string& path, std::string_view bytes);

// The whole content of the file `path` names; nothing when it cannot be read,
// with `missing` (may be null) saying whether nothing is there at all.
std::optional<std::string> ReadWholeFile(const std::string& path, bool* missing = nullptr);

// Removes the file `path` names (a link itself, not its target).
bool RemoveFile(const std::string& path);

// Opens the folder at the absolute `path`, making what is missing (mode 0700),
// for files that nobody but the effective user may change: from the first
// folder of the path that is that user's own, every folder down to `path` must
// be theirs, writable by nobody else (a sticky folder such as /tmp aside) and
// reached without following a link
// (links above it, an administrator's, are followed). The open folder, or
// kNoFile with the reason in `problem`. On Windows, where who may change a
// folder is its access list's to say, the folders are made and opened
// without following a reparse point, and ownership is not compared.
NativeFile OpenOwnFolder(const std::string& path, std::string* problem = nullptr);

// Whether `name` in the folder open on `folderFd` is a plain file (not a link)
// of the effective user's that holds exactly `bytes`.
bool FileAtHolds(NativeFile folderFd, const std::string& name, std::string_view bytes);

// ReplaceFile for `name` in the folder open on `folderFd`: a link there is
// replaced itself, never followed.
bool ReplaceFileAt(NativeFile folderFd, const std::string& name, std::string_view bytes);

// The folder `path` names, open for the *At calls; kNoFile on a failure.
NativeFile OpenFolder(const std::string& path);

// A file written in a folder before anyone can find it there by name, then
// named in one step once it is complete. In a folder others may write, a name
// that exists while the file is written can be swapped for another file.
struct PendingFile {
  NativeFile fd = kNoFile;
  // Empty while the file has no name (O_TMPFILE on Linux); where the file
  // system cannot make such a file (and always on Windows), the hidden name
  // it was created under.
  std::string hiddenName;
};
// In the folder open on `folderFd`: unnamed where the file system allows,
// else under a new name `hiddenPrefix` + six random characters + `hiddenSuffix`.
// `fd` is kNoFile on a failure.
PendingFile CreatePendingFile(NativeFile folderFd, const std::string& hiddenPrefix,
                              const std::string& hiddenSuffix);
// Syncs the file, gives it `name` (replacing a file of that name), syncs the
// folder so the name survives a crash, and checks that `name` leads to the
// file written. False when any step fails or the name leads elsewhere: then
// the file is not under `name` as far as this call can tell. The file stays open.
bool PlacePendingFile(NativeFile folderFd, PendingFile& file, const std::string& name);
// Removes the hidden name if the file still has it there, and closes the file.
void DiscardPendingFile(NativeFile folderFd, PendingFile& file);

}  // namespace platform
