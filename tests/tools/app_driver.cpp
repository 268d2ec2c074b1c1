// The test driver of the application's commands; its line format is in
// app_driver.h.
#include "app_driver.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "fake_shell.h"
#include "vantory/app/app.h"
#include "vantory/app/commands/dispatch.h"
#include "vantory/app/config.h"
#include "vantory/app/discovery/progress_clock.h"
#include "vantory/app/registry.h"
#include "vantory/app/setup.h"
#include "vantory/app/versioned_persistence.h"
#include "vantory/runtime/signals.h"
#include "vantory/shell/route.h"
#include "vantory/util/json/parse.h"

namespace {

using vantory::util::json::Value;

// Every line the driver writes passes through here: the fake shell may report from worker threads
// while the main loop writes its own lines, and the one mutex keeps lines from interleaving, while
// the flush after each line lets a reader see it as soon as it happens.
class Output {
 public:
  void write(const Value& line) {
    std::lock_guard lock(mutex_);
    std::string text = line.dump();
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }

  // {"kind":"answer","ok":…,"value":…}; written text goes out block by
  // block, as it is.
  void write_answer(bool ok, vantory::shell::AnswerValue value) {
    std::lock_guard lock(mutex_);
    std::string head = ok ? R"({"kind":"answer","ok":true,"value":)" : R"({"kind":"answer","ok":false,"value":)";
    // A text answer is written as it stands: the head goes out first, then each block raw, without
    // joining them into one string; clearing the head leaves only the closing "}\n" for the last
    // write.
    if (const auto* text = std::get_if<vantory::util::json::TextBuffer>(&value)) {
      std::fwrite(head.data(), 1, head.size(), stdout);
      for (const std::string_view block : text->blocks()) std::fwrite(block.data(), 1, block.size(), stdout);
      head.clear();
    } else {
      // Any other answer value is dumped after the head, so the whole line goes out in one write.
      std::get<Value>(value).dump_to(head);
    }
    head += "}\n";
    std::fwrite(head.data(), 1, head.size(), stdout);
    std::fflush(stdout);
  }

 private:
  std::mutex mutex_;
};

// Every driver line starts as {"kind": kind}; error_line adds the "message".
Value line(std::string_view kind) {
  Value v = Value::object();
  v.add("kind", Value(kind));
  return v;
}

Value error_line(std::string message) {
  Value v = line("error");
  v.add("message", Value(std::move(message)));
  return v;
}

// The driver's progress clock: the steady clock until a "progressClock" line
// scripts it.
class DriverClock {
 public:
  // From now on every reading moves `step`; from reading `fail_from` on
  // (counted from 0) each reading throws, as a forwarder that stops on a
  // broken invariant.
  void script(std::chrono::milliseconds step, std::optional<std::uint64_t> fail_from) {
    std::lock_guard lock(mutex_);
    // Each script call restarts the reading count at 0, so failFrom counts from the latest
    // "progressClock" line.
    scripted_ = Scripted{step, fail_from, 0};
  }

  std::chrono::steady_clock::time_point now() {
    std::lock_guard lock(mutex_);
    if (!scripted_) return std::chrono::steady_clock::now();
    const std::uint64_t reading = scripted_->readings++;
    if (scripted_->fail_from && reading >= *scripted_->fail_from) {
      throw std::runtime_error("the progress clock stopped");
    }
    // With a step of 50 ms, readings 0, 1 and 2 return the clock's epoch plus 0, 50 and 100 ms;
    // with failFrom 2, readings 0 and 1 return those times and reading 2 throws, as does every
    // later one, because the counter still rises on a throwing reading.
    return std::chrono::steady_clock::time_point() + scripted_->step * static_cast<std::int64_t>(reading);
  }

 private:
  struct Scripted {
    std::chrono::milliseconds step;
    std::optional<std::uint64_t> fail_from;
    std::uint64_t readings;
  };
  std::mutex mutex_;
  std::optional<Scripted> scripted_;
};

}  // namespace

int main(int argc, char** argv) {
  namespace app = vantory::app;
  namespace shell = vantory::shell;
  // With SIGPIPE ignored, a write to a standard output whose reader has gone fails with an error
  // instead of ending the driver by the signal.
  if (const std::error_code failed = vantory::runtime::ignore_sigpipe()) {
    std::fprintf(stderr, "SIGPIPE could not be ignored: %s\n", failed.message().c_str());
    return 1;
  }

  Output out;
  for (int i = 1; i < argc; ++i) {
    // The only accepted argument is the option; giving it twice installs the hook again, with the
    // same effect.
    if (std::string_view(argv[i]) != "--stop-before-rename") {
      std::fprintf(stderr, "usage: %s [--stop-before-rename]\n", argv[0]);
      return 2;
    }
    // The hook reports the temporary file's path and then waits in pause for ever, so the save
    // never reaches its rename and only a signal ends the process.
    app::versioned_persistence::testing::set_before_rename([&out](const std::filesystem::path& temporary) {
      Value v = line("before_rename");
      v.add("temporary", Value(temporary.string()));
      out.write(v);
      for (;;) ::pause();
    });
  }

  auto registry = app::create_service_registry();
  if (!registry) {
    std::fprintf(stderr, "%s\n", registry.error().c_str());
    return 1;
  }

  const shell::AppConfig& config = app::app_config();
  vantory::testing::FakeShell fake(config, [&out](const Value& v) { out.write(v); });
  app::App application(fake, config);
  application.manage(std::move(registry).value());
  // Registered before the setup step, which then keeps it.
  auto progress_clock = std::make_shared<DriverClock>();
  application.manage(std::make_shared<const app::discovery::ProgressClock>(
      app::discovery::ProgressClock{[progress_clock] { return progress_clock->now(); }}));

  if (auto setup = app::setup(application); !setup) {
    std::fprintf(stderr, "%s\n", app::setup_failure_message(setup.error()).c_str());
    return 1;
  }
  // The setup step's own reports (title, menu) have already gone out through the fake shell, so
  // "ready" always comes after them.
  out.write(line("ready"));

  const shell::CommandHandler program = app::commands::command_handler(application);
  // Calls the routing sends to the shell go to the fake shell; the program's own commands go to
  // the application's command table.
  const shell::CommandHandler shell_commands = [&fake](shell::Call call) {
    return fake.handle_shell_command(std::move(call));
  };

  std::string text;
  while (std::getline(std::cin, text)) {
    // A line of only blanks, tabs or carriage returns is skipped with no output at all.
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto parsed = vantory::util::json::parse(text, {vantory::util::json::DuplicateKeys::last_wins});
    // A line that does not parse, or parses to something other than an object, gets an error line
    // and no "done".
    if (!parsed || !parsed->is_object()) {
      out.write(error_line(parsed ? "expected an object" : parsed.error().to_string()));
      continue;
    }
    const Value& input = *parsed;
    // A missing key or a value that is not text both read as the empty string.
    const auto text_of = [&](std::string_view key) -> std::string {
      const Value* v = input.find(key);
      return v && v->is_string() ? v->as_string() : std::string();
    };

    // Any line with a "command" key is a call, whatever else it holds; the other kinds are tried
    // in the order of this chain, so an object with a "dialogs" that is no array falls on to the
    // later tests and, failing them, to "unknown input line".
    if (const Value* command = input.find("command"); command != nullptr) {
      const Value* args = input.find("args");
      // The flag is atomic because the responder may run on another thread than this loop.
      std::atomic<bool> answered{false};
      shell::Call call{text_of("window"), text_of("command"), args ? *args : Value::object(),
                       shell::Responder([&](shell::Answer answer) {
                         out.write_answer(answer.ok, std::move(answer.value));
                         answered = true;
                       })};
      shell::route_call(config, std::move(call), shell_commands, program);
      // Waiting for the application to go idle first lets an answer given by background work
      // count; only after that is a call with no answer reported as "unanswered", and a call line
      // ends with an answer or that, never with "done".
      application.wait_idle();
      if (!answered) out.write(line("unanswered"));
      continue;
    }

    if (input.find("menu") != nullptr) {
      fake.choose_menu_item(text_of("menu"));
    } else if (input.find("close") != nullptr) {
      fake.close_window(text_of("close"));
    } else if (const Value* answers = input.find("dialogs"); answers != nullptr && answers->is_array()) {
      fake.push_dialog_answers(*answers);
    } else if (const Value* files = input.find("files"); files != nullptr && files->is_array()) {
      fake.push_file_answers(*files);
    } else if (const Value* clock = input.find("progressClock"); clock != nullptr && clock->is_object()) {
      const auto count = [](const Value* v) {
        // Only a value parsed as an unsigned integer counts: a negative, fractional or quoted
        // number is refused.
        return v != nullptr && v->kind() == vantory::util::json::Kind::unsigned_integer;
      };
      const Value* step = clock->find("stepMs");
      const Value* fail_from = clock->find("failFrom");
      if (!count(step) || (fail_from != nullptr && !count(fail_from))) {
        out.write(error_line("progressClock needs a stepMs and may have a failFrom, both whole numbers"));
        continue;
      }
      progress_clock->script(std::chrono::milliseconds(step->as_unsigned()),
                             fail_from ? std::optional<std::uint64_t>(fail_from->as_unsigned()) : std::nullopt);
    } else if (const Value* failing = input.find("fail"); failing != nullptr && failing->is_array()) {
      std::set<std::string> operations;
      // Entries that are not text are dropped silently; an empty array clears the failing set.
      for (const Value& op : failing->as_array()) {
        if (op.is_string()) operations.insert(op.as_string());
      }
      fake.set_failing(std::move(operations));
    } else {
      out.write(error_line("unknown input line"));
      continue;
    }
    // Every line but a call ends with "done" only after everything it started has ended.
    application.wait_idle();
    out.write(line("done"));
  }
  // At the end of input the driver waits for work still running before it exits with status 0.
  application.wait_idle();
  return 0;
}
