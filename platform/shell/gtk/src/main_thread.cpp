#include "main_thread.h"

namespace vantory::shell::gtk {

MainThread::MainThread() : owner_(g_thread_self()) {}

MainThread::~MainThread() { stop(); }

bool MainThread::is_current() const { return g_thread_self() == owner_; }

void MainThread::post(std::function<void()> work) {
  bool schedule = false;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;  // `work` (and any reply sender it holds) is dropped outside the lock
    queue_.push_back(std::move(work));
    schedule = !scheduled_;
    scheduled_ = true;
  }
  if (!schedule) return;
  // Always a source on the main context, never g_main_context_invoke: that
  // runs the work at once on any thread that can acquire the context, which
  // is every thread while the main loop is not running (during setup).
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, &MainThread::drain, this, nullptr);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

gboolean MainThread::drain(gpointer data) {
  auto* self = static_cast<MainThread*>(data);
  // Runs what is queued now; work posted meanwhile gets a turn of its own,
  // so a busy producer cannot keep the window system from drawing.
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(self->mutex_);
    batch.swap(self->queue_);
    self->scheduled_ = false;
  }
  while (!batch.empty()) {
    {
      std::lock_guard lock(self->mutex_);
      if (self->stopped_) break;
    }
    auto work = std::move(batch.front());
    batch.pop_front();
    work();
  }
  return G_SOURCE_REMOVE;
}

void MainThread::stop() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    dropped.swap(queue_);
  }
  // `dropped` goes here, outside the lock: its reply senders wake their waiters.
}

}  // namespace vantory::shell::gtk
