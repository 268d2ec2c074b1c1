#include "vantory/app/run.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "vantory/app/commands/dispatch.h"
#include "vantory/app/config.h"
#include "vantory/app/registry.h"
#include "vantory/app/setup.h"
#include "vantory/browser_history/private_copies.h"
#include "vantory/web/assets.h"

namespace vantory::app {

int run(int& argc, char**& argv, RunOptions options) {
  // Every entry is read and registered before anything else can see the
  // registry; a registry that does not read ends the process.
  auto registry = create_service_registry();
  if (!registry) {
    std::fprintf(stderr, "%s\n", registry.error().c_str());
    return EXIT_FAILURE;
  }

  // Built with the shell, and never destroyed: command bodies on their own
  // threads use it until the process ends.
  App* app = nullptr;

  shell::Application application;
  application.config = app_config();
  application.assets = web::assets();
  application.commands = [&app, registry = std::move(*registry)](shell::Shell& shell) {
    app = new App(shell, app_config());
    app->manage(registry);
    return commands::command_handler(*app);
  };
  application.setup =
      [&app, after = std::move(options.after_setup)](shell::GtkShell& shell) -> util::Result<void, std::string> {
    if (auto done = setup(*app); !done) return util::Err{done.error().to_string()};
    if (after) return after(shell, *app);
    return {};
  };
  application.prepare = std::move(options.prepare_shell);
  const int status = shell::run_application(std::move(application), argc, argv);
  // A discovery may still be reading: its private copies of browser
  // databases go now, since its threads end with the process.
  browser_history::remove_private_copies();
  return status;
}

}  // namespace vantory::app
