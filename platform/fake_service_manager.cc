/*
 * Keeps services for tests in a map behind one mutex. Install, Start, Stop and Remove are each
 * logged as "verb name", even when they fail, and can be made to fail by queued names. Install
 * adds a stopped service, Start needs a stopped one, Stop takes any state and Remove erases it.
 */
#include "platform/fake_service_manager.h"

#include <algorithm>

namespace platform {

bool FakeServiceManager::ShouldFail(const std::string& operation) {
  // Each queued failure is spent once: two FailNext("start") calls fail the next two starts.
  auto it = std::find(failNext_.begin(), failNext_.end(), operation);
  if (it == failNext_.end()) return false;
  failNext_.erase(it);
  return true;
}

bool FakeServiceManager::Install(const std::string& name, const std::string& description,
                                 const std::string& exePath) {
  std::lock_guard lock(mutex_);
  calls_.push_back("install " + name);
  // ShouldFail runs first, so a queued failure is spent even on a name that is already installed.
  if (ShouldFail("install") || services_.count(name)) return false;
  services_[name] = Service{description, exePath, ServiceState::kStopped};
  return true;
}

bool FakeServiceManager::Start(const std::string& name) {
  std::lock_guard lock(mutex_);
  calls_.push_back("start " + name);
  auto it = services_.find(name);
  if (ShouldFail("start") || it == services_.end() || it->second.state != ServiceState::kStopped)
    return false;
  it->second.state = ServiceState::kRunning;
  return true;
}

bool FakeServiceManager::Remove(const std::string& name) {
  std::lock_guard lock(mutex_);
  calls_.push_back("remove " + name);
  // A queued failure leaves the service in place; otherwise only a name that exists counts as
  // removed.
  return !ShouldFail("remove") && services_.erase(name) == 1;
}

bool FakeServiceManager::Stop(const std::string& name) {
  std::lock_guard lock(mutex_);
  calls_.push_back("stop " + name);
  auto it = services_.find(name);
  if (ShouldFail("stop") || it == services_.end()) return false;
  it->second.state = ServiceState::kStopped;
  return true;
}

ServiceState FakeServiceManager::Query(const std::string& name) {
  std::lock_guard lock(mutex_);
  auto it = services_.find(name);
  return it == services_.end() ? ServiceState::kNotInstalled : it->second.state;
}

void FakeServiceManager::SetState(const std::string& name, ServiceState state) {
  std::lock_guard lock(mutex_);
  if (state == ServiceState::kNotInstalled)
    services_.erase(name);
  else
    services_[name].state = state;
}

void FakeServiceManager::FailNext(const std::string& operation) {
  std::lock_guard lock(mutex_);
  failNext_.push_back(operation);
}

std::vector<std::string> FakeServiceManager::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::map<std::string, FakeServiceManager::Service> FakeServiceManager::Services() const {
  std::lock_guard lock(mutex_);
  return services_;
}

}  // namespace platform
