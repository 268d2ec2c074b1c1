// The application handle: what every command and start-up step is given.
// It reaches the desktop shell, knows the application configuration, holds
// the shared state by type and runs command bodies on worker threads.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "vantory/runtime/join_handle.h"
#include "vantory/shell/app_config.h"
#include "vantory/shell/shell.h"

namespace vantory::app {

class App {
 public:
  App(shell::Shell& shell, shell::AppConfig config);
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  // Waits for every task still running: none outlives the handle.
  ~App();

  shell::Shell& shell() const noexcept { return shell_; }
  const shell::AppConfig& config() const noexcept { return config_; }

  // Registers shared state for the life of the application. A type that is
  // registered already keeps its first value: false then. State registered
  // as const (the service registry) is found as const only.
  template <class T>
  bool manage(std::shared_ptr<T> state) {
    std::lock_guard lock(state_mutex_);
    return state_.try_emplace(key<T>(), std::shared_ptr<const void>(std::move(state))).second;
  }

  // The shared state of that type, or null when none is registered.
  template <class T>
  std::shared_ptr<T> state() const {
    std::lock_guard lock(state_mutex_);
    const auto it = state_.find(key<T>());
    if (it == state_.end()) return nullptr;
    // Only state registered without const has a key without const.
    return std::const_pointer_cast<T>(std::static_pointer_cast<const T>(it->second));
  }

  // Runs `work` on a worker thread of its own and returns at once. The work
  // must catch what it throws (the command runner does).
  void spawn(std::function<void()> work);

  // Waits until no task is running, including tasks started meanwhile.
  void wait_idle();

 private:
  shell::Shell& shell_;
  const shell::AppConfig config_;

  // The key of state of type T: typeid drops a top-level const, the
  // pointer's type keeps it.
  template <class T>
  static std::type_index key() {
    return std::type_index(typeid(T*));
  }

  mutable std::mutex state_mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<const void>> state_;

  std::mutex tasks_mutex_;
  std::vector<runtime::JoinHandle<void>> tasks_;
};

}  // namespace vantory::app
