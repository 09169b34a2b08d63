// A stand-in for the disk service (udisks2) on a message bus of the test's
// own: a private dbus-daemon, which DBUS_SYSTEM_BUS_ADDRESS of this process
// names while the fake lives, and a thread answering as the disk service for
// the disks it is given. It keeps what it was asked, one line per call that
// writes: "Format sdz gpt ask", "CreatePartition sdz offset=1048576 size=0
// type=<guid> ask", "Format sdz1 exfat label=ORLU QX500 ask" ("ask": the call
// lets polkit ask the user).
#pragma once

#include <dbus/dbus.h>
#include <sys/types.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/test_dir.h"

class FakeUdisks {
 public:
  FakeUdisks();
  ~FakeUdisks();
  FakeUdisks(const FakeUdisks&) = delete;
  FakeUdisks& operator=(const FakeUdisks&) = delete;

  // Whether the private bus runs (the test cannot go on without it).
  bool busRunning() const { return busPid_ > 0 && !address_.empty(); }

  // A disk the service knows, by its node ("/dev/sdz"), with its partitions
  // ("sdz1", ...); an empty list is a disk with an empty partition table.
  void AddDisk(const std::string& node, std::vector<std::string> partitions = {});
  // The method ("Format", "CreatePartition") answers with this error.
  void Refuse(const std::string& method, const std::string& errorName);
  // Takes the service's name on the bus and starts answering.
  bool Start();

  std::vector<std::string> Calls() const;

 private:
  struct Disk {
    std::string name;  // "sdz"
    std::vector<std::string> partitions;
  };
  void Serve();
  void Handle(DBusMessage* message);
  DBusMessage* Answer(DBusMessage* message);
  Disk* DiskAt(const std::string& objectPath);

  platform::testing::TempDir dir_;
  pid_t busPid_ = -1;
  std::string address_;
  DBusConnection* connection_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Disk> disks_;  // by node
  std::map<std::string, std::string> refusals_;
  std::vector<std::string> calls_;
};
