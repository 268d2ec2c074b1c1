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
#include <set>
#include <string>
#include <string_view>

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

class Output {
 public:
  void write(const Value& line) {
    std::lock_guard lock(mutex_);
    std::string text = line.dump();
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }

 private:
  std::mutex mutex_;
};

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

}  // namespace

int main(int argc, char** argv) {
  namespace app = vantory::app;
  namespace shell = vantory::shell;
  if (const std::error_code failed = vantory::runtime::ignore_sigpipe()) {
    std::fprintf(stderr, "SIGPIPE could not be ignored: %s\n", failed.message().c_str());
    return 1;
  }

  Output out;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    constexpr std::string_view clock_step = "--progress-clock-step=";
    if (arg == "--stop-before-rename") {
      app::versioned_persistence::testing::set_before_rename([&out](const std::filesystem::path& temporary) {
        Value v = line("before_rename");
        v.add("temporary", Value(temporary.string()));
        out.write(v);
        for (;;) ::pause();
      });
    } else if (arg.starts_with(clock_step)) {
      // Each reading of the clock is `step` milliseconds after the previous.
      const std::chrono::milliseconds step(std::stoll(std::string(arg.substr(clock_step.size()))));
      auto readings = std::make_shared<std::atomic<std::int64_t>>(0);
      app::discovery::testing::set_progress_clock([step, readings] {
        return std::chrono::steady_clock::time_point() + step * readings->fetch_add(1);
      });
    } else {
      std::fprintf(stderr, "usage: %s [--stop-before-rename] [--progress-clock-step=MS]\n", argv[0]);
      return 2;
    }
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

  if (auto setup = app::setup(application); !setup) {
    std::fprintf(stderr, "%s\n", app::setup_failure_message(setup.error()).c_str());
    return 1;
  }
  out.write(line("ready"));

  const shell::CommandHandler program = app::commands::command_handler(application);
  const shell::CommandHandler shell_commands = [&fake](shell::Call call) {
    return fake.handle_shell_command(std::move(call));
  };

  std::string text;
  while (std::getline(std::cin, text)) {
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto parsed = vantory::util::json::parse(text, {vantory::util::json::DuplicateKeys::last_wins});
    if (!parsed || !parsed->is_object()) {
      out.write(error_line(parsed ? "expected an object" : parsed.error().to_string()));
      continue;
    }
    const Value& input = *parsed;
    const auto text_of = [&](std::string_view key) -> std::string {
      const Value* v = input.find(key);
      return v && v->is_string() ? v->as_string() : std::string();
    };

    if (const Value* command = input.find("command"); command != nullptr) {
      const Value* args = input.find("args");
      std::atomic<bool> answered{false};
      shell::Call call{text_of("window"), text_of("command"), args ? *args : Value::object(),
                       shell::Responder([&](shell::Answer answer) {
                         Value v = line("answer");
                         v.add("ok", Value(answer.ok));
                         v.add("value", std::move(answer.value));
                         out.write(v);
                         answered = true;
                       })};
      shell::route_call(config, std::move(call), shell_commands, program);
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
    } else if (const Value* failing = input.find("fail"); failing != nullptr && failing->is_array()) {
      std::set<std::string> operations;
      for (const Value& op : failing->as_array()) {
        if (op.is_string()) operations.insert(op.as_string());
      }
      fake.set_failing(std::move(operations));
    } else {
      out.write(error_line("unknown input line"));
      continue;
    }
    application.wait_idle();
    out.write(line("done"));
  }
  application.wait_idle();
  return 0;
}
