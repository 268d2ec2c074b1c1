// Modal dialogs over a window: message dialogs, the file chooser and the
// about dialog, each with the application's icon. Answers arrive through a
// callback on the main thread; `wait_for` turns that into a waiting call.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_thread.h"
#include "vantory/runtime/oneshot.h"
#include "vantory/shell/gtk_shell.h"
#include "vantory/shell/menu.h"
#include "vantory/shell/shown_dialog.h"

namespace vantory::shell::gtk {

struct Window;

class Dialogs {
 public:
  explicit Dialogs(GtkShell::Impl& shell) : shell_(shell) {}
  Dialogs(const Dialogs&) = delete;
  Dialogs& operator=(const Dialogs&) = delete;

  // Closing the dialog counts as Cancel; none when it went with its window.
  void show_message(const std::string& window, const MessageDialog& d, GtkMessageType type, ShownDialog::Kind kind,
                    std::function<void(std::optional<DialogAnswer>)> done);
  // Answers the dialog's response id, or none when it went with its window.
  void show_message_raw(const std::string& window, const MessageDialog& d, GtkMessageType type, ShownDialog::Kind kind,
                        std::function<void(std::optional<int>)> done);
  void show_file_chooser(const std::string& window, const FileDialog& d,
                         std::function<void(std::optional<std::vector<std::string>>)> done);
  void show_about(Window& w, const AboutMetadata& about);

  // Waits for a dialog's answer: on the main thread in a nested loop, on any
  // other thread for the main thread's message.
  template <class T, class Show>
  std::optional<T> wait_for(MainThread& main, Show show) {
    if (main.is_current()) {
      std::optional<T> result;
      GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
      show([&result, loop](std::optional<T> answer) {
        result = std::move(answer);
        g_main_loop_quit(loop);
      });
      g_main_loop_run(loop);
      g_main_loop_unref(loop);
      return result;
    }
    auto [sender, receiver] = runtime::oneshot<std::optional<T>>();
    // The queued work holds the only sender, so a shell that stops wakes this waiter.
    main.post([show, shared = std::make_shared<runtime::OneshotSender<std::optional<T>>>(std::move(sender))] {
      show([shared](std::optional<T> answer) { shared->send(std::move(answer)); });
    });
    auto answer = receiver.recv();
    return answer ? std::move(*answer) : std::nullopt;
  }

 private:
  void run_dialog(GtkWidget* dialog, ShownDialog shown, std::function<void(std::optional<int>)> done);
  GtkWindow* parent_of(const std::string& label);

  GtkShell::Impl& shell_;
};

}  // namespace vantory::shell::gtk
