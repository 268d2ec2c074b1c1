// The control connection of the test programs that run the real shell (the
// page test host, the application under test): a Unix socket (loopback only)
// that takes one JSON request per line and answers each with one line,
// {"ok":true,"value":…} or {"ok":false,"error":text}.
//
//   {"op":"eval","window":W,"script":BODY}   the awaited result of BODY, an async function body
//   {"op":"calls"} / {"op":"dialogs"} / {"op":"menuEvents"}   what has been recorded
//   {"op":"answerDialogs","answers":[A…]}    answers for the next dialogs, in turn
//   {"op":"emit","event":E,"payload":P}       an event to every window
//   {"op":"channel","window":W,"channel":N,"message":M}
//   {"op":"screenshot","window":W,"path":PNG,"area":[X,Y,W,H]?}  of the page's area when given
//   {"op":"windows"}                          open windows, titles, sizes, menus
//   {"op":"menu","menu":MENU}                 replaces the menu
//   {"op":"activateMenu","window":W,"path":[TEXTS]}
//   {"op":"resize","window":W,"width":X,"height":Y}
//   {"op":"dragFiles","paths":[P],"to":[X,Y],"via":[X,Y]?}  drags files (through a point) and drops them
//   {"op":"pointerDrag","from":[X,Y],"to":[X,Y],"via":[X,Y]?}  presses, moves and releases the pointer
//   {"op":"close","window":W}                 as the window's close button
//   {"op":"attention","window":W} / {"op":"background","window":W,"color":[r,g,b,a]}
//   {"op":"keys","window":W,"keys":ACCEL}     presses keys in the window (given the keyboard focus first), e.g.
//   "<Super>comma"
//   {"op":"pointer","window":W,"to":[X,Y],"click":BOOL?}  moves the pointer to a point of the page (CSS
//                                             pixels) and, when asked, clicks the first button there
//   {"op":"colorScheme","dark":BOOL}          the desktop's light or dark preference
//
// A dialog answer is "ok", "cancel", "close" (the dialog goes without an
// answer), or for a file chooser the list of paths to choose, then Open
// pressed (anything else cancels it). A dialog that finds no answer waiting
// stays open.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "vantory/shell/gtk_shell.h"
#include "vantory/shell/test_host.h"
#include "vantory/util/json/value.h"
#include "vantory/util/result.h"

namespace vantory::test_control {

// A menu from its JSON form: {"submenus":[{"text","items":[{"standard":ACTION,"text"} |
// {"id","text","accelerator"?} | {"separator":true}]}],"about":{"name","version"}}.
util::Result<shell::Menu, std::string> read_menu(const util::json::Value& menu);

// What a test program has seen, written by the main thread and command
// threads, read by the control thread.
class Record {
 public:
  void add(const std::string& list, util::json::Value entry);
  util::json::Value get(const std::string& list);

 private:
  std::mutex mutex_;
  std::map<std::string, std::vector<util::json::Value>> lists_;
};

class Control {
 public:
  Record& record() { return record_; }

  // Answers for the next dialogs, in the order they appear.
  void queue_dialog_answer(util::json::Value answer);

  // For test_host::Options::on_dialog_shown: records the dialog and answers
  // it a moment later with the next queued answer.
  void dialog_shown(const shell::test_host::ShownDialog& shown, GtkDialog* dialog);
  // For Shell::on_menu_event: records the item's id.
  void menu_event(const std::string& id);

  // Listens on the socket path and serves one connection at a time on a
  // thread of its own, until the process ends. Main thread, once the shell
  // runs its setup step.
  util::Result<void, std::string> serve(shell::GtkShell& shell, const std::string& socket_path);

  // One request; any thread but the main one.
  util::json::Value handle(shell::GtkShell& shell, const util::json::Value& request);

  // Requests only one test program knows: an answer line, or none for an
  // unknown request. Set before serving.
  using ExtraOps = std::function<std::optional<util::json::Value>(const util::json::Value& request)>;
  void set_extra_ops(ExtraOps ops) { extra_ops_ = std::move(ops); }

 private:
  Record record_;
  ExtraOps extra_ops_;
  std::mutex dialogs_mutex_;
  std::deque<util::json::Value> dialog_answers_;
};

}  // namespace vantory::test_control
