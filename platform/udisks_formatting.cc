/*
 * Formats and partitions disks by calling udisks2 on the system bus through libdbus. Each public
 * call clears lastError_ and opens its own SystemBus, which writes any connection or call error
 * into that string through the reference it holds. The call then resolves the device node to a
 * udisks object with Manager.ResolveDevice and uses Block.Format, PartitionTable.CreatePartition
 * or Properties.Get on it. Lookups wait up to 25 seconds. Writes wait up to writeTimeoutMs_, which
 * covers the polkit prompt. PartitionWholeDisk writes a GPT table and then one partition over the
 * whole disk; FormatOnlyPartition puts a file system on a disk's single partition.
 */
#include "platform/udisks_formatting.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "platform/whole_disk.h"

namespace platform {

namespace {

// The udisks2 bus name, its manager object and interfaces, and the standard D-Bus properties
// interface.
constexpr char kService[] = "org.freedesktop.UDisks2";
constexpr char kManagerPath[] = "/org/freedesktop/UDisks2/Manager";
constexpr char kManager[] = "org.freedesktop.UDisks2.Manager";
constexpr char kBlock[] = "org.freedesktop.UDisks2.Block";
constexpr char kPartitionTable[] = "org.freedesktop.UDisks2.PartitionTable";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
// Calls that only look something up.
constexpr int kLookupTimeoutMs = 25000;
// Partition type of a data volume in a GPT (what exFAT volumes carry).
constexpr char kBasicDataPartition[] = "ebd0a0a2-b9e5-4433-87c0-68b6b72699c7";
// Where the partition starts: the usual 1 MiB alignment.
constexpr dbus_uint64_t kPartitionOffset = 1024 * 1024;

// Message owns one reference to a libdbus message and drops it when it goes out of scope.
struct MessageUnref {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// A private connection to the system bus, for one run of calls on the calling
// thread. The address is read at each connection (libdbus's own system bus
// keeps the first address it saw for the life of the process).
class SystemBus {
 public:
  // error_ is the caller's string, and it is set when opening or registering fails. The default
  // socket is used when the variable is unset or empty.
  explicit SystemBus(std::string& error) : error_(error) {
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (!address || !*address) address = "unix:path=/run/dbus/system_bus_socket";
    DBusError e;
    dbus_error_init(&e);
    connection_ = dbus_connection_open_private(address, &e);
    if (!connection_) {
      Take(e);
      return;
    }
    // A lost bus then makes calls fail instead of ending the process.
    dbus_connection_set_exit_on_disconnect(connection_, FALSE);
    // Registering says Hello to the bus, which must happen before any method call. On failure the
    // connection is closed and released, so connected() answers false.
    if (!dbus_bus_register(connection_, &e)) {
      Take(e);
      dbus_connection_close(connection_);
      dbus_connection_unref(connection_);
      connection_ = nullptr;
    }
  }
  // A private connection must be closed before its last reference is dropped.
  ~SystemBus() {
    if (!connection_) return;
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
  }
  SystemBus(const SystemBus&) = delete;
  SystemBus& operator=(const SystemBus&) = delete;

  bool connected() const { return connection_ != nullptr; }

  // The reply, or null with the error kept.
  Message Call(DBusMessage* request, int timeoutMs) {
    // Taking ownership first releases the request on every return, including when there is no
    // connection. In that case error_ still holds the constructor's error.
    Message owned(request);
    if (!connection_ || !request) return nullptr;
    DBusError e;
    dbus_error_init(&e);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection_, request, timeoutMs, &e);
    if (!reply) Take(e);
    return Message(reply);
  }

 private:
  // Stores the error as "name: message" and frees the DBusError so it can be used again.
  void Take(DBusError& e) {
    error_ = std::string(e.name ? e.name : "error") + ": " + (e.message ? e.message : "");
    dbus_error_free(&e);
  }

  // A reference, so a SystemBus must not outlive the string it reports into.
  std::string& error_;
  DBusConnection* connection_ = nullptr;
};

// Appends one {sv} dictionary entry. value points at storage of the given type; for a string that
// is a const char*.
void AppendOption(DBusMessageIter* dict, const char* key, int type, const char* signature,
                  const void* value) {
  DBusMessageIter entry, variant;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
  dbus_message_iter_append_basic(&variant, type, value);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

// The options of a call that writes: polkit may ask the user; a label when
// one is given.
void AppendWriteOptions(DBusMessageIter* args, const char* label = nullptr) {
  DBusMessageIter dict;
  dbus_message_iter_open_container(args, DBUS_TYPE_ARRAY, "{sv}", &dict);
  // FALSE lets polkit ask the user for authorisation instead of refusing outright.
  const dbus_bool_t noUserInteraction = FALSE;
  AppendOption(&dict, "auth.no_user_interaction", DBUS_TYPE_BOOLEAN, "b", &noUserInteraction);
  if (label) AppendOption(&dict, "label", DBUS_TYPE_STRING, "s", &label);
  dbus_message_iter_close_container(args, &dict);
}

// The object paths of an "ao" at `it`.
std::vector<std::string> ReadObjectPaths(DBusMessageIter* it) {
  // Empty when the value at it is not an array of object paths.
  std::vector<std::string> paths;
  if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_ARRAY ||
      dbus_message_iter_get_element_type(it) != DBUS_TYPE_OBJECT_PATH)
    return paths;
  DBusMessageIter element;
  dbus_message_iter_recurse(it, &element);
  while (dbus_message_iter_get_arg_type(&element) == DBUS_TYPE_OBJECT_PATH) {
    const char* path = nullptr;
    dbus_message_iter_get_basic(&element, &path);
    paths.emplace_back(path);
    dbus_message_iter_next(&element);
  }
  return paths;
}

// udisks's object for a device node; empty when it has none.
std::string ResolveDevice(SystemBus& bus, const std::string& node) {
  // The arguments are a match dictionary holding "path" and an empty options dictionary.
  DBusMessage* request =
      dbus_message_new_method_call(kService, kManagerPath, kManager, "ResolveDevice");
  if (!request) return {};
  DBusMessageIter args, deviceMatch, none;
  dbus_message_iter_init_append(request, &args);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &deviceMatch);
  const char* path = node.c_str();
  AppendOption(&deviceMatch, "path", DBUS_TYPE_STRING, "s", &path);
  dbus_message_iter_close_container(&args, &deviceMatch);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &none);
  dbus_message_iter_close_container(&args, &none);
  Message reply = bus.Call(request, kLookupTimeoutMs);
  if (!reply) return {};
  DBusMessageIter it;
  if (!dbus_message_iter_init(reply.get(), &it)) return {};
  std::vector<std::string> objects = ReadObjectPaths(&it);
  // Only a single match counts: no match or several give empty text.
  return objects.size() == 1 ? objects.front() : std::string();
}

// The disk service's object for `disk`; empty, with the reason in `error`,
// when the bus or the service cannot be reached or it does not know the disk.
std::string DiskObject(SystemBus& bus, const std::string& disk, std::string& error) {
  // When the bus is not connected, the constructor has already recorded why.
  if (!bus.connected()) return {};
  std::string object = ResolveDevice(bus, disk);
  // An error from the bus call takes precedence; this message is used only when nothing has been
  // recorded yet.
  if (object.empty() && error.empty()) error = "the disk service does not know " + disk;
  return object;
}

// Block.Format(type, options). With "gpt" it writes a partition table; with a file system type it
// formats the block. Any reply counts as success, and its content is not read.
bool FormatBlock(SystemBus& bus, const std::string& object, const char* type, const char* label,
                 int timeoutMs) {
  DBusMessage* request = dbus_message_new_method_call(kService, object.c_str(), kBlock, "Format");
  if (!request) return false;
  DBusMessageIter args;
  dbus_message_iter_init_append(request, &args);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &type);
  AppendWriteOptions(&args, label);
  return bus.Call(request, timeoutMs) != nullptr;
}

// Arguments in order: offset, size, partition type, name, options. The partition starts 1048576
// bytes into the disk.
bool CreateWholePartition(SystemBus& bus, const std::string& disk, int timeoutMs) {
  DBusMessage* request =
      dbus_message_new_method_call(kService, disk.c_str(), kPartitionTable, "CreatePartition");
  if (!request) return false;
  DBusMessageIter args;
  dbus_message_iter_init_append(request, &args);
  const dbus_uint64_t offset = kPartitionOffset;
  const dbus_uint64_t size = 0;  // all the room there is
  const char* type = kBasicDataPartition;
  const char* name = "";
  dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT64, &offset);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT64, &size);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &type);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &name);
  AppendWriteOptions(&args);
  return bus.Call(request, timeoutMs) != nullptr;
}

// ok separates a failed lookup from a table with no partitions. A value that is not an array of
// object paths still sets ok and reads as no partitions.
std::vector<std::string> PartitionsOf(SystemBus& bus, const std::string& disk, bool& ok) {
  ok = false;
  DBusMessage* request = dbus_message_new_method_call(kService, disk.c_str(), kProperties, "Get");
  if (!request) return {};
  const char* interface = kPartitionTable;
  const char* property = "Partitions";
  dbus_message_append_args(request, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                           DBUS_TYPE_INVALID);
  Message reply = bus.Call(request, kLookupTimeoutMs);
  if (!reply) return {};
  DBusMessageIter it, value;
  if (!dbus_message_iter_init(reply.get(), &it) ||
      dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_VARIANT)
    return {};
  dbus_message_iter_recurse(&it, &value);
  ok = true;
  return ReadObjectPaths(&value);
}

}  // namespace

UdisksFormatting::UdisksFormatting(std::string sysRoot, int writeTimeoutMs)
    : sysRoot_(std::move(sysRoot)), writeTimeoutMs_(writeTimeoutMs) {}

// Works from sysfs under sysRoot_ and makes no bus call.
std::string UdisksFormatting::WholeDiskOf(const std::string& symbol,
                                          const std::string& modelPrefix) {
  return WholeDiskOfNode(symbol, modelPrefix, sysRoot_);
}

// Both steps use one connection. The partition is created only after the table has been written.
bool UdisksFormatting::PartitionWholeDisk(const std::string& disk) {
  lastError_.clear();
  SystemBus bus(lastError_);
  const std::string object = DiskObject(bus, disk, lastError_);
  if (object.empty()) return false;
  // GPT: a drive above 2 TiB fits in one partition, and every desktop system
  // reads it.
  return FormatBlock(bus, object, "gpt", nullptr, writeTimeoutMs_) &&
         CreateWholePartition(bus, object, writeTimeoutMs_);
}

bool UdisksFormatting::FormatOnlyPartition(const std::string& disk, const std::string& fsType,
                                           const std::string& label) {
  lastError_.clear();
  SystemBus bus(lastError_);
  const std::string object = DiskObject(bus, disk, lastError_);
  if (object.empty()) return false;
  bool ok = false;
  const std::vector<std::string> partitions = PartitionsOf(bus, object, ok);
  if (!ok) return false;
  // For example "/dev/sdb has 2 partitions, not one".
  if (partitions.size() != 1) {
    lastError_ = disk + " has " + std::to_string(partitions.size()) + " partitions, not one";
    return false;
  }
  // label is always passed as a pointer that is not null, so the label option is sent even when
  // the label is empty.
  return FormatBlock(bus, partitions.front(), fsType.c_str(), label.c_str(), writeTimeoutMs_);
}

// One instance for the whole process, built on the first call with "/sys" and a ten-minute write
// timeout.
DiskFormatting& SystemDiskFormatting() {
  static UdisksFormatting formatting;
  return formatting;
}

}  // namespace platform
