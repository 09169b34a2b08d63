/*
 * Manages services as systemd units: UnitFileText builds a unit's text, Install writes it into the
 * unit folder and enables it, and Start, Stop, Query and Remove each become systemctl calls made
 * through the runner given at construction. The service itself reports readiness with
 * NotifyServiceManager, which moves the Type=notify unit out of activating.
 */
#include "platform/systemd_service_manager.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/file_io.h"
#include "platform/spawn.h"

namespace platform {
namespace {

// Names are allowed only letters, digits and _ - . : and must be 1 to 200 characters long. None of
// these is '%', so a valid name can go into paths and the unit text without specifier escaping.
bool IsValidUnitName(const std::string& name) {
  if (name.empty() || name.size() > 200) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.' || c == ':';
    if (!ok) return false;
  }
  return true;
}

// systemd expands '%' specifiers everywhere and '$' variables in command lines.
std::string EscapeSpecifiers(const std::string& text) {
  std::string out;
  // Each '%' is doubled, so "50% done" becomes "50%% done" and systemd reads it back as the
  // literal text.
  for (char c : text) out += c == '%' ? std::string("%%") : std::string(1, c);
  return out;
}

// Builds one quoted ExecStart word. Specifiers are escaped first, then '"' and '\' get a backslash
// and '$' is doubled, so /opt/a$b becomes "/opt/a$$b" and is neither split at spaces nor expanded.
std::string QuoteCommandWord(const std::string& word) {
  std::string out = "\"";
  for (char c : EscapeSpecifiers(word)) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out + "\"";
}

// A newline or other control character would end its line in the unit file and start a new
// directive there, so such values are refused.
bool HasControlCharacter(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// The file is read in binary so its bytes compare exactly with the generated text; a file that
// cannot be opened reads as empty, which never equals a unit text.
std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns the value of the first line that starts with "property=", or empty when none does. For
// "LoadState=loaded\nActiveState=active" and ActiveState it returns "active"; the '=' in the
// prefix keeps a longer property name with the same start from matching.
std::string PropertyValue(const std::string& text, const std::string& property) {
  const std::string prefix = property + "=";
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    if (line.starts_with(prefix)) return line.substr(prefix.size());
    pos = end + 1;
  }
  return {};
}

}  // namespace

SystemdServiceManager::SystemdServiceManager(Scope scope, std::string unitDir, CommandRunner runner)
    : scope_(scope), unitDir_(std::move(unitDir)), runner_(std::move(runner)) {}

std::string SystemdServiceManager::DefaultUnitDir(Scope scope) {
  if (scope == Scope::kSystem) return "/etc/systemd/system";
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
    return std::string(config) + "/systemd/user";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config/systemd/user";
}

SystemdServiceManager::CommandRunner SystemdServiceManager::RealCommandRunner() {
  return RunForOutput;
}

std::string SystemdServiceManager::UnitFileText(Scope scope, const std::string& name,
                                                const std::string& description,
                                                const std::string& exePath) {
  // Beyond the character check, a ':' or a leading '.' in the name is refused, and the executable
  // must be an absolute path. Any failure gives an empty text, which Install takes as refusal.
  if (!IsValidUnitName(name) || name.find(':') != std::string::npos || name.front() == '.' ||
      exePath.empty() || exePath.front() != '/' || HasControlCharacter(exePath) ||
      HasControlCharacter(description))
    return {};
  return "[Unit]\n"
         "Description=" +
         EscapeSpecifiers(description) +
         "\n\n"
         "[Service]\n"
         "Type=notify\n"
         "NotifyAccess=main\n"
         "ExecStart=" +
         QuoteCommandWord(exePath) +
         "\n"
         "# A stop or restart ends the service only: a client it started belongs to\n"
         "# the user and stays open.\n"
         "KillMode=process\n"
         "# The service keeps its state (the letter map it watches) in a folder\n"
         "# of its own that only it can write.\n"
         "RuntimeDirectory=" +
         name +
         "\n"
         "RuntimeDirectoryMode=0700\n\n"
         "[Install]\n"
         "WantedBy=" +
         (scope == Scope::kSystem ? "multi-user.target" : "default.target") + "\n";
}

// Prepends systemctl, and --user for the user scope so the user's manager is addressed. Returns
// the runner's exit status, 0 meaning success.
int SystemdServiceManager::Systemctl(std::vector<std::string> args, std::string* output) {
  std::vector<std::string> argv{"systemctl"};
  if (scope_ == Scope::kUser) argv.push_back("--user");
  argv.insert(argv.end(), args.begin(), args.end());
  return runner_(argv, output);
}

bool SystemdServiceManager::Install(const std::string& name, const std::string& description,
                                    const std::string& exePath) {
  if (!IsValidUnitName(name)) return false;
  const std::string text = UnitFileText(scope_, name, description, exePath);
  if (text.empty()) return false;
  const std::string unit = name + ".service";
  const std::filesystem::path unitPath = std::filesystem::path(unitDir_) / unit;
  std::error_code ec;
  // symlink_status does not follow a link, so a masked or linked unit is seen as a link and not as
  // the file it points at.
  const auto existing = std::filesystem::symlink_status(unitPath, ec);
  if (std::filesystem::exists(existing)) {
    // A link (a masked or linked unit) is the administrator's, and a file as
    // it would be written is installed already. Any other file of that name
    // is one whose writing was cut short: it is written again.
    if (!std::filesystem::is_regular_file(existing) || ReadWholeFile(unitPath) == text)
      return false;
  } else if (Query(name) != ServiceState::kNotInstalled) {
    // There is no file here, yet systemd knows a unit of this name from elsewhere or could not be
    // asked, so nothing is written.
    return false;
  }
  std::filesystem::create_directories(unitDir_, ec);
  // Written beside and renamed into place: never found half-written.
  if (!ReplaceFile(unitPath.string(), text)) return false;
  // daemon-reload comes first so systemd sees the new file before enable links it into its target.
  // If either step fails, the file is removed and systemd is reloaded again, so no half-registered
  // unit remains. The unit is enabled, not started.
  if (Systemctl({"daemon-reload"}) != 0 || Systemctl({"enable", unit}) != 0) {
    std::filesystem::remove(unitPath, ec);
    Systemctl({"daemon-reload"});
    return false;
  }
  return true;
}

bool SystemdServiceManager::Start(const std::string& name) {
  // --no-block returns once the job is queued, so success means only that systemctl accepted it;
  // Query shows when the unit gets there.
  return IsValidUnitName(name) && Systemctl({"start", "--no-block", name + ".service"}) == 0;
}

bool SystemdServiceManager::Stop(const std::string& name) {
  return IsValidUnitName(name) && Systemctl({"stop", "--no-block", name + ".service"}) == 0;
}

bool SystemdServiceManager::Remove(const std::string& name) {
  if (!IsValidUnitName(name)) return false;
  const std::string unit = name + ".service";
  const std::filesystem::path unitPath = std::filesystem::path(unitDir_) / unit;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(unitPath, ec)))
    return false;
  // Disabling happens while the file still exists, so systemctl can read its [Install] section and
  // drop the links enable made. A running service is not stopped here.
  if (Systemctl({"disable", unit}) != 0) return false;
  if (!std::filesystem::remove(unitPath, ec)) return false;
  return Systemctl({"daemon-reload"}) == 0;
}

ServiceState SystemdServiceManager::Query(const std::string& name) {
  if (!IsValidUnitName(name)) return ServiceState::kNotInstalled;
  std::string output;
  // systemctl show succeeds even for an unknown unit and reports LoadState=not-found. A non-zero
  // status therefore means systemctl itself failed.
  if (Systemctl({"show", "--property=LoadState,ActiveState", name + ".service"}, &output) != 0)
    return ServiceState::kUnknown;
  const std::string load = PropertyValue(output, "LoadState");
  const std::string active = PropertyValue(output, "ActiveState");
  if (load == "not-found") return ServiceState::kNotInstalled;
  if (active == "active" || active == "reloading") return ServiceState::kRunning;
  if (active == "activating") return ServiceState::kStartPending;
  if (active == "deactivating") return ServiceState::kStopPending;
  if (active == "inactive" || active == "failed") return ServiceState::kStopped;
  return ServiceState::kUnknown;
}

std::unique_ptr<ServiceManager> CreateSystemServiceManager() {
  std::error_code ec;
  // /run/systemd/system exists only when systemd is the running init; elsewhere null is returned.
  if (!std::filesystem::is_directory("/run/systemd/system", ec)) return nullptr;
  const auto scope = SystemdServiceManager::Scope::kSystem;
  return std::make_unique<SystemdServiceManager>(scope,
                                                 SystemdServiceManager::DefaultUnitDir(scope),
                                                 SystemdServiceManager::RealCommandRunner());
}

// A process systemd started needs no dispatcher: serviceMain runs on the calling thread, and true
// comes back once it returns. Otherwise the result is false and serviceMain is not called.
bool RunAsService(const std::string&, bool startedAsService,
                  const std::function<void()>& serviceMain) {
  if (!startedAsService) return false;
  serviceMain();
  return true;
}

// Sends state, such as "READY=1", as one datagram to the socket named in NOTIFY_SOCKET. The result
// is false when the variable is unset or empty, the path does not fit, or not every byte is sent.
bool NotifyServiceManager(std::string_view state) {
  const char* socketPath = std::getenv("NOTIFY_SOCKET");
  if (!socketPath || !*socketPath) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t length = std::strlen(socketPath);
  if (length >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socketPath, length);
  if (address.sun_path[0] == '@') address.sun_path[0] = '\0';  // abstract namespace
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The length counts the path bytes without a trailing NUL, which an abstract address needs
  // because its leading byte is NUL. MSG_NOSIGNAL keeps a closed socket from raising SIGPIPE.
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
  const bool sent =
      ::sendto(fd, state.data(), state.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address),
               size) == static_cast<ssize_t>(state.size());
  ::close(fd);
  return sent;
}

}  // namespace platform
