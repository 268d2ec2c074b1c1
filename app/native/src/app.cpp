#include "vantory/app/app.h"

#include <algorithm>

namespace vantory::app {

App::App(shell::Shell& shell, shell::AppConfig config) : shell_(shell), config_(std::move(config)) {}

App::~App() { wait_idle(); }

void App::spawn(std::function<void()> work) {
  std::vector<runtime::JoinHandle<void>> finished;
  {
    std::lock_guard lock(tasks_mutex_);
    // Tasks that have ended are joined here, outside the lock, so the list
    // stays as long as the number of tasks actually running.
    const auto done = std::partition(tasks_.begin(), tasks_.end(),
                                     [](const runtime::JoinHandle<void>& t) { return !t.is_finished(); });
    std::move(done, tasks_.end(), std::back_inserter(finished));
    tasks_.erase(done, tasks_.end());
    tasks_.push_back(runtime::spawn(std::move(work)));
  }
  for (auto& task : finished) (void)task.join();
}

void App::wait_idle() {
  for (;;) {
    std::vector<runtime::JoinHandle<void>> running;
    {
      std::lock_guard lock(tasks_mutex_);
      running.swap(tasks_);
    }
    if (running.empty()) return;
    for (auto& task : running) (void)task.join();
  }
}

}  // namespace vantory::app
