// The application as the program starts it, with the control connection of
// the page test host added for tests (tests/shell/control/control.h):
//
//   vantory_app_under_test --control SOCKET [--page-script FILE]
//
// Everything else is the program's own start-up: the same registry, pages,
// commands, setup step and windows. Dialogs wait for the answers a test
// queues ("answerDialogs"); menu events are recorded as the program handles
// them; {"op":"idle"} waits until the application's tasks have ended. A
// test-only program: the application itself has no such socket.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "control.h"
#include "vantory/app/run.h"
#include "vantory/runtime/signals.h"

int main(int argc, char** argv) {
  if (const std::error_code failed = vantory::runtime::ignore_sigpipe()) {
    std::fprintf(stderr, "SIGPIPE could not be ignored: %s\n", failed.message().c_str());
    return 1;
  }
  std::string control_path;
  std::string page_script;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--control" && i + 1 < argc) {
      control_path = argv[++i];
    } else if (std::string(argv[i]) == "--page-script" && i + 1 < argc) {
      std::ifstream in(argv[++i], std::ios::binary);
      page_script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (control_path.empty()) {
    std::fprintf(stderr, "usage: vantory_app_under_test --control SOCKET [--page-script FILE]\n");
    return 2;
  }

  auto* control = new vantory::test_control::Control();  // lives until the process ends, as its thread does
  vantory::app::RunOptions options;
  vantory::shell::test_host::Options additions;
  additions.console_to_stdout = true;
  additions.start_script = std::move(page_script);
  additions.on_dialog_shown = [control](const vantory::shell::test_host::ShownDialog& shown, GtkDialog* dialog) {
    control->dialog_shown(shown, dialog);
  };
  options.prepare_shell = [additions = std::move(additions)](vantory::shell::GtkShell& shell) {
    vantory::shell::test_host::prepare(shell, additions);
  };
  options.after_setup = [control, control_path](vantory::shell::GtkShell& shell, vantory::app::App& app) {
    shell.on_menu_event([control](std::string id) { control->menu_event(id); });
    // {"op":"idle"}: answers once every task the application started has
    // ended and what they left for the main thread has run, so a test can
    // tell that something did not happen.
    control->set_extra_ops(
        [&shell, &app](const vantory::util::json::Value& request) -> std::optional<vantory::util::json::Value> {
          const auto* op = request.find("op");
          if (!op || !op->is_string() || op->as_string() != "idle") return std::nullopt;
          app.wait_idle();
          (void)vantory::shell::test_host::describe_windows(shell);  // a turn of the main thread after theirs
          auto answer = vantory::util::json::Value::object();
          answer.add("ok", true);
          return answer;
        });
    return control->serve(shell, control_path);
  };

  int rest_argc = static_cast<int>(rest.size());
  rest.push_back(nullptr);
  char** rest_argv = rest.data();
  const int status = vantory::app::run(rest_argc, rest_argv, std::move(options));
  std::fflush(stdout);
  std::fflush(stderr);
  std::quick_exit(status);
}
