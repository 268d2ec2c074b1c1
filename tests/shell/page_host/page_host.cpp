// The page test host: the real shell with its real windows and web views,
// where the program's command table is replaced by the answers of a fixture.
//
//   vantory_page_host --pages DIR --fixture FILE --control SOCKET [--page-script FILE]
//                     [--relay-script FILE] [--automation]
//
// With --automation, WebKitWebDriver drives the start windows (it starts the
// host itself with these arguments). The --page-script runs in every page
// before the page's own scripts (the tests' watchers); the --relay-script in
// the bridge's relay world before the relay (the tests' faults of delivery).
//
// Serves the files under DIR on the app scheme (Brotli-compressed here, as
// the program embeds its pages), creates the fixture's start windows and
// takes requests on the control socket (control/control.h); its "calls" are
// the calls the fixture answered, with their arguments. The fixture's
// "dialogs" are the first dialog answers. One request of its own:
//
//   {"op":"answers","commands":{NAME: ANSWER | [ANSWER…]}}   replaces the answers
//        of commands of the fixture (used in turn from the first again); a
//        command the fixture does not name stays unknown, as its grants do
#include <brotli/encode.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "control.h"
#include "fixture.h"
#include "vantory/shell/gtk_shell.h"
#include "vantory/shell/test_host.h"
#include "vantory/util/json/parse.h"

namespace vantory::page_host {
namespace {

using util::json::Value;
namespace fs = std::filesystem;

struct Options {
  std::string pages;
  std::string fixture;
  std::string control;
  std::string page_script;
  std::string relay_script;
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

class Host {
 public:
  explicit Host(Fixture fixture) : fixture_(std::move(fixture)) {
    for (auto& answer : fixture_.dialogs) control_.queue_dialog_answer(std::move(answer));
    fixture_.dialogs.clear();
  }

  shell::CommandHandler commands(shell::Shell& shell) {
    return [this, &shell](shell::Call call) {
      Reaction reaction;
      {
        std::lock_guard lock(answers_mutex_);
        const auto it = fixture_.commands.find(call.command);
        if (it == fixture_.commands.end()) return false;
        std::size_t& turn = turns_[call.command];
        const Reaction* chosen = choose_reaction(it->second, turn, call.args);
        ++turn;
        // No answer for these arguments: refused as the shell refuses an unknown command.
        if (!chosen) return false;
        // A turn's answer before the last is never chosen again: it is handed
        // over, not copied, so a large answer costs the call what it costs
        // the program, whose command hands over the answer it made.
        if (!chosen->when && chosen != &it->second.back()) {
          reaction = std::move(it->second[static_cast<std::size_t>(chosen - it->second.data())]);
        } else {
          reaction = *chosen;
        }
      }
      Value entry = Value::object();
      entry.add("window", call.window);
      entry.add("command", call.command);
      entry.add("args", call.args);
      control_.record().add("calls", std::move(entry));
      // A thread of its own, as the program's command bodies have.
      std::thread([this, &shell, call = std::move(call), reaction = std::move(reaction)]() mutable {
        react(shell, call, std::move(reaction));
      }).detach();
      return true;
    };
  }

  // The control request "answers".
  std::optional<Value> replace_answers(const Value& request) {
    const Value* op = request.find("op");
    if (!op || !op->is_string() || op->as_string() != "answers") return std::nullopt;
    const auto fail = [](std::string message) {
      Value out = Value::object();
      out.add("ok", false);
      out.add("error", std::move(message));
      return out;
    };
    const Value* commands = request.find("commands");
    if (!commands || !commands->is_object()) return fail("commands: {name: answers}");
    std::map<std::string, std::vector<Reaction>> replaced;
    for (const auto& member : commands->as_object()) {
      auto reactions = read_reactions(member.value);
      if (!reactions) return fail(member.key + ": " + reactions.error());
      replaced[member.key] = std::move(*reactions);
    }
    std::lock_guard lock(answers_mutex_);
    for (const auto& [name, reactions] : replaced) {
      if (!fixture_.commands.count(name)) return fail(name + " is not a command of the fixture");
    }
    for (auto& [name, reactions] : replaced) {
      fixture_.commands[name] = std::move(reactions);
      turns_[name] = 0;
    }
    Value out = Value::object();
    out.add("ok", true);
    out.add("value", Value());
    return out;
  }

  void react(shell::Shell& shell, const shell::Call& call, Reaction r) {
    if (r.delay_ms) std::this_thread::sleep_for(std::chrono::milliseconds(r.delay_ms));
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
      auto done = shell.set_background_color(call.window, {static_cast<std::uint8_t>(c.at(0).as_unsigned()),
                                                           static_cast<std::uint8_t>(c.at(1).as_unsigned()),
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
      for (auto [key, field] :
           {std::pair{"title", &d.title}, {"message", &d.message}, {"ok", &d.ok_label}, {"cancel", &d.cancel_label}}) {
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
    if (r.resolve_args) return call.responder.resolve(arguments_answer(*r.resolve_args, call.args));
    call.responder.answer(r.answer ? std::move(*r.answer) : shell::Answer::resolve(Value()));
  }

  Fixture fixture_;  // its commands under answers_mutex_
  test_control::Control control_;
  std::mutex answers_mutex_;
  std::map<std::string, std::size_t> turns_;  // under answers_mutex_
};

int main_host(int argc, char** argv) {
  Options options;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--pages" && i + 1 < argc) options.pages = argv[++i];
    else if (arg == "--fixture" && i + 1 < argc) options.fixture = argv[++i];
    else if (arg == "--control" && i + 1 < argc) options.control = argv[++i];
    else if (arg == "--page-script" && i + 1 < argc) options.page_script = argv[++i];
    else if (arg == "--relay-script" && i + 1 < argc) options.relay_script = argv[++i];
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
  host->control_.set_extra_ops([host](const Value& request) { return host->replace_answers(request); });

  shell::Application app;
  app.config = host->fixture_.config;
  app.assets = pages.assets;
  app.commands = [host](shell::Shell& shell) { return host->commands(shell); };
  shell::test_host::Options additions;
  additions.console_to_stdout = true;
  if (!options.page_script.empty()) additions.start_script = read_file(options.page_script);
  if (!options.relay_script.empty()) additions.relay_script = read_file(options.relay_script);
  additions.automation = options.automation;
  additions.on_dialog_shown = [host](const shell::test_host::ShownDialog& shown, GtkDialog* d) {
    host->control_.dialog_shown(shown, d);
  };
  app.prepare = [additions = std::move(additions)](shell::GtkShell& shell) {
    shell::test_host::prepare(shell, additions);
  };
  app.setup = [host, control = options.control](shell::GtkShell& shell) -> util::Result<void, std::string> {
    if (host->fixture_.fail_setup) return util::Err{*host->fixture_.fail_setup};
    if (host->fixture_.menu) {
      if (auto set = shell.set_menu(*host->fixture_.menu); !set) return util::Err{set.error().message};
    }
    shell.on_menu_event([host](std::string id) { host->control_.menu_event(id); });
    if (!control.empty()) return host->control_.serve(shell, control);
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
