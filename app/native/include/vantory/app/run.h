// The program's start-up on the desktop: the service registry, the shell
// with the application's windows, pages and commands, the setup step and
// the event loop.
#pragma once

#include <functional>
#include <string>

#include "vantory/app/app.h"
#include "vantory/shell/gtk_shell.h"
#include "vantory/util/result.h"

namespace vantory::app {

// What a test program adds to the start-up. The application itself starts
// with none of it.
struct RunOptions {
  // Runs on the main thread once the shell is built, before the start
  // windows (Application::prepare).
  std::function<void(shell::GtkShell&)> prepare_shell;
  // Runs on the main thread right after a successful setup step; its error
  // ends the process as a failed setup does.
  std::function<util::Result<void, std::string>(shell::GtkShell&, App&)> after_setup;
};

// Fills the service registry, starts the shell with the application
// configuration, the embedded pages and the command table, runs the setup
// step once the main window exists and then the event loop until the last
// window has closed or SIGTERM or SIGINT asked the program to quit; then
// removes the private copies of browser databases a discovery still has.
// Returns the exit status; a fatal start-up failure has been told on
// standard error by then. Command bodies may still run when it
// returns: end the process with std::quick_exit. Main thread only.
int run(int& argc, char**& argv, RunOptions options = {});

}  // namespace vantory::app
