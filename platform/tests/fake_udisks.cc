/*
 * Stands in for the UDisks2 service on a private dbus-daemon. The constructor writes a
 * session-type bus configuration that allows everything, starts the daemon, and points
 * DBUS_SYSTEM_BUS_ADDRESS at it, so code in this process that uses the system bus reaches the
 * fake. Start connects, claims the service name, and starts Serve on its own thread. Serve hands
 * each method call to Answer, which reads and changes disks_ and calls_ under mutex_, the same
 * lock the test's AddDisk, Refuse and Calls take. The destructor stops the thread before closing
 * the connection and ending the daemon.
 */
#include "platform/tests/fake_udisks.h"

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "platform/spawn.h"

namespace {

constexpr char kService[] = "org.freedesktop.UDisks2";
constexpr char kDiskPrefix[] = "/org/freedesktop/UDisks2/block_devices/";

// The options of a call: "auth.no_user_interaction" false becomes " ask",
// a label " label=...".
std::string ReadOptions(DBusMessageIter* it) {
  // Reads an a{sv} dictionary. The output is the label, then " ask". For example, label "L" with
  // auth.no_user_interaction false gives " label=L ask". When no dictionary is present the result
  // is " <no options>", which then shows up in the recorded call.
  std::string label, ask;
  if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_ARRAY) return " <no options>";
  DBusMessageIter dict;
  dbus_message_iter_recurse(it, &dict);
  while (dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY) {
    DBusMessageIter entry, value;
    dbus_message_iter_recurse(&dict, &entry);
    const char* key = nullptr;
    dbus_message_iter_get_basic(&entry, &key);
    dbus_message_iter_next(&entry);
    dbus_message_iter_recurse(&entry, &value);
    const std::string name = key;
    if (name == "auth.no_user_interaction" &&
        dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_BOOLEAN) {
      // If the option is absent, no " ask" is added.
      dbus_bool_t no = TRUE;
      dbus_message_iter_get_basic(&value, &no);
      if (!no) ask = " ask";
    } else if (name == "label" && dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_STRING) {
      const char* text = nullptr;
      dbus_message_iter_get_basic(&value, &text);
      label = std::string(" label=") + text;
    } else if (name == "path" && dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_STRING) {
      const char* text = nullptr;
      dbus_message_iter_get_basic(&value, &text);
      // ResolveDevice passes the node as "path". The bare text, such as "/dev/sdz", becomes the
      // key looked up in disks_.
      label = text;
    }
    dbus_message_iter_next(&dict);
  }
  return label + ask;
}

// Writes an "ao" array. An empty vector still gives an empty array.
void AppendObjectPaths(DBusMessageIter* it, const std::vector<std::string>& paths) {
  DBusMessageIter array;
  dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "o", &array);
  for (const std::string& path : paths) {
    const char* p = path.c_str();
    dbus_message_iter_append_basic(&array, DBUS_TYPE_OBJECT_PATH, &p);
  }
  dbus_message_iter_close_container(it, &array);
}

}  // namespace

FakeUdisks::FakeUdisks() {
  // The socket lives in the test's own folder, so each instance has a bus of its own.
  const std::string socket = dir_ / "bus";
  platform::testing::WriteFile(dir_ / "bus.conf",
                               "<busconfig><type>session</type><listen>unix:path=" + socket +
                                   "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                   "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                                   "<allow own=\"*\"/>"
                                   "</policy></busconfig>\n");
  platform::SpawnOptions quiet;
  quiet.discardStderr = true;  // its notes on limits it may not raise
  // With --nofork the daemon stays this process's child, so kill and WaitForChild reach it.
  busPid_ = platform::SpawnChild(
      {"dbus-daemon", "--config-file=" + (dir_ / "bus.conf"), "--nofork", "--nopidfile"}, quiet);
  if (busPid_ <= 0) return;
  // Waits up to 2000 × 5 ms, which is 10 s, for the socket. The address is set even if the socket
  // never appears, and Start retries the connection.
  for (int i = 0; i < 2000 && !std::filesystem::exists(socket); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  address_ = "unix:path=" + socket;
  // The 1 overwrites any system bus address already set in the environment.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
}

FakeUdisks::~FakeUdisks() {
  // Serve checks stop_ after each read_write, which waits at most 20 ms, so the join returns soon
  // after.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (connection_) {
    // A private connection has to be closed before its last reference is dropped.
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
  }
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  if (busPid_ > 0) {
    kill(busPid_, SIGTERM);
    platform::WaitForChild(busPid_);
  }
}

void FakeUdisks::AddDisk(const std::string& node, std::vector<std::string> partitions) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The disk's name is the last path part, so "/dev/sdz" becomes "sdz". Adding the same node again
  // replaces its partitions.
  disks_[node] = Disk{node.substr(node.rfind('/') + 1), std::move(partitions)};
}

void FakeUdisks::Refuse(const std::string& method, const std::string& errorName) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Refusals are keyed by method name only, so refusing "Format" refuses the format of a disk and
  // of a partition alike.
  refusals_[method] = errorName;
}

bool FakeUdisks::Start() {
  if (!busRunning()) return false;
  DBusError error;
  dbus_error_init(&error);
  // The daemon may have made its socket a moment before it listens on it.
  for (int i = 0; i < 200 && !connection_; ++i) {
    connection_ = dbus_connection_open_private(address_.c_str(), &error);
    if (connection_) break;
    dbus_error_free(&error);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!connection_) return false;
  // Without this, libdbus would end the whole test program when the bus goes away.
  dbus_connection_set_exit_on_disconnect(connection_, FALSE);
  // DO_NOT_QUEUE makes the claim fail at once if another owner holds the name, instead of waiting
  // in line.
  if (!dbus_bus_register(connection_, &error) ||
      dbus_bus_request_name(connection_, kService, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
          DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
    dbus_error_free(&error);
    return false;
  }
  // The serving thread starts only once the name is owned, so no call can reach a half-set-up
  // service.
  thread_ = std::thread([this] { Serve(); });
  return true;
}

std::vector<std::string> FakeUdisks::Calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

void FakeUdisks::Serve() {
  while (!stop_) {
    // Returns false once the connection is lost, which ends the thread.
    if (!dbus_connection_read_write(connection_, 20)) return;
    while (DBusMessage* message = dbus_connection_pop_message(connection_)) {
      Handle(message);
      dbus_message_unref(message);
    }
  }
}

void FakeUdisks::Handle(DBusMessage* message) {
  if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL) return;
  DBusMessage* reply = Answer(message);
  // A call with no answer gets UnknownMethod, so the caller sees an error rather than waiting for
  // its timeout.
  if (!reply) reply = dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_METHOD, "no such method");
  dbus_connection_send(connection_, reply, nullptr);
  dbus_connection_flush(connection_);
  dbus_message_unref(reply);
}

FakeUdisks::Disk* FakeUdisks::DiskAt(const std::string& objectPath) {
  // Only disks are matched. A partition's path finds nothing, so a Properties call on it gets
  // UnknownMethod and formatting it leaves disks_ as it is.
  for (auto& [node, disk] : disks_)
    if (objectPath == kDiskPrefix + disk.name) return &disk;
  return nullptr;
}

DBusMessage* FakeUdisks::Answer(DBusMessage* message) {
  // The lock is held for the whole answer, so recorded calls and disk changes appear together to
  // Calls.
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string member = dbus_message_get_member(message);
  const std::string path = dbus_message_get_path(message);
  const char* interfaceName = dbus_message_get_interface(message);
  const std::string interface = interfaceName ? interfaceName : "";
  DBusMessageIter args;
  dbus_message_iter_init(message, &args);

  // The node comes from the "path" option. An unknown node gives an empty array, not an error.
  if (interface == "org.freedesktop.UDisks2.Manager" && member == "ResolveDevice") {
    const std::string node = ReadOptions(&args);
    std::vector<std::string> found;
    if (auto it = disks_.find(node); it != disks_.end()) found.push_back(kDiskPrefix + it->second.name);
    DBusMessage* reply = dbus_message_new_method_return(message);
    DBusMessageIter out;
    dbus_message_iter_init_append(reply, &out);
    AppendObjectPaths(&out, found);
    return reply;
  }

  // Replies with the disk's partitions whatever property is asked for, since the property name is
  // not read.
  if (interface == "org.freedesktop.DBus.Properties" && member == "Get") {
    Disk* disk = DiskAt(path);
    if (!disk) return nullptr;
    DBusMessage* reply = dbus_message_new_method_return(message);
    DBusMessageIter out, variant;
    dbus_message_iter_init_append(reply, &out);
    dbus_message_iter_open_container(&out, DBUS_TYPE_VARIANT, "ao", &variant);
    std::vector<std::string> paths;
    for (const std::string& part : disk->partitions) paths.push_back(kDiskPrefix + part);
    AppendObjectPaths(&variant, paths);
    dbus_message_iter_close_container(&out, &variant);
    return reply;
  }

  // The last part of the object path, such as "sdz1", used in the recorded text.
  const std::string object = path.substr(path.rfind('/') + 1);
  if (interface == "org.freedesktop.UDisks2.Block" && member == "Format") {
    const char* type = nullptr;
    dbus_message_iter_get_basic(&args, &type);
    dbus_message_iter_next(&args);
    calls_.push_back("Format " + object + " " + type + ReadOptions(&args));
    // The call is recorded before the refusal is checked, so a refused call still appears in
    // Calls.
    if (auto refusal = refusals_.find(member); refusal != refusals_.end())
      return dbus_message_new_error(message, refusal->second.c_str(), "refused");
    // Formatting a disk drops its partitions, as a new table would. This is why the next partition
    // is named 1 again.
    if (Disk* disk = DiskAt(path)) disk->partitions.clear();
    return dbus_message_new_method_return(message);
  }

  if (interface == "org.freedesktop.UDisks2.PartitionTable" && member == "CreatePartition") {
    Disk* disk = DiskAt(path);
    if (!disk) return nullptr;
    dbus_uint64_t offset = 0, size = 0;
    const char* type = nullptr;
    dbus_message_iter_get_basic(&args, &offset);
    dbus_message_iter_next(&args);
    dbus_message_iter_get_basic(&args, &size);
    dbus_message_iter_next(&args);
    dbus_message_iter_get_basic(&args, &type);
    dbus_message_iter_next(&args);
    // The options come after the name, so ReadOptions starts there.
    dbus_message_iter_next(&args);  // the name
    calls_.push_back("CreatePartition " + object + " offset=" + std::to_string(offset) +
                     " size=" + std::to_string(size) + " type=" + type + ReadOptions(&args));
    if (auto refusal = refusals_.find(member); refusal != refusals_.end())
      return dbus_message_new_error(message, refusal->second.c_str(), "refused");
    // The next name is the disk name plus the count plus 1. On an empty sdz this gives sdz1.
    const std::string part = disk->name + std::to_string(disk->partitions.size() + 1);
    disk->partitions.push_back(part);
    DBusMessage* reply = dbus_message_new_method_return(message);
    const std::string partPath = kDiskPrefix + part;
    const char* p = partPath.c_str();
    dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &p, DBUS_TYPE_INVALID);
    return reply;
  }
  return nullptr;
}
