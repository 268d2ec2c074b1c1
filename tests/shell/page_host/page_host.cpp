// The page test host: the real shell with its real windows and web views,
// where the program's command table is replaced by the answers of a fixture.
//
//   vantory_page_host --pages DIR --fixture FILE --control SOCKET [--automation]
//
// With --automation, WebKitWebDriver drives the start windows (it starts the
// host itself with these arguments).
//
// Serves the files under DIR on the app scheme (Brotli-compressed here, as
// the program embeds its pages), creates the fixture's start windows and
// listens on a Unix socket (loopback only) for one JSON request per line:
//   {"op":"eval","window":W,"script":BODY}   the awaited result of BODY, an async function body
//   {"op":"calls"} / {"op":"dialogs"} / {"op":"menuEvents"}   what has been recorded
//   {"op":"emit","event":E,"payload":P}       an event to every window
//   {"op":"channel","window":W,"channel":N,"message":M}
//   {"op":"screenshot","window":W,"path":PNG}
//   {"op":"windows"}                          open windows, titles, sizes, menus
//   {"op":"menu","menu":MENU}                 replaces the menu
//   {"op":"activateMenu","window":W,"path":[TEXTS]}
//   {"op":"resize","window":W,"width":X,"height":Y}
//   {"op":"dragFiles","paths":[P],"to":[X,Y],"via":[X,Y]?}  drags files (through a point) and drops them
//   {"op":"pointerDrag","from":[X,Y],"to":[X,Y],"via":[X,Y]?}  presses, moves and releases the pointer
//   {"op":"answerDialogs","answers":[A]}      queues scripted dialog answers, as the fixture's "dialogs"
//   {"op":"answers","command":C,"answers":[R]}  replaces a command's answers (taken in turn from now on)
//   {"op":"close","window":W}                 as the window's close button
//   {"op":"attention","window":W} / {"op":"background","window":W,"color":[r,g,b,a]}
// Each answer is one line: {"ok":true,"value":…} or {"ok":false,"error":text}.
#include <X11/extensions/XTest.h>
#include <brotli/encode.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "fixture.h"
#include "vantory/shell/gtk_shell.h"
#include "vantory/util/json/parse.h"

namespace vantory::page_host {
namespace {

using util::json::Value;
namespace fs = std::filesystem;

struct Options {
  std::string pages;
  std::string fixture;
  std::string control;
  bool automation = false;  // driven by WebKitWebDriver
};

std::string mime_of(const fs::path& path) {
  const std::string ext = path.extension().string();
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".js" || ext == ".mjs") return "text/javascript; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".json") return "application/json";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".png") return "image/png";
  return "application/octet-stream";
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct Pages {
  std::vector<std::string> storage;  // paths, MIME types and compressed bytes the assets point into
  std::vector<shell::Asset> assets;
};

Pages load_pages(const std::string& dir) {
  Pages pages;
  std::vector<std::tuple<std::string, std::string, std::string>> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string bytes = read_file(entry.path());
    std::string compressed(BrotliEncoderMaxCompressedSize(bytes.size()) + 64, '\0');
    std::size_t size = compressed.size();
    if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, bytes.size(),
                               reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                               reinterpret_cast<std::uint8_t*>(compressed.data()))) {
      std::fprintf(stderr, "page host: cannot compress %s\n", entry.path().c_str());
      std::exit(2);
    }
    compressed.resize(size);
    files.emplace_back(fs::relative(entry.path(), dir).generic_string(), mime_of(entry.path()), std::move(compressed));
  }
  pages.storage.reserve(files.size() * 3);
  for (auto& [path, mime, bytes] : files) {
    pages.storage.push_back(std::move(path));
    const std::string& p = pages.storage.back();
    pages.storage.push_back(std::move(mime));
    const std::string& m = pages.storage.back();
    pages.storage.push_back(std::move(bytes));
    const std::string& b = pages.storage.back();
    pages.assets.push_back({p, m, b});
  }
  return pages;
}

// What the host has seen, written by the main thread and command threads,
// read by the control thread.
class Record {
 public:
  void add(std::string list, Value entry) {
    std::lock_guard lock(mutex_);
    lists_[list].push_back(std::move(entry));
  }
  Value get(const std::string& list) {
    std::lock_guard lock(mutex_);
    Value out = Value::array();
    for (const auto& v : lists_[list]) out.push_back(v);
    return out;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::vector<Value>> lists_;
};

class Host {
 public:
  Host(Fixture fixture) : fixture_(std::move(fixture)) {}

  shell::CommandHandler commands(shell::Shell& shell) {
    return [this, &shell](shell::Call call) {
      const auto it = fixture_.commands.find(call.command);
      if (it == fixture_.commands.end()) return false;
      Value entry = Value::object();
      entry.add("window", call.window);
      entry.add("command", call.command);
      entry.add("args", call.args);
      record_.add("calls", std::move(entry));
      std::size_t& turn = turns_[call.command];
      const Reaction reaction = it->second[std::min(turn, it->second.size() - 1)];
      ++turn;
      // A thread of its own, as the program's command bodies have.
      std::thread([this, &shell, call = std::move(call), reaction] { react(shell, call, reaction); }).detach();
      return true;
    };
  }

  void react(shell::Shell& shell, const shell::Call& call, const Reaction& r) {
    if (r.channel_arg) {
      const Value* channel = call.args.find(*r.channel_arg);
      const Value* id = channel ? channel->find("__channel") : nullptr;
      if (id && id->kind() == util::json::Kind::unsigned_integer) {
        for (const Value& m : r.channel_messages) shell.send_channel(call.window, id->as_unsigned(), m);
      }
    }
    for (const Emit& e : r.emits) shell.emit_all(e.event, e.payload);
    if (r.attention) shell.request_attention(call.window);
    if (r.background) {
      const auto& c = r.background->as_array();
      auto done = shell.set_background_color(
          call.window, {static_cast<std::uint8_t>(c.at(0).as_unsigned()), static_cast<std::uint8_t>(c.at(1).as_unsigned()),
                        static_cast<std::uint8_t>(c.at(2).as_unsigned()), 255});
      if (!done) return call.responder.reject(Value(done.error().message));
    }
    if (r.open_window) {
      if (auto focused = shell.focus_if_open(*r.open_window); !focused) {
        return call.responder.reject(Value(focused.error().message));
      } else if (!*focused) {
        const shell::WindowConfig* config = fixture_.config.window(*r.open_window);
        if (!config) return call.responder.reject(Value("no such window"));
        if (auto created = shell.create_window(*config, config->title + " (opened)"); !created) {
          return call.responder.reject(Value(created.error().message));
        }
      }
    }
    if (r.ask) {
      shell::MessageDialog d{"", "", "", ""};
      const Value& a = *r.ask;
      for (auto [key, field] : {std::pair{"title", &d.title}, {"message", &d.message}, {"ok", &d.ok_label},
                                {"cancel", &d.cancel_label}}) {
        if (const Value* v = a.find(key); v && v->is_string()) *field = v->as_string();
      }
      const auto answer = shell.ask(call.window, d);
      return call.responder.resolve(!answer ? Value() : Value(*answer == shell::DialogAnswer::ok ? "ok" : "cancel"));
    }
    if (r.choose_files) {
      shell::FileDialog d;
      if (const Value* t = r.choose_files->find("title"); t && t->is_string()) d.title = t->as_string();
      if (const Value* m = r.choose_files->find("multiple"); m && m->is_bool()) d.multiple = m->as_bool();
      d.filters.push_back({"CSV", {"csv"}});
      const auto paths = shell.choose_files(call.window, d);
      if (!paths) return call.responder.resolve(Value());
      Value out = Value::array();
      for (const auto& p : *paths) out.push_back(Value(p));
      return call.responder.resolve(std::move(out));
    }
    if (r.pending) return;
    call.responder.answer(r.answer.value_or(shell::Answer::resolve(Value())));
  }

  // Scripted answers, a moment after the dialog is on screen.
  void dialog_shown(const shell::ShownDialog& shown, GtkDialog* dialog) {
    static constexpr const char* kinds[] = {"message", "confirm", "file_chooser"};
    Value entry = Value::object();
    entry.add("kind", kinds[static_cast<int>(shown.kind)]);
    entry.add("window", shown.window);
    entry.add("title", shown.title);
    entry.add("message", shown.message);
    Value buttons = Value::array();
    for (const auto& b : shown.buttons) buttons.push_back(Value(b));
    entry.add("buttons", std::move(buttons));
    record_.add("dialogs", std::move(entry));
    if (fixture_.dialogs.empty()) return;  // left to the test
    auto* script = new std::pair<GtkDialog*, Value>(GTK_DIALOG(g_object_ref(dialog)), fixture_.dialogs.front());
    fixture_.dialogs.pop_front();
    g_timeout_add(300, [](gpointer data) -> gboolean {
      std::unique_ptr<std::pair<GtkDialog*, Value>> s(static_cast<std::pair<GtkDialog*, Value>*>(data));
      GtkDialog* d = s->first;
      const Value& answer = s->second;
      if (GTK_IS_FILE_CHOOSER(d)) {
        if (answer.is_array()) {
          for (const Value& p : answer.as_array()) {
            if (p.is_string()) gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(d), p.as_string().c_str());
          }
          // The chooser loads the folder before it selects, and refuses to
          // answer "open" with nothing selected: wait for the selection.
          g_timeout_add(100, [](gpointer pending) -> gboolean {
            auto* chooser = static_cast<GtkDialog*>(pending);
            GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
            if (!files) return G_SOURCE_CONTINUE;
            g_slist_free_full(files, g_free);
            gtk_dialog_response(chooser, GTK_RESPONSE_ACCEPT);
            g_object_unref(chooser);
            return G_SOURCE_REMOVE;
          }, g_object_ref(d));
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
      g_object_unref(d);
      return G_SOURCE_REMOVE;
    }, script);
  }

  // Drags files from a window of the host's own onto a point of the screen,
  // with real pointer events (XTest), as a file manager's drag would be.
  struct DragRun {
    std::vector<std::string> uris;
    int from_x, from_y, via_x, via_y, to_x, to_y;
    int step = 0;
    GtkWidget* source = nullptr;
    std::promise<void> done;
  };

  static void drag_files(DragRun* run) {
    static GtkTargetEntry uri_list{const_cast<gchar*>("text/uri-list"), 0, 0};
    run->source = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_move(GTK_WINDOW(run->source), run->from_x - 30, run->from_y - 30);
    gtk_window_set_default_size(GTK_WINDOW(run->source), 60, 60);
    gtk_drag_source_set(run->source, GDK_BUTTON1_MASK, &uri_list, 1, GDK_ACTION_COPY);
    g_signal_connect(run->source, "drag-data-get",
                     G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer r) {
                       auto* drag = static_cast<DragRun*>(r);
                       std::vector<gchar*> uris;
                       for (auto& u : drag->uris) uris.push_back(u.data());
                       uris.push_back(nullptr);
                       gtk_selection_data_set_uris(data, uris.data());
                     }),
                     run);
    gtk_widget_show_all(run->source);
    g_timeout_add(60, [](gpointer r) -> gboolean {
      auto* drag = static_cast<DragRun*>(r);
      Display* x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
      constexpr int moves = 12;
      const int step = drag->step++;
      if (step == 0) {
        XTestFakeMotionEvent(x, -1, drag->from_x, drag->from_y, CurrentTime);
      } else if (step == 1) {
        XTestFakeButtonEvent(x, 1, True, CurrentTime);
      } else if (step < 2 + moves) {
        // From the source to the via point, then on to the end.
        const int i = step - 1;
        const int half = moves / 2;
        const bool first = i <= half;
        const int ax = first ? drag->from_x : drag->via_x, ay = first ? drag->from_y : drag->via_y;
        const int bx = first ? drag->via_x : drag->to_x, by = first ? drag->via_y : drag->to_y;
        const int k = first ? i : i - half;
        XTestFakeMotionEvent(x, -1, ax + (bx - ax) * k / half, ay + (by - ay) * k / half, CurrentTime);
      } else if (step == 2 + moves) {
        XTestFakeButtonEvent(x, 1, False, CurrentTime);
      } else if (step < 2 + moves + 10) {
        // let the drop finish
      } else {
        gtk_widget_destroy(drag->source);
        drag->done.set_value();
        return G_SOURCE_REMOVE;
      }
      XFlush(x);
      return G_SOURCE_CONTINUE;
    }, run);
  }

  // Presses the pointer at one point of the screen, moves it (through a
  // point) to another and releases it there, with real pointer events: a
  // drag inside a web view as a user's hand makes it.
  struct PointerRun {
    int from_x, from_y, via_x, via_y, to_x, to_y;
    int step = 0;
    std::promise<void> done;
  };

  static void pointer_drag(PointerRun* run) {
    g_timeout_add(50, [](gpointer r) -> gboolean {
      auto* drag = static_cast<PointerRun*>(r);
      Display* x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
      // About 12 pixels a step: a web view answers every "drag over" before
      // it takes the next move, and a faster hand outruns it.
      const int distance = std::abs(drag->via_x - drag->from_x) + std::abs(drag->via_y - drag->from_y) +
                           std::abs(drag->to_x - drag->via_x) + std::abs(drag->to_y - drag->via_y);
      const int moves = std::max(16, (distance / 12 + 1) / 2 * 2);
      constexpr int settle = 4;  // steps for the page to answer the press before the pointer moves
      constexpr int hover = 8;
      const int step = drag->step++;
      if (step == 0) {
        XTestFakeMotionEvent(x, -1, drag->from_x, drag->from_y, CurrentTime);
      } else if (step == 1) {
        XTestFakeButtonEvent(x, 1, True, CurrentTime);
      } else if (step < 2 + settle) {
        // held still
      } else if (step < 2 + settle + moves) {
        const int i = step - 1 - settle;
        const int half = moves / 2;
        const bool first = i <= half;
        const int ax = first ? drag->from_x : drag->via_x, ay = first ? drag->from_y : drag->via_y;
        const int bx = first ? drag->via_x : drag->to_x, by = first ? drag->via_y : drag->to_y;
        const int k = first ? i : i - half;
        XTestFakeMotionEvent(x, -1, ax + (bx - ax) * k / half, ay + (by - ay) * k / half, CurrentTime);
      } else if (step < 2 + settle + moves + hover) {
        // Small moves on the target: the page answers each "drag over"
        // before the button goes up, as it does for a hand that slows down.
        const int wiggle = (step % 2 == 0) ? 1 : 0;
        XTestFakeMotionEvent(x, -1, drag->to_x + wiggle, drag->to_y, CurrentTime);
      } else if (step == 2 + settle + moves + hover) {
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
    }, run);
  }

  // Runs work on the main thread, where the fixture's answers are read, and
  // waits for it.
  template <typename F>
  static void on_main_thread(F work) {
    struct Job {
      F work;
      std::promise<void> done;
    } job{std::move(work), {}};
    auto finished = job.done.get_future();
    g_idle_add([](gpointer data) -> gboolean {
      auto* j = static_cast<Job*>(data);
      j->work();
      j->done.set_value();
      return G_SOURCE_REMOVE;
    }, &job);
    finished.wait();
  }

  void menu_event(const std::string& id) {
    record_.add("menuEvents", Value(id));
  }

  Value handle(shell::GtkShell& shell, const Value& request) {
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
    const auto done = [&](const util::Result<void, shell::ShellError>& r) {
      return r ? ok(Value()) : fail(r.error().message);
    };
    const std::string op = str("op");
    const Value* payload = request.find("payload");
    if (op == "eval") {
      auto result = shell.run_script(str("window"), str("script"));
      return result ? ok(std::move(*result)) : fail(result.error().message);
    }
    if (op == "calls" || op == "dialogs" || op == "menuEvents") return ok(record_.get(op));
    if (op == "emit") {
      shell.emit_all(str("event"), payload ? *payload : Value());
      return ok(Value());
    }
    if (op == "channel") {
      const Value* id = request.find("channel");
      const Value* message = request.find("message");
      if (!id || id->kind() != util::json::Kind::unsigned_integer) return fail("no channel id");
      shell.send_channel(str("window"), id->as_unsigned(), message ? *message : Value());
      return ok(Value());
    }
    if (op == "screenshot") return done(shell.screenshot(str("window"), str("path")));
    if (op == "windows") return ok(shell.describe_windows());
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
      return done(shell.activate_menu_item(str("window"), std::move(path)));
    }
    if (op == "dragFiles") {
      const Value* paths = request.find("paths");
      const Value* to = request.find("to");
      if (!paths || !paths->is_array() || !to || !to->is_array() || to->as_array().size() != 2) {
        return fail("paths and to: [x, y] on the screen");
      }
      DragRun run;
      for (const Value& p : paths->as_array()) {
        gchar* uri = g_filename_to_uri(p.is_string() ? p.as_string().c_str() : "", nullptr, nullptr);
        if (uri) run.uris.emplace_back(uri);
        g_free(uri);
      }
      run.to_x = static_cast<int>(to->as_array()[0].as_unsigned());
      run.to_y = static_cast<int>(to->as_array()[1].as_unsigned());
      run.from_x = 1200;
      run.from_y = 740;
      const Value* via = request.find("via");
      const bool has_via = via && via->is_array() && via->as_array().size() == 2;
      run.via_x = has_via ? static_cast<int>(via->as_array()[0].as_unsigned()) : (run.from_x + run.to_x) / 2;
      run.via_y = has_via ? static_cast<int>(via->as_array()[1].as_unsigned()) : (run.from_y + run.to_y) / 2;
      auto finished = run.done.get_future();
      g_idle_add([](gpointer r) -> gboolean {
        drag_files(static_cast<DragRun*>(r));
        return G_SOURCE_REMOVE;
      }, &run);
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
      PointerRun run{};
      if (!point("from", run.from_x, run.from_y) || !point("to", run.to_x, run.to_y)) {
        return fail("from and to: [x, y] on the screen");
      }
      if (!point("via", run.via_x, run.via_y)) {
        run.via_x = (run.from_x + run.to_x) / 2;
        run.via_y = (run.from_y + run.to_y) / 2;
      }
      auto finished = run.done.get_future();
      g_idle_add([](gpointer r) -> gboolean {
        pointer_drag(static_cast<PointerRun*>(r));
        return G_SOURCE_REMOVE;
      }, &run);
      finished.wait();
      return ok(Value());
    }
    if (op == "answerDialogs") {
      const Value* answers = request.find("answers");
      if (!answers || !answers->is_array()) return fail("answers: [\"ok\" | \"cancel\" | \"close\" | paths]");
      on_main_thread([&] {
        for (const Value& a : answers->as_array()) fixture_.dialogs.push_back(a);
      });
      return ok(Value());
    }
    if (op == "answers") {
      const Value* answers = request.find("answers");
      if (!answers || !answers->is_array() || answers->as_array().empty()) return fail("answers: [answer, ...]");
      std::vector<Reaction> reactions;
      for (const Value& a : answers->as_array()) {
        auto reaction = read_reaction(a);
        if (!reaction) return fail(reaction.error());
        reactions.push_back(std::move(*reaction));
      }
      const std::string command = str("command");
      bool known = false;
      on_main_thread([&] {
        auto it = fixture_.commands.find(command);
        if (it == fixture_.commands.end()) return;
        known = true;
        it->second = std::move(reactions);
        turns_[command] = 0;
      });
      return known ? ok(Value()) : fail("no command " + command + " in the fixture");
    }
    if (op == "close") return done(shell.request_close(str("window")));
    if (op == "resize") {
      const Value* width = request.find("width");
      const Value* height = request.find("height");
      if (!width || !height || !width->is_integer() || !height->is_integer()) return fail("width and height");
      return done(shell.request_resize(str("window"), {static_cast<std::uint32_t>(width->as_unsigned()),
                                                      static_cast<std::uint32_t>(height->as_unsigned())}));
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
      for (int i = 0; i < 4; ++i) *parts[i] = static_cast<std::uint8_t>(c->as_array()[static_cast<std::size_t>(i)].as_unsigned());
      return done(shell.set_background_color(str("window"), rgba));
    }
    return fail("unknown op " + op);
  }

  // One connection at a time; each request and answer is one line.
  void serve_control(shell::GtkShell& shell, int listener) {
    for (;;) {
      const int fd = accept(listener, nullptr, nullptr);
      if (fd < 0) continue;
      std::string buffer;
      char chunk[65536];
      for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) break;
        buffer.append(chunk, static_cast<std::size_t>(n));
        std::size_t end;
        while ((end = buffer.find('\n')) != std::string::npos) {
          const std::string line = buffer.substr(0, end);
          buffer.erase(0, end + 1);
          auto request = util::json::parse(line);
          Value answer = request ? handle(shell, *request) : [&] {
            Value out = Value::object();
            out.add("ok", false);
            out.add("error", request.error().to_string());
            return out;
          }();
          std::string text = answer.dump() + "\n";
          for (std::size_t sent = 0; sent < text.size();) {
            const ssize_t w = write(fd, text.data() + sent, text.size() - sent);
            if (w <= 0) break;
            sent += static_cast<std::size_t>(w);
          }
        }
      }
      close(fd);
    }
  }

  Fixture fixture_;
  Record record_;
  std::map<std::string, std::size_t> turns_;  // main thread only
};

int listen_on(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof address.sun_path) return -1;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  unlink(path.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int main_host(int argc, char** argv) {
  Options options;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--pages" && i + 1 < argc) options.pages = argv[++i];
    else if (arg == "--fixture" && i + 1 < argc) options.fixture = argv[++i];
    else if (arg == "--control" && i + 1 < argc) options.control = argv[++i];
    else if (arg == "--automation") options.automation = true;
    else rest.push_back(argv[i]);
  }
  if (options.pages.empty() || options.fixture.empty()) {
    std::fprintf(stderr, "usage: vantory_page_host --pages DIR --fixture FILE [--control SOCKET]\n");
    return 2;
  }
  auto document = util::json::parse(read_file(options.fixture));
  if (!document) {
    std::fprintf(stderr, "page host: fixture: %s\n", document.error().to_string().c_str());
    return 2;
  }
  auto fixture = read_fixture(*document);
  if (!fixture) {
    std::fprintf(stderr, "page host: fixture: %s\n", fixture.error().c_str());
    return 2;
  }
  static Pages pages = load_pages(options.pages);
  auto* host = new Host(std::move(*fixture));  // lives until the process ends, as its threads do

  shell::Application app;
  app.config = host->fixture_.config;
  app.assets = pages.assets;
  app.commands = [host](shell::Shell& shell) { return host->commands(shell); };
  app.options.console_to_stdout = true;
  app.options.automation = options.automation;
  app.options.on_dialog_shown = [host](const shell::ShownDialog& shown, GtkDialog* d) { host->dialog_shown(shown, d); };
  app.setup = [host, control = options.control](shell::GtkShell& shell) -> util::Result<void, std::string> {
    if (host->fixture_.fail_setup) return util::Err(*host->fixture_.fail_setup);
    if (host->fixture_.menu) {
      if (auto set = shell.set_menu(*host->fixture_.menu); !set) return util::Err(set.error().message);
    }
    shell.on_menu_event([host](std::string id) { host->menu_event(id); });
    if (!control.empty()) {
      const int listener = listen_on(control);
      if (listener < 0) return util::Err("cannot listen on " + control);
      std::thread([host, &shell, listener] { host->serve_control(shell, listener); }).detach();
    }
    return {};
  };
  int rest_argc = static_cast<int>(rest.size());
  rest.push_back(nullptr);
  char** rest_argv = rest.data();
  return shell::run_application(std::move(app), rest_argc, rest_argv);
}

}  // namespace
}  // namespace vantory::page_host

int main(int argc, char** argv) {
  const int status = vantory::page_host::main_host(argc, argv);
  std::fflush(stdout);
  std::fflush(stderr);
  std::quick_exit(status);  // command threads may still run
}
