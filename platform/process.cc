/*
 * Wraps SpawnDetached. StartProcess puts the path as argv[0] ahead of the arguments,
 * StartProcessAs passes the path alone with an identity and null standard streams, and an empty
 * path fails at once.
 */
#include "platform/process.h"

namespace platform {

bool StartProcess(const std::string& path, const std::vector<std::string>& args) {
  if (path.empty()) return false;
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  return SpawnDetached(argv);
}

bool StartProcessAs(const std::string& path, const ProcessIdentity& identity) {
  if (path.empty()) return false;
  return SpawnDetached({path}, {.identity = &identity, .nullStdio = true});
}

}  // namespace platform
