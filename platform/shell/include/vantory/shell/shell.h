// What the program's commands may ask of the desktop shell. The GTK shell
// implements it; tests implement it with a fake. Every operation may be
// called from any thread; the GTK implementation carries window work to the
// main thread and, where an answer is needed, waits for it. No caller may
// hold a lock that the main thread could wait for while calling in.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vantory/shell/app_config.h"
#include "vantory/shell/menu.h"
#include "vantory/util/json/value.h"
#include "vantory/util/result.h"

namespace vantory::shell {

// A failure of a window operation, as its display text.
struct ShellError {
  std::string message;
  std::string to_string() const { return message; }
};

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A message dialog with an OK and a Cancel button.
struct MessageDialog {
  std::string title;
  std::string message;
  std::string ok_label;
  std::string cancel_label;
};

enum class DialogAnswer { ok, cancel };

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct FileDialog {
  std::string title;
  bool multiple = false;
  std::vector<FileFilter> filters;
  // The buttons' texts, in the program's language; empty for the toolkit's own.
  std::string accept_label;
  std::string cancel_label;
};

class Shell {
 public:
  virtual ~Shell() = default;

  // An event to every open window (listeners subscribed by name).
  virtual void emit_all(std::string event, util::json::Value payload) = 0;
  // A message on a channel that a page passed as a command argument. Messages
  // of one window arrive in the order they were sent.
  virtual void send_channel(std::string window, std::uint64_t channel, util::json::Value message) = 0;
  // Asks the desktop for the user's attention on the window (urgency hint).
  virtual void request_attention(std::string window) = 0;

  // Sets the title of the window when it is open; an absent window is no
  // failure.
  virtual util::Result<void, ShellError> set_title_if_open(std::string window, std::string title) = 0;
  // Shows and focuses the window when it is open: true; false when it is not.
  virtual util::Result<bool, ShellError> focus_if_open(std::string window) = 0;
  // Builds a window from its configuration with the given title, shows and
  // focuses it.
  virtual util::Result<void, ShellError> create_window(WindowConfig config, std::string title) = 0;
  virtual util::Result<void, ShellError> set_background_color(std::string window, Rgba color) = 0;

  // Replaces the application menu on every window, now and later.
  virtual util::Result<void, ShellError> set_menu(Menu menu) = 0;
  // Adds a handler of menu events (the id of an own item), called on the
  // main thread.
  virtual void on_menu_event(std::function<void(std::string id)> handler) = 0;

  // A modal message dialog over the window; waits for the user. None when
  // the dialog went away without an answer.
  virtual std::optional<DialogAnswer> ask(std::string window, MessageDialog dialog) = 0;
  // The file chooser over the window; waits for the user. None when
  // cancelled, else the chosen paths.
  virtual std::optional<std::vector<std::string>> choose_files(std::string window, FileDialog dialog) = 0;
};

// Hands a web address to the desktop's default handler in a process of its
// own, without waiting for it: the first launcher that starts wins.
util::Result<void, std::string> open_detached(const std::string& address);

}  // namespace vantory::shell
