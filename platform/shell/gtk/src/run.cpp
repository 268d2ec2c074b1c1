#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>

#include "gtk_shell_impl.h"
#include "painting_mode.h"
#include "vantory/shell/gtk_shell.h"

namespace vantory::shell {

namespace {

// SIGTERM and SIGINT end the program as closing its last window does, so
// that what it cleans up at the end happens. The handler goes with the
// first signal the loop takes: should the end itself hang, a second one
// ends the process at once.
gboolean quit_on_signal(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

std::string setup_failure_message(std::string_view error) {
  return "Failed to setup app: error encountered during setup hook: " + std::string(error);
}

int run_application(Application app, int& argc, char**& argv) {
  gtk::choose_page_painting();
  if (!gtk_init_check(&argc, &argv)) {
    const char* display = g_getenv("DISPLAY");
    std::fprintf(stderr,
                 "error while running the application: no display could be opened%s%s%s.\n"
                 "Start Vantory from a desktop session, or under a virtual display, for example:\n"
                 "  xvfb-run -a ./run\n",
                 display ? " (DISPLAY=" : " (DISPLAY is not set", display ? display : "", ")");
    return EXIT_FAILURE;
  }
  g_set_prgname(app.config.identifier.c_str());
  g_set_application_name(app.config.product_name.c_str());

  // The shell outlives this function on purpose: command bodies still
  // running on their own threads may call it until the process ends.
  auto* shell = new GtkShell(app.config, app.assets);
  if (app.prepare) app.prepare(*shell);
  const bool on_request = ImplAccess::of(*shell).test.automation;
  if (app.commands) shell->set_command_handler(app.commands(*shell));
  // The program's own loop, not gtk_main(): at its end gtk_main() writes the
  // desktop's list of recently used files, which the file chooser loaded,
  // and the program writes nothing but its own files.
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  shell->on_last_window_closed([loop] { g_main_loop_quit(loop); });
  g_unix_signal_add(SIGTERM, quit_on_signal, loop);
  g_unix_signal_add(SIGINT, quit_on_signal, loop);

  for (const WindowConfig& window : app.config.windows) {
    if (!window.create_at_start || on_request) continue;  // a WebDriver session asks for them
    if (auto created = shell->create_window(window, window.title); !created) {
      std::fprintf(stderr, "error while running the application: %s\n", created.error().message.c_str());
      return EXIT_FAILURE;
    }
  }
  if (app.setup) {
    if (auto done = app.setup(*shell); !done) {
      std::fprintf(stderr, "%s\n", setup_failure_message(done.error()).c_str());
      return EXIT_FAILURE;
    }
  }
  g_main_loop_run(loop);
  // What gtk_main() does besides at its end: a text copied in a page stays
  // on the clipboard once the program has gone, where the desktop keeps it.
  gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  shell->stop();
  return EXIT_SUCCESS;
}

}  // namespace vantory::shell
