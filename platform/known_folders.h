// The folders a desktop program keeps a user's things in, as the system names
// them: UTF-8 paths without a trailing separator, empty where nothing names
// one.
//
// Linux (the XDG rules; a value that is not an absolute path is ignored):
//   home      $HOME
//   config    $XDG_CONFIG_HOME, else ~/.config
//   cache     $XDG_CACHE_HOME, else ~/.cache
//   downloads XDG_DOWNLOAD_DIR of user-dirs.dirs in the config folder, else
//             ~/Downloads where it exists, else the home folder
//   temporary $TMPDIR, else /tmp
// Windows: the shell's known folders (Profile, RoamingAppData, LocalAppData,
// Downloads) and GetTempPathW, never the environment variables of the same
// names, which need not agree with them.
#pragma once

#include <string>

namespace platform {

std::string HomeFolder();
std::string ConfigFolder();
std::string CacheFolder();
std::string DownloadsFolder();
std::string TemporaryFolder();

// Makes a new folder in TemporaryFolder() named `prefix` + six random
// characters, that only this user can enter (0700 on Linux; on Windows the
// user's temporary folder is theirs already). Its path, or empty.
std::string MakeTemporaryFolder(const std::string& prefix);

}  // namespace platform
