/*
 * Runs the control socket of a test program and carries out each request against a running shell.
 * A detached thread accepts one Unix-socket connection at a time, cuts the bytes it reads into
 * newline-ended JSON requests, passes each to Control::handle and writes one JSON answer line
 * back. handle dispatches on "op". Work that must touch GTK or X is posted to the GLib main loop
 * with g_idle_add or g_timeout_add, and the control thread blocks on a std::promise until the
 * main-thread steps finish. Record and the queue of dialog answers are shared by the main thread
 * and the control thread, each behind its own mutex.
 */
#include "control.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "vantory/util/json/parse.h"

namespace vantory::test_control {

namespace {

using util::Err;
using util::json::Value;

// Runs `work` on the main thread and waits for it.
template <class F>
void on_main_thread(F work) {
  // Job lives on this function's stack, and the pointer given to g_idle_add stays valid because
  // the function does not return until the job has set its promise.
  struct Job {
    F work;
    std::promise<void> done;
  };
  Job job{std::move(work), {}};
  auto finished = job.done.get_future();
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* j = static_cast<Job*>(data);
        j->work();
        j->done.set_value();
        return G_SOURCE_REMOVE;
      },
      &job);
  // Blocks the caller until the main loop has run the job, so this must never be called from the
  // main thread: the idle callback would then never run.
  finished.wait();
}

// The three points of a pointer's way, and where on it move `i` of `moves`
// puts the pointer: from the start to the via point in the first half, then
// on to the end.
struct PointerPath {
  int from_x, from_y, via_x, via_y, to_x, to_y;

  // Valid steps are i = 1..moves, and moves must be at least 2 and even (both callers pass an even
  // count) so that half is exact and nonzero. Example with moves = 12 and half = 6: i = 3 is
  // halfway to the via point, i = 6 is on it, i = 9 is halfway along the second leg and i = 12 is
  // on the end point. Coordinates come from integer division, which truncates toward zero.
  void move_to_step(Display* x, int i, int moves) const {
    const int half = moves / 2;
    const bool first = i <= half;
    const int ax = first ? from_x : via_x, ay = first ? from_y : via_y;
    const int bx = first ? via_x : to_x, by = first ? via_y : to_y;
    const int k = first ? i : i - half;
    // A screen number of -1 makes XTest use the screen the pointer is currently on.
    XTestFakeMotionEvent(x, -1, ax + (bx - ax) * k / half, ay + (by - ay) * k / half, CurrentTime);
  }
};

// Drags files from a window of the program's own onto a point of the
// screen, with real pointer events (XTest), as a file manager's drag would be.
struct DragRun : PointerPath {
  std::vector<std::string> uris;
  // Counts timer ticks. Each tick of drag_files' timer does the work for one step and then
  // advances the count.
  int step = 0;
  // The popup window the drag starts from; it is destroyed when the run ends.
  GtkWidget* source = nullptr;
  // Set by the drag-begin and drag-end handlers and polled by the timer after the button has been
  // released.
  bool began = false, ended = false;
  // Fulfilled on the main thread as the run's last act; handle waits on it, and the DragRun on its
  // stack may be gone afterwards.
  std::promise<void> done;
};

void drag_files(DragRun* run) {
  static GtkTargetEntry uri_list{const_cast<gchar*>("text/uri-list"), 0, 0};
  run->source = gtk_window_new(GTK_WINDOW_POPUP);
  // Places the 60×60 window so that its centre is the start point where the fake press lands.
  gtk_window_move(GTK_WINDOW(run->source), run->from_x - 30, run->from_y - 30);
  gtk_window_set_default_size(GTK_WINDOW(run->source), 60, 60);
  // A button-1 drag from this window offers one target, text/uri-list, as a copy.
  gtk_drag_source_set(run->source, GDK_BUTTON1_MASK, &uri_list, 1, GDK_ACTION_COPY);
  g_signal_connect(run->source, "drag-data-get",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer r) {
                     auto* drag = static_cast<DragRun*>(r);
                     // A null-terminated array of pointers into the strings of drag->uris, which
                     // is the form gtk_selection_data_set_uris expects. The pointers stay valid
                     // because uris is not changed while the drag runs.
                     std::vector<gchar*> uris;
                     for (auto& u : drag->uris) uris.push_back(u.data());
                     uris.push_back(nullptr);
                     gtk_selection_data_set_uris(data, uris.data());
                   }),
                   run);
  // The drag ends once the window it was dropped on has done with the drop
  // (or refused it): the run ends then, not after some time.
  g_signal_connect(run->source, "drag-begin",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer r) { static_cast<DragRun*>(r)->began = true; }),
                   run);
  g_signal_connect(run->source, "drag-end",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer r) { static_cast<DragRun*>(r)->ended = true; }),
                   run);
  gtk_widget_show_all(run->source);
  // Ticks every 60 ms. Step 0 moves to the start, step 1 presses button 1, steps 2..13 make twelve
  // moves via the middle point, and step 14 releases the button. Later ticks wait while the drag
  // has begun but not ended, then finish the run. If GTK never began a drag, the run ends on the
  // first tick after the release.
  g_timeout_add(
      60,
      [](gpointer r) -> gboolean {
        auto* drag = static_cast<DragRun*>(r);
        Display* x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        constexpr int moves = 12;
        const int step = drag->step++;
        if (step == 0) {
          XTestFakeMotionEvent(x, -1, drag->from_x, drag->from_y, CurrentTime);
        } else if (step == 1) {
          XTestFakeButtonEvent(x, 1, True, CurrentTime);
        } else if (step < 2 + moves) {
          drag->move_to_step(x, step - 1, moves);
        } else if (step == 2 + moves) {
          XTestFakeButtonEvent(x, 1, False, CurrentTime);
        } else if (drag->began && !drag->ended) {
          // the drop is still being taken
        } else {
          // set_value comes last, because handle's stack frame holding the DragRun may be gone
          // once it wakes, so nothing may touch drag after it.
          gtk_widget_destroy(drag->source);
          drag->done.set_value();
          return G_SOURCE_REMOVE;
        }
        // Sends the fake events to the X server now rather than leaving them in Xlib's output
        // buffer.
        XFlush(x);
        return G_SOURCE_CONTINUE;
      },
      run);
}

// [width, height] of a picture, or null for none.
Value pixbuf_size(GdkPixbuf* pixbuf) {
  // A dialog with no logo reports null rather than a size.
  if (!pixbuf) return Value();
  Value size = Value::array();
  size.push_back(Value(gdk_pixbuf_get_width(pixbuf)));
  size.push_back(Value(gdk_pixbuf_get_height(pixbuf)));
  return size;
}

// A scripted answer, given a moment after the dialog is on screen.
gboolean answer_dialog(gpointer data) {
  // Takes ownership of the pair allocated in dialog_shown, which is deleted on return. The dialog
  // reference it carries is dropped at the end of this function.
  std::unique_ptr<std::pair<GtkDialog*, Value>> s(static_cast<std::pair<GtkDialog*, Value>*>(data));
  GtkDialog* d = s->first;
  const Value& answer = s->second;
  // For a file chooser, an array answer selects each string path in it (other elements are
  // skipped); any non-array answer cancels.
  if (GTK_IS_FILE_CHOOSER(d)) {
    if (answer.is_array()) {
      for (const Value& p : answer.as_array()) {
        if (p.is_string()) gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(d), p.as_string().c_str());
      }
      // The chooser loads the folder before it selects, and refuses to
      // answer "open" with nothing selected: wait for the selection, then
      // press its default button (Open) as a user's click or Enter does.
      g_timeout_add(
          100,
          [](gpointer pending) -> gboolean {
            // Polls every 100 ms until the chooser reports a selection and its default button is
            // sensitive. Until then it keeps polling.
            auto* chooser = static_cast<GtkDialog*>(pending);
            GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
            GtkWidget* open = gtk_window_get_default_widget(GTK_WINDOW(chooser));
            if (!files || !open || !gtk_widget_is_sensitive(open)) {
              g_slist_free_full(files, g_free);
              return G_SOURCE_CONTINUE;
            }
            g_slist_free_full(files, g_free);
            gtk_widget_activate(open);
            // Drops the reference taken for this timer, which kept the chooser alive between
            // polls.
            g_object_unref(chooser);
            return G_SOURCE_REMOVE;
          },
          g_object_ref(d));
    } else {
      gtk_dialog_response(d, GTK_RESPONSE_CANCEL);
    }
  } else if (answer.is_string() && answer.as_string() == "ok") {
    gtk_dialog_response(d, GTK_RESPONSE_OK);
  } else if (answer.is_string() && answer.as_string() == "cancel") {
    gtk_dialog_response(d, GTK_RESPONSE_CANCEL);
  } else {
    gtk_window_close(GTK_WINDOW(d));
  }
  // Drops the reference taken in dialog_shown. A pending chooser timer holds its own reference.
  g_object_unref(d);
  return G_SOURCE_REMOVE;
}

// Missing keys and values that are not booleans both yield the fallback.
bool flag(const Value& object, std::string_view key, bool fallback) {
  const Value* v = object.find(key);
  return v && v->is_bool() ? v->as_bool() : fallback;
}

// Missing keys and values that are not strings both yield an empty string.
std::string text(const Value& object, std::string_view key) {
  const Value* v = object.find(key);
  return v && v->is_string() ? v->as_string() : std::string();
}

// Precedence is a true "separator" first, then "standard", then an item of the program's own. So
// {"separator":true,"standard":"copy"} reads as a separator. A "standard" value that is not one of
// the listed strings is an error. An own item with no "id" gets an empty id.
util::Result<shell::MenuItem, std::string> read_item(const Value& item) {
  using shell::StandardAction;
  if (flag(item, "separator", false)) return shell::MenuItem(shell::Separator{});
  if (const Value* standard = item.find("standard")) {
    static const std::map<std::string, StandardAction> actions{{"undo", StandardAction::undo},
                                                               {"redo", StandardAction::redo},
                                                               {"cut", StandardAction::cut},
                                                               {"copy", StandardAction::copy},
                                                               {"paste", StandardAction::paste},
                                                               {"select_all", StandardAction::select_all},
                                                               {"minimize", StandardAction::minimize},
                                                               {"maximize", StandardAction::maximize},
                                                               {"close_window", StandardAction::close_window},
                                                               {"about", StandardAction::about}};
    const auto it = standard->is_string() ? actions.find(standard->as_string()) : actions.end();
    if (it == actions.end()) return Err{std::string("unknown standard menu item")};
    return shell::MenuItem(shell::StandardItem{it->second, text(item, "text")});
  }
  shell::OwnItem own{text(item, "id"), text(item, "text"), std::nullopt};
  if (const Value* a = item.find("accelerator"); a && a->is_string()) own.accelerator = a->as_string();
  return shell::MenuItem(std::move(own));
}

// Returns a listening stream socket on the path, or -1 if creating, binding or listening fails.
int listen_on(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path plus its terminating NUL must fit in sun_path.
  if (fd < 0 || path.size() >= sizeof address.sun_path) return -1;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  // Removes a socket file left by an earlier run, because bind fails while the path exists.
  unlink(path.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Presses the pointer at one point of the screen, moves it (through a
// point) to another and releases it there, with real pointer events: a drag
// inside a web view as a user's hand makes it.
struct PointerRun : PointerPath {
  // Counts 50 ms timer ticks; pointer_drag's timer reads it to choose each step's action.
  int step = 0;
  std::promise<void> done;
};

void pointer_drag(PointerRun* run) {
  g_timeout_add(
      50,
      [](gpointer r) -> gboolean {
        auto* drag = static_cast<PointerRun*>(r);
        Display* x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        // About 12 pixels a step: a web view answers every "drag over" before
        // it takes the next move, and a faster hand outruns it.
        const int distance = std::abs(drag->via_x - drag->from_x) + std::abs(drag->via_y - drag->from_y) +
                             std::abs(drag->to_x - drag->via_x) + std::abs(drag->to_y - drag->via_y);
        // The step count comes from the Manhattan length of both legs, rounded to an even number
        // and at least 16. Example: from (0,0) via (100,0) to (200,50) gives 100 + 150 = 250, then
        // 250/12 = 20, plus 1 is 21, halved is 10, doubled is 20 moves. A 60-pixel drag gives 6,
        // raised to 16.
        const int moves = std::max(16, (distance / 12 + 1) / 2 * 2);
        constexpr int settle = 4;  // steps for the page to answer the press before the pointer moves
        constexpr int hover = 8;
        // Timeline with 16 moves: step 0 positions the pointer and step 1 presses. Steps 2..5
        // settle, 6..21 move and 22..29 hover. Step 30 releases, steps 31..37 wait, and step 38
        // ends the run, about 1.9 s in all.
        const int step = drag->step++;
        if (step == 0) {
          XTestFakeMotionEvent(x, -1, drag->from_x, drag->from_y, CurrentTime);
        } else if (step == 1) {
          XTestFakeButtonEvent(x, 1, True, CurrentTime);
        } else if (step < 2 + settle) {
          // held still
        } else if (step < 2 + settle + moves) {
          // Subtracting 1 and settle turns the first moving step into i = 1, so the moves cover i
          // = 1..moves.
          drag->move_to_step(x, step - 1 - settle, moves);
        } else if (step < 2 + settle + moves + hover) {
          // Small moves on the target: the page answers each "drag over" before
          // the button goes up, as it does for a hand that slows down.
          const int wiggle = (step % 2 == 0) ? 1 : 0;
          XTestFakeMotionEvent(x, -1, drag->to_x + wiggle, drag->to_y, CurrentTime);
        } else if (step == 2 + settle + moves + hover) {
          // Returns to the exact target before releasing, since the last hover tick may have left
          // the pointer one pixel off.
          XTestFakeMotionEvent(x, -1, drag->to_x, drag->to_y, CurrentTime);
          XTestFakeButtonEvent(x, 1, False, CurrentTime);
        } else if (step < 2 + settle + moves + hover + 8) {
          // let the drop finish
        } else {
          drag->done.set_value();
          return G_SOURCE_REMOVE;
        }
        XFlush(x);
        return G_SOURCE_CONTINUE;
      },
      run);
}

}  // namespace
// A missing or non-array "submenus" gives a menu with no submenus. A submenu without an "items"
// array is empty. An "about" that is absent leaves the about fields as they were
// default-constructed.
util::Result<shell::Menu, std::string> read_menu(const Value& menu) {
  shell::Menu out;
  if (const Value* subs = menu.find("submenus"); subs && subs->is_array()) {
    for (const Value& sub : subs->as_array()) {
      shell::Submenu s{text(sub, "text"), {}};
      if (const Value* items = sub.find("items"); items && items->is_array()) {
        for (const Value& item : items->as_array()) s.items.push_back(TRY(read_item(item)));
      }
      out.submenus.push_back(std::move(s));
    }
  }
  if (const Value* about = menu.find("about")) {
    out.about.name = text(*about, "name");
    out.about.version = text(*about, "version");
  }
  return out;
}

void Record::add(const std::string& list, Value entry) {
  std::lock_guard lock(mutex_);
  // A list is created on its first entry.
  lists_[list].push_back(std::move(entry));
}

// Returns a copy taken under the lock. An unknown list name yields an empty array, and operator[]
// leaves an empty entry behind for it.
Value Record::get(const std::string& list) {
  std::lock_guard lock(mutex_);
  Value out = Value::array();
  for (const auto& v : lists_[list]) out.push_back(v);
  return out;
}

void Control::queue_dialog_answer(Value answer) {
  std::lock_guard lock(dialogs_mutex_);
  // Answers queue behind any already waiting; dialog_shown takes them from the front.
  dialog_answers_.push_back(std::move(answer));
}

void Control::dialog_shown(const shell::test_host::ShownDialog& shown, GtkDialog* dialog) {
  // The kind's integer value indexes this table, so the table's order has to follow the order of
  // the enum's values.
  static constexpr const char* kinds[] = {"message", "confirm", "file_chooser", "about"};
  Value entry = Value::object();
  entry.add("kind", kinds[static_cast<int>(shown.kind)]);
  entry.add("window", shown.window);
  entry.add("title", shown.title);
  entry.add("message", shown.message);
  Value buttons = Value::array();
  // A chooser's buttons are read from its widgets. A missing button or label is reported as null.
  if (GTK_IS_FILE_CHOOSER(dialog)) {
    // As the chooser shows them, left to right: Cancel, then its default button (Open).
    for (GtkWidget* button : {gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_CANCEL),
                              gtk_window_get_default_widget(GTK_WINDOW(dialog))}) {
      const char* label = button ? gtk_button_get_label(GTK_BUTTON(button)) : nullptr;
      buttons.push_back(label ? Value(label) : Value());
    }
  } else {
    for (const auto& b : shown.buttons) buttons.push_back(Value(b));
  }
  entry.add("buttons", std::move(buttons));
  if (GTK_IS_ABOUT_DIALOG(dialog)) entry.add("logo", pixbuf_size(gtk_about_dialog_get_logo(GTK_ABOUT_DIALOG(dialog))));
  record_.add("dialogs", std::move(entry));
  // The dialog is recorded before an answer is looked for, so every dialog appears in "dialogs"
  // whether or not it is answered.
  Value answer;
  {
    std::lock_guard lock(dialogs_mutex_);
    if (dialog_answers_.empty()) return;  // left to the test
    answer = std::move(dialog_answers_.front());
    dialog_answers_.pop_front();
  }
  // The extra reference keeps the dialog alive for the 300 ms until answer_dialog runs. The heap
  // pair is freed there.
  g_timeout_add(300, answer_dialog,
                new std::pair<GtkDialog*, Value>(GTK_DIALOG(g_object_ref(dialog)), std::move(answer)));
}

void Control::menu_event(const std::string& id) { record_.add("menuEvents", Value(id)); }

// Runs on the control thread. Every branch returns {"ok":true,"value":…} or
// {"ok":false,"error":…}. A missing string field reads as empty through str.
Value Control::handle(shell::GtkShell& shell, const Value& request) {
  const auto str = [&](std::string_view key) {
    const Value* v = request.find(key);
    return v && v->is_string() ? v->as_string() : std::string();
  };
  const auto ok = [](Value v) {
    Value out = Value::object();
    out.add("ok", true);
    out.add("value", std::move(v));
    return out;
  };
  const auto fail = [](std::string message) {
    Value out = Value::object();
    out.add("ok", false);
    out.add("error", std::move(message));
    return out;
  };
  // Turns a shell result with no value into ok(null) or a failure carrying the shell error's
  // message.
  const auto done = [&](const util::Result<void, shell::ShellError>& r) {
    return r ? ok(Value()) : fail(r.error().message);
  };
  const std::string op = str("op");
  const Value* payload = request.find("payload");
  if (op == "eval") {
    auto result = shell::test_host::run_script(shell, str("window"), str("script"));
    return result ? ok(std::move(*result)) : fail(result.error().message);
  }
  // The op name doubles as the Record list name.
  if (op == "calls" || op == "dialogs" || op == "menuEvents") return ok(record_.get(op));
  if (op == "answerDialogs") {
    const Value* answers = request.find("answers");
    if (!answers || !answers->is_array()) return fail("answers: [...]");
    for (const Value& a : answers->as_array()) queue_dialog_answer(a);
    return ok(Value());
  }
  if (op == "emit") {
    shell.emit_all(str("event"), payload ? *payload : Value());
    return ok(Value());
  }
  if (op == "channel") {
    const Value* id = request.find("channel");
    const Value* message = request.find("message");
    // Only a JSON unsigned integer is accepted, so negative or fractional ids fail here.
    if (!id || id->kind() != util::json::Kind::unsigned_integer) return fail("no channel id");
    shell.send_channel(str("window"), id->as_unsigned(), message ? *message : Value());
    return ok(Value());
  }
  if (op == "screenshot") {
    std::optional<std::array<int, 4>> area;
    if (const Value* a = request.find("area")) {
      if (!a->is_array() || a->as_array().size() != 4) return fail("area: [x, y, width, height] in the page");
      std::array<int, 4> xywh{};
      for (std::size_t i = 0; i < 4; ++i) {
        if (!a->as_array()[i].is_number()) return fail("area: [x, y, width, height] in the page");
        // Numbers are truncated toward zero, for example 10.7 becomes 10.
        xywh[i] = static_cast<int>(a->as_array()[i].to_double());
      }
      area = xywh;
    }
    return done(shell::test_host::screenshot(shell, str("window"), str("path"), area));
  }
  if (op == "windows") return ok(shell::test_host::describe_windows(shell));
  if (op == "menu") {
    const Value* menu = request.find("menu");
    if (!menu) return fail("no menu");
    auto m = read_menu(*menu);
    if (!m) return fail(m.error());
    return done(shell.set_menu(std::move(*m)));
  }
  if (op == "activateMenu") {
    std::vector<std::string> path;
    if (const Value* p = request.find("path"); p && p->is_array()) {
      for (const Value& t : p->as_array()) path.push_back(t.is_string() ? t.as_string() : "");
    }
    return done(shell::test_host::activate_menu_item(shell, str("window"), std::move(path)));
  }
  if (op == "dragFiles") {
    const Value* paths = request.find("paths");
    const Value* to = request.find("to");
    if (!paths || !paths->is_array() || !to || !to->is_array() || to->as_array().size() != 2) {
      return fail("paths and to: [x, y] on the screen");
    }
    // The run lives on this stack. That holds because finished.wait() below does not return until
    // the main loop has finished the drag.
    DragRun run;
    for (const Value& p : paths->as_array()) {
      // Paths g_filename_to_uri cannot convert, relative ones among them, yield null and are
      // dropped from the drag.
      gchar* uri = g_filename_to_uri(p.is_string() ? p.as_string().c_str() : "", nullptr, nullptr);
      if (uri) run.uris.emplace_back(uri);
      g_free(uri);
    }
    run.to_x = static_cast<int>(to->as_array()[0].as_unsigned());
    run.to_y = static_cast<int>(to->as_array()[1].as_unsigned());
    // A fixed screen point where drag_files places its source window.
    run.from_x = 1200;
    run.from_y = 740;
    const Value* via = request.find("via");
    const bool has_via = via && via->is_array() && via->as_array().size() == 2;
    // Without a valid "via", the middle point is used. With "to" at (400,300) that gives via
    // (800,520).
    run.via_x = has_via ? static_cast<int>(via->as_array()[0].as_unsigned()) : (run.from_x + run.to_x) / 2;
    run.via_y = has_via ? static_cast<int>(via->as_array()[1].as_unsigned()) : (run.from_y + run.to_y) / 2;
    auto finished = run.done.get_future();
    g_idle_add(
        [](gpointer r) -> gboolean {
          drag_files(static_cast<DragRun*>(r));
          return G_SOURCE_REMOVE;
        },
        &run);
    finished.wait();
    return ok(Value());
  }
  if (op == "pointerDrag") {
    const auto point = [&](std::string_view key, int& px, int& py) {
      const Value* p = request.find(key);
      if (!p || !p->is_array() || p->as_array().size() != 2) return false;
      px = static_cast<int>(p->as_array()[0].as_unsigned());
      py = static_cast<int>(p->as_array()[1].as_unsigned());
      return true;
    };
    // Coordinates start at zero; point writes them only when its key holds a two-element array.
    PointerRun run{};
    if (!point("from", run.from_x, run.from_y) || !point("to", run.to_x, run.to_y)) {
      return fail("from and to: [x, y] on the screen");
    }
    if (!point("via", run.via_x, run.via_y)) {
      run.via_x = (run.from_x + run.to_x) / 2;
      run.via_y = (run.from_y + run.to_y) / 2;
    }
    auto finished = run.done.get_future();
    g_idle_add(
        [](gpointer r) -> gboolean {
          pointer_drag(static_cast<PointerRun*>(r));
          return G_SOURCE_REMOVE;
        },
        &run);
    finished.wait();
    return ok(Value());
  }
  if (op == "close") return done(shell::test_host::request_close(shell, str("window")));
  if (op == "resize") {
    const Value* width = request.find("width");
    const Value* height = request.find("height");
    if (!width || !height || !width->is_integer() || !height->is_integer()) return fail("width and height");
    return done(shell::test_host::request_resize(
        shell, str("window"),
        {static_cast<std::uint32_t>(width->as_unsigned()), static_cast<std::uint32_t>(height->as_unsigned())}));
  }
  if (op == "attention") {
    shell.request_attention(str("window"));
    return ok(Value());
  }
  if (op == "background") {
    const Value* c = request.find("color");
    if (!c || !c->is_array() || c->as_array().size() != 4) return fail("color: [r, g, b, a]");
    shell::Rgba rgba;
    std::uint8_t* parts[] = {&rgba.r, &rgba.g, &rgba.b, &rgba.a};
    // Fills r, g, b and a in that order through the pointers. Each value is cut to 8 bits, so 300
    // becomes 44.
    for (int i = 0; i < 4; ++i)
      *parts[i] = static_cast<std::uint8_t>(c->as_array()[static_cast<std::size_t>(i)].as_unsigned());
    return done(shell.set_background_color(str("window"), rgba));
  }
  if (op == "keys") {
    // Key presses as the keyboard gives them, to the window under the pointer.
    guint key = 0;
    GdkModifierType modifiers{};
    // An accelerator string that cannot be parsed leaves key at 0.
    gtk_accelerator_parse(str("keys").c_str(), &key, &modifiers);
    if (key == 0) return fail("keys: an accelerator such as <Super>comma");
    const Value windows = shell::test_host::describe_windows(shell);
    const Value* target = nullptr;
    // The loop does not stop at a match, so the last window with that label is used. The pointer
    // into windows stays valid because windows lives until the end of this branch.
    for (const Value& w : windows.as_array()) {
      if (const Value* label = w.find("label"); label && label->as_string() == str("window")) target = &w;
    }
    if (!target) return fail("Window \"" + str("window") + "\" is not open");
    // A person types into the window they are in: it gets the keyboard
    // focus first, as a window manager gives it (a dialog that went may
    // have left the focus nowhere).
    if (auto presented = shell.focus_if_open(str("window")); !presented) return fail(presented.error().message);
    // Puts the pointer 10 pixels inside the page's origin, since the keys go to the window under
    // the pointer.
    const int x = static_cast<int>(target->find("pageX")->to_double()) + 10;
    const int y = static_cast<int>(target->find("pageY")->to_double()) + 10;
    on_main_thread([key, modifiers, x, y] {
      Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
      XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
      std::vector<KeyCode> held;
      // Modifiers are pressed in the order Shift, Control, Alt, Super and released in reverse
      // around one press and release of the key. <Control><Shift>a gives Shift down, Control down,
      // a down, a up, Control up, Shift up.
      for (const auto& [mask, sym] : {std::pair{GDK_SHIFT_MASK, XK_Shift_L},
                                      {GDK_CONTROL_MASK, XK_Control_L},
                                      {GDK_MOD1_MASK, XK_Alt_L},
                                      {GDK_SUPER_MASK, XK_Super_L}}) {
        if (modifiers & mask) held.push_back(XKeysymToKeycode(display, sym));
      }
      for (const KeyCode k : held) XTestFakeKeyEvent(display, k, True, CurrentTime);
      const KeyCode code = XKeysymToKeycode(display, key);
      XTestFakeKeyEvent(display, code, True, CurrentTime);
      XTestFakeKeyEvent(display, code, False, CurrentTime);
      for (auto k = held.rbegin(); k != held.rend(); ++k) XTestFakeKeyEvent(display, *k, False, CurrentTime);
      XFlush(display);
    });
    return ok(Value());
  }
  if (op == "pointer") {
    // The pointer as the mouse moves it: hover, and a click through the
    // page's own hit testing.
    const Value* to = request.find("to");
    if (!to || !to->is_array() || to->as_array().size() != 2 || !to->as_array()[0].is_number() ||
        !to->as_array()[1].is_number()) {
      return fail("to: [x, y] in the page");
    }
    const Value windows = shell::test_host::describe_windows(shell);
    const Value* target = nullptr;
    for (const Value& w : windows.as_array()) {
      if (const Value* label = w.find("label"); label && label->as_string() == str("window")) target = &w;
    }
    if (!target) return fail("Window \"" + str("window") + "\" is not open");
    // Converts a page point to the screen by adding the window's page origin. pageX 100 and x 12.5
    // give 112 after truncation.
    const int x = static_cast<int>(target->find("pageX")->to_double() + to->as_array()[0].to_double());
    const int y = static_cast<int>(target->find("pageY")->to_double() + to->as_array()[1].to_double());
    const bool click = flag(request, "click", false);
    // The X calls run on the main thread through GDK's display connection, and this thread waits
    // until they are flushed.
    on_main_thread([x, y, click] {
      Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
      XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
      if (click) {
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
      }
      XFlush(display);
    });
    return ok(Value());
  }
  if (op == "colorScheme") {
    const Value* dark = request.find("dark");
    if (!dark || !dark->is_bool()) return fail("dark: true or false");
    // What the desktop's appearance setting changes; the web views follow it.
    on_main_thread([dark = dark->as_bool()] {
      // Sets the GTK setting that holds the desktop's dark-theme preference.
      g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
    });
    return ok(Value());
  }
  // Extra ops are tried only after every built-in op. Returning nullopt falls through to the
  // unknown-op failure.
  if (extra_ops_) {
    if (auto answer = extra_ops_(request)) return std::move(*answer);
  }
  return fail("unknown op " + op);
}

util::Result<void, std::string> Control::serve(shell::GtkShell& shell, const std::string& socket_path) {
  const int listener = listen_on(socket_path);
  if (listener < 0) return util::Err{"cannot listen on " + socket_path};
  // The thread is detached and loops forever, so the shell it holds by reference must live as long
  // as the process.
  std::thread([this, &shell, listener] {
    for (;;) {
      // Connections are served one at a time: the next accept waits until this connection has been
      // read to its end.
      const int fd = accept(listener, nullptr, nullptr);
      // A failed accept is simply retried.
      if (fd < 0) continue;
      std::string buffer;
      char chunk[65536];
      for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) break;
        buffer.append(chunk, static_cast<std::size_t>(n));
        std::size_t end;
        // Handles every complete line in the buffer. A partial line waits in the buffer for the
        // next read and is discarded if the peer closes first.
        while ((end = buffer.find('\n')) != std::string::npos) {
          const std::string line = buffer.substr(0, end);
          buffer.erase(0, end + 1);
          auto request = util::json::parse(line);
          // A line that is not valid JSON gets an error answer, and the connection stays open for
          // the next line.
          Value answer = request ? handle(shell, *request) : [&] {
            Value out = Value::object();
            out.add("ok", false);
            out.add("error", request.error().to_string());
            return out;
          }();
          std::string text = answer.dump() + "\n";
          for (std::size_t sent = 0; sent < text.size();) {
            const ssize_t w = write(fd, text.data() + sent, text.size() - sent);
            // A failed write abandons this answer, but lines already read are still handled.
            if (w <= 0) break;
            sent += static_cast<std::size_t>(w);
          }
        }
      }
      close(fd);
    }
  }).detach();
  return {};
}

}  // namespace vantory::test_control
