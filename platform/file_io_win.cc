/*
 * Windows file layer where NativeFile carries a HANDLE. The *At calls work by turning the open
 * folder back into a path with GetFinalPathNameByHandleW and joining the name onto it. Files are
 * replaced by writing a hidden write-through sibling and putting it in place with ReplaceFileW or
 * MoveFileExW. Pending files always get a hidden name; they are placed by a move and checked by
 * volume serial and file index. Names that must not be followed are opened with
 * FILE_FLAG_OPEN_REPARSE_POINT, and paths pass through win::Wide and win::Narrow as UTF-8.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <io.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/win/wide.h"
#include "platform/win/windows_api.h"

namespace platform {
namespace {

// Others may read, write and rename while we hold a file open, as on Linux:
// a pending file is renamed by name while it is still open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE AsHandle(NativeFile file) { return reinterpret_cast<HANDLE>(file); }
// INVALID_HANDLE_VALUE becomes kNoFile, so callers test a single sentinel.
NativeFile AsFile(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<NativeFile>(handle);
}

std::string RandomSuffix() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::random_device source;
  std::string suffix;
  // Each of the six characters draws separately from random_device, modulo the 62 letters.
  for (int i = 0; i < 6; ++i) suffix += kLetters[source() % (sizeof kLetters - 1)];
  return suffix;
}

// The folder open on `folder` as a path, without Windows' "\\?\" prefix.
std::string FolderPath(NativeFile folder) {
  // The buffer starts at MAX_PATH. When too small, the call returns the size needed and the loop
  // retries with a buffer that large. On success it returns the length without the terminator,
  // which is why length < size marks success.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(
        AsHandle(folder), buffer.data(), static_cast<DWORD>(buffer.size()), VOLUME_NAME_DOS);
    // An empty result means failure; callers check for it, and Join turns it into an empty path
    // that opens nothing.
    if (length == 0) return {};
    if (length < buffer.size()) {
      std::wstring path(buffer.data(), length);
      // "\\?\UNC\srv\share" drops its first eight characters and regains "\\", giving
      // "\\srv\share"; "\\?\C:\d" becomes "C:\d".
      if (path.starts_with(L"\\\\?\\UNC\\"))
        path = L"\\\\" + path.substr(8);
      else if (path.starts_with(L"\\\\?\\"))
        path = path.substr(4);
      return win::Narrow(path);
    }
    buffer.resize(length + 1);
  }
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return {};
  // Join("C:\", "a") gives "C:\a" and Join("C:\d", "a") gives "C:\d\a"; an empty folder gives an
  // empty path.
  return folder.back() == '\\' || folder.back() == '/' ? folder + name : folder + "\\" + name;
}

// The name itself is opened, not what a link there leads to.
HANDLE OpenNameItself(const std::string& path, DWORD access) {
  // FILE_FLAG_BACKUP_SEMANTICS lets folders be opened as well as files.
  return ::CreateFileW(win::Wide(path).c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  // A file is identified by volume serial plus the 64-bit file index; any failed query counts as a
  // different file.
  return ::GetFileInformationByHandle(a, &first) && ::GetFileInformationByHandle(b, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

bool NameLeadsTo(const std::string& path, NativeFile file) {
  const HANDLE named = OpenNameItself(path, FILE_READ_ATTRIBUTES);
  if (named == INVALID_HANDLE_VALUE) return false;
  const bool same = SameFile(named, AsHandle(file));
  ::CloseHandle(named);
  return same;
}

HANDLE CreateNew(const std::string& path, DWORD flags) {
  // CREATE_NEW fails when anything, a link included, already has the name.
  return ::CreateFileW(win::Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

// CreateUniqueFile's loop; CREATE_NEW never opens a name someone made first.
NativeFile CreateUniqueIn(const std::string& folder, const std::string& prefix,
                          const std::string& suffix, std::string* name, DWORD flags = 0) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = prefix + RandomSuffix() + suffix;
    // An empty folder means `prefix` already holds the whole path, as CreateUniqueFile passes it.
    const HANDLE file = CreateNew(folder.empty() ? candidate : Join(folder, candidate), flags);
    if (file != INVALID_HANDLE_VALUE) {
      // Only the bare candidate is reported, not the joined path; callers join it themselves.
      if (name) *name = candidate;
      return AsFile(file);
    }
    // Both exists codes mean a collision and try the next name; any other error stops at once.
    if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS)
      return kNoFile;
  }
  return kNoFile;
}

// Moves `from` over `to` in one step that reaches the disk before it returns;
// a link at `to` is replaced itself.
bool MoveOver(const std::string& from, const std::string& to) {
  return ::MoveFileExW(win::Wide(from).c_str(), win::Wide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// Writes `bytes` to a new hidden file in `folder` and puts it in place of
// `name` there: over an existing file by ReplaceFileW, which keeps that file's
// attributes and access list, else by a move.
bool WriteBesideAndReplace(const std::string& folder, const std::string& name,
                           std::string_view bytes, bool keepLink) {
  std::string temp;
  // FILE_FLAG_WRITE_THROUGH sends the writes to disk as they are made, on top of the flush below.
  const NativeFile file =
      CreateUniqueIn(folder, "." + name + ".", "", &temp, FILE_FLAG_WRITE_THROUGH);
  if (file == kNoFile) return false;
  temp = Join(folder, temp);
  bool ok = WriteAll(file, bytes.data(), bytes.size());
  // Flush and close run even after a failed write; their results fold into `ok`, so any error
  // removes the temporary file.
  ok = ::FlushFileBuffers(AsHandle(file)) && ok;
  ok = CloseFile(file) && ok;
  const std::string target = Join(folder, name);
  if (ok) {
    const DWORD attributes = ::GetFileAttributesW(win::Wide(target).c_str());
    // Only an existing entry that is neither a folder nor a reparse point counts as a plain file
    // for ReplaceFileW.
    const bool plainFile =
        attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    if (plainFile || !keepLink) {
      // When ReplaceFileW fails on a plain file, MoveOver is tried next; a missing or non-plain
      // target is always moved over.
      ok = (plainFile && ::ReplaceFileW(win::Wide(target).c_str(), win::Wide(temp).c_str(), nullptr,
                                        REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) ||
           MoveOver(temp, target);
    } else {
      ok = MoveOver(temp, target);
    }
  }
  // After a successful ReplaceFileW or move the temporary name no longer exists, so deletion runs
  // only on failure.
  if (!ok) ::DeleteFileW(win::Wide(temp).c_str());
  return ok;
}

std::pair<std::string, std::string> SplitFolder(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  // "C:\a.txt" gives ("C:\", "a.txt"), keeping the drive root instead of a drive-relative "C:";
  // "\a.txt" gives ("\", "a.txt"); a bare name gives ".".
  if (slash == std::string::npos) return {".", path};
  std::string folder = path.substr(0, slash);
  if (folder.empty() || folder.back() == ':') folder += '\\';
  return {folder, path.substr(slash + 1)};
}

// The file a path finally leads to (links followed); `path` itself when
// nothing is there yet.
std::string FinalPath(const std::string& path) {
  // Without FILE_FLAG_OPEN_REPARSE_POINT, the open follows links, and FolderPath reports the path
  // of whatever was reached.
  const HANDLE file = ::CreateFileW(win::Wide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path;
  const std::string final = FolderPath(AsFile(file));
  ::CloseHandle(file);
  return final.empty() ? path : final;
}

bool IsReparsePoint(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  // A failed query counts as a reparse point, so the caller refuses rather than trusting an
  // unknown folder.
  return !::GetFileInformationByHandle(handle, &info) ||
         (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

NativeFile CreateFileForWriting(const std::string& path) {
  // CREATE_ALWAYS empties an existing file. Others may read or delete it meanwhile, but not write.
  return AsFile(::CreateFileW(win::Wide(path).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool WriteAll(NativeFile fd, const char* data, std::size_t size) {
  while (size > 0) {
    // WriteFile takes a DWORD count, so large buffers go out in chunks of at most 1 GiB; a write
    // of zero bytes fails.
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(AsHandle(fd), data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

// kNoFile is reported as a failed close without calling CloseHandle.
bool CloseFile(NativeFile fd) { return fd != kNoFile && ::CloseHandle(AsHandle(fd)) != 0; }

NativeFile CreateUniqueFile(const std::string& prefix, const std::string& suffix,
                            std::string* path) {
  return CreateUniqueIn({}, prefix, suffix, path);
}

bool PathNamesOpenFile(const std::string& path, NativeFile fd) { return NameLeadsTo(path, fd); }

std::FILE* ReadFromStart(NativeFile fd) {
  HANDLE copy = nullptr;
  const HANDLE self = ::GetCurrentProcess();
  // The duplicate belongs to the stream, so closing the stream leaves the caller's handle open.
  if (!::DuplicateHandle(self, AsHandle(fd), self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return nullptr;
  const LARGE_INTEGER start{};
  if (!::SetFilePointerEx(copy, start, nullptr, FILE_BEGIN)) {
    ::CloseHandle(copy);
    return nullptr;
  }
  // _open_osfhandle takes over the handle only on success, which is why a failure here closes it
  // directly.
  const int crt = ::_open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_RDONLY | _O_BINARY);
  if (crt < 0) {
    ::CloseHandle(copy);
    return nullptr;
  }
  std::FILE* file = ::_fdopen(crt, "rb");
  if (!file) ::_close(crt);  // closes the handle too
  return file;
}

bool ReplaceFile(const std::string& path, std::string_view bytes) {
  // FinalPath resolves links first, so the file a link leads to is replaced, not the link.
  const auto [folder, name] = SplitFolder(FinalPath(path));
  return WriteBesideAndReplace(folder, name, bytes, false);
}

bool ReplaceFileAt(NativeFile folderFd, const std::string& name, std::string_view bytes) {
  const std::string folder = FolderPath(folderFd);
  // An open folder whose path cannot be recovered gives false without writing anything.
  return !folder.empty() && WriteBesideAndReplace(folder, name, bytes, true);
}

std::optional<std::string> ReadWholeFile(const std::string& path, bool* missing) {
  const HANDLE file = ::CreateFileW(win::Wide(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (missing) {
    // `missing` is true only for file-not-found and path-not-found; any other open error leaves it
    // false.
    const DWORD error = file == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
    *missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(file, &size) && size.QuadPart > 0)
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  char buffer[16384];
  for (;;) {
    DWORD got = 0;
    // ReadFile succeeding with zero bytes marks the end of the file.
    if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      ::CloseHandle(file);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  ::CloseHandle(file);
  return bytes;
}

bool RemoveFile(const std::string& path) { return ::DeleteFileW(win::Wide(path).c_str()) != 0; }

NativeFile OpenOwnFolder(const std::string& path, std::string* problem) {
  auto refuse = [problem](std::string why) {
    if (problem) *problem = std::move(why);
    return kNoFile;
  };
  const std::wstring wide = win::Wide(path);
  // Absolute means a drive path such as "C:\…" or "C:/…", or one that starts with "\\".
  const bool absolute =
      (wide.size() >= 3 && wide[1] == L':' && (wide[2] == L'\\' || wide[2] == L'/')) ||
      wide.starts_with(L"\\\\");
  if (!absolute) return refuse(path + " is not an absolute path");
  // Made folder by folder, so that what is missing anywhere below the drive
  // is made.
  for (std::size_t at = 3; at <= wide.size(); ++at) {
    // Each prefix ending at a separator or at the end is made in turn. For "C:\a\b" these are
    // "C:\a" and then "C:\a\b", and starting at 3 skips the drive root.
    if (at < wide.size() && wide[at] != L'\\' && wide[at] != L'/') continue;
    const std::wstring prefix = wide.substr(0, at);
    // A component starting with ".." anywhere in the prefix refuses the whole path.
    if (prefix.find(L"\\..") != std::wstring::npos || prefix.find(L"/..") != std::wstring::npos)
      return refuse(path + " climbs with ..");
    // An access-denied folder is passed over like an existing one; if it is truly missing, the
    // open below reports it.
    if (!::CreateDirectoryW(prefix.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS &&
        ::GetLastError() != ERROR_ACCESS_DENIED)
      return refuse(win::Narrow(prefix) + " cannot be made: " + win::ErrorText(::GetLastError()));
  }
  // The final folder is opened itself, so a link there is seen as a reparse point below instead of
  // being followed.
  const HANDLE folder = OpenNameItself(path, GENERIC_READ);
  if (folder == INVALID_HANDLE_VALUE)
    return refuse(path + " cannot be opened: " + win::ErrorText(::GetLastError()));
  BY_HANDLE_FILE_INFORMATION info{};
  // A reparse point, a failed query or anything but a folder is refused; ownership is not compared
  // here.
  if (IsReparsePoint(folder) || !::GetFileInformationByHandle(folder, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::CloseHandle(folder);
    return refuse(path + " is a link or not a folder");
  }
  return AsFile(folder);
}

NativeFile OpenFolder(const std::string& path) {
  // This open follows links. A handle to something other than a folder is closed, and a failed
  // open maps to kNoFile through AsFile.
  const HANDLE folder = ::CreateFileW(win::Wide(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  if (folder != INVALID_HANDLE_VALUE && (!::GetFileInformationByHandle(folder, &info) ||
                                         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)) {
    ::CloseHandle(folder);
    return kNoFile;
  }
  return AsFile(folder);
}

PendingFile CreatePendingFile(NativeFile folderFd, const std::string& hiddenPrefix,
                              const std::string& hiddenSuffix) {
  // Windows makes no file without a name: a hidden name of its own, checked
  // again when it is placed.
  PendingFile file;
  const std::string folder = FolderPath(folderFd);
  // With no folder path, `fd` stays kNoFile and `hiddenName` empty, which is how callers see
  // failure.
  if (folder.empty()) return file;
  file.fd = CreateUniqueIn(folder, hiddenPrefix, hiddenSuffix, &file.hiddenName);
  if (file.fd == kNoFile) file.hiddenName.clear();
  return file;
}

bool PlacePendingFile(NativeFile folderFd, PendingFile& file, const std::string& name) {
  // The data is flushed before the name is checked and moved, so a reader who finds `name` gets
  // complete content.
  if (file.fd == kNoFile || file.hiddenName.empty() || !::FlushFileBuffers(AsHandle(file.fd)))
    return false;
  const std::string folder = FolderPath(folderFd);
  if (folder.empty()) return false;
  const std::string hidden = Join(folder, file.hiddenName);
  // The hidden name must still lead to this file before it is moved over `name`.
  if (!NameLeadsTo(hidden, file.fd)) return false;  // the hidden name was taken over
  // MOVEFILE_WRITE_THROUGH finishes the move on disk before returning, so no separate folder sync
  // follows.
  if (!MoveOver(hidden, Join(folder, name))) return false;
  // What was moved is known only now: a name swapped in between is caught here.
  const bool placed = NameLeadsTo(Join(folder, name), file.fd);
  // Clearing the hidden name leaves DiscardPendingFile only closing the file.
  if (placed) file.hiddenName.clear();
  return placed;
}

void DiscardPendingFile(NativeFile folderFd, PendingFile& file) {
  if (file.fd == kNoFile) return;
  if (!file.hiddenName.empty()) {
    // An empty folder path yields an empty joined name that leads nowhere, so nothing is deleted.
    const std::string hidden = Join(FolderPath(folderFd), file.hiddenName);
    if (NameLeadsTo(hidden, file.fd)) ::DeleteFileW(win::Wide(hidden).c_str());
  }
  file.hiddenName.clear();
  CloseFile(file.fd);
  file.fd = kNoFile;
}

bool FileAtHolds(NativeFile folderFd, const std::string& name, std::string_view bytes) {
  const std::string folder = FolderPath(folderFd);
  if (folder.empty()) return false;
  const HANDLE file = OpenNameItself(Join(folder, name), GENERIC_READ);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  // A failed query leaves the attributes zero and sets the size to all ones, so it cannot equal
  // the size of any real buffer.
  const std::uint64_t size = ::GetFileInformationByHandle(file, &info)
                                 ? (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow
                                 : ~std::uint64_t{0};
  // A directory or reparse point never matches; unlike the Linux side, ownership is not compared.
  bool same =
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
      size == bytes.size();
  std::vector<char> buffer(64 * 1024);
  for (std::size_t offset = 0; same && offset < bytes.size();) {
    DWORD got = 0;
    // A failed read, an early end, or a read longer than what remains marks the content as
    // different.
    if (!::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) ||
        got == 0 || got > bytes.size() - offset ||
        std::memcmp(buffer.data(), bytes.data() + offset, got) != 0)
      same = false;
    // `got` is zero after a failed read, and `same` is already false, so the loop ends without
    // moving on.
    offset += got;
  }
  ::CloseHandle(file);
  return same;
}

}  // namespace platform
