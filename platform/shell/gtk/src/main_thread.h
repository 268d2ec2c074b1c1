// Carries work to the GTK main thread, in the order it was handed over.
//
// GTK and WebKit may be touched only on the thread that runs the main loop.
// Every shell operation goes through one queue here: `post` never waits,
// `call` waits for the result (or runs at once when already on the main
// thread). Events and channel messages posted by any number of threads reach
// the pages in the order they were posted, because there is one queue and it
// is drained in order. The work is carried by an idle source on the default
// main context.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include <glib.h>

#include "vantory/runtime/oneshot.h"

namespace vantory::shell::gtk {

class MainThread {
 public:
  // Binds to the calling thread, which must be the one that runs the main
  // loop of the default main context.
  MainThread();
  ~MainThread();
  MainThread(const MainThread&) = delete;
  MainThread& operator=(const MainThread&) = delete;

  bool is_current() const;

  // Runs `work` on the main thread after everything posted before it.
  // Dropped without running once the shell has stopped.
  void post(std::function<void()> work);

  // Runs `work` on the main thread and returns its result: at once when
  // called there, else after everything posted before it. Nullopt when the
  // shell stopped before the work could run.
  template <class F, class R = std::invoke_result_t<F&>>
  requires(!std::is_void_v<R>) std::optional<R> call(F work) {
    if (is_current()) return work();
    auto [sender, receiver] = runtime::oneshot<R>();
    // The queued work holds the only sender: dropping it unrun wakes the receiver.
    post([work = std::move(work), reply = std::make_shared<runtime::OneshotSender<R>>(std::move(sender))]() mutable {
      reply->send(work());
    });
    return receiver.recv();
  }

  // Ends the queue: work that has not run yet is dropped (its waiters get
  // nullopt), later posts are dropped at once. Main thread only.
  void stop();

 private:
  static gboolean drain(gpointer self);

  GThread* owner_;
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  bool scheduled_ = false;
  bool stopped_ = false;
};

}  // namespace vantory::shell::gtk
