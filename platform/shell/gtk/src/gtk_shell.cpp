/*
 * Implements the public GtkShell by running each operation against its Impl on the GTK main
 * thread. Construction makes an ephemeral web context, registers the asset scheme on it and loads
 * the icon. Destruction stops the main-thread queue before destroying the windows and releasing
 * the icon and the context. Operations that return nothing use `post`; those that report a result
 * use `call` and turn a nullopt into a `stopped` error. Dialog questions go through
 * `Dialogs::wait_for`, so they can be asked from the main thread or from any other thread.
 */
#include "vantory/shell/gtk_shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "bridge.h"
#include "gtk_shell_impl.h"
#include "shell_errors.h"
#include "vantory/util/log.h"

namespace vantory::shell {

namespace {

using gtk::not_open;
using gtk::stopped;
using gtk::Window;
using util::Err;
using util::json::Value;

// Example: 0.5 always comes out as "0.5", which CSS can read.
std::string css_number(double d) {
  char buffer[G_ASCII_DTOSTR_BUF_SIZE];
  return g_ascii_dtostr(buffer, sizeof buffer, d);  // never a decimal comma, whatever the locale
}

// The PNG as a picture, or none with a warning when it does not read.
GdkPixbuf* read_icon(std::string_view png) {
  GdkPixbuf* icon = nullptr;
  // The loader may be null; that case ends in the "no PNG loader" warning.
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  const auto* bytes = reinterpret_cast<const guchar*>(png.data());
  GError* error = nullptr;
  // Closing finishes the decode; the extra reference keeps the picture alive after the loader is
  // released below.
  if (loader && gdk_pixbuf_loader_write(loader, bytes, png.size(), &error) && gdk_pixbuf_loader_close(loader, &error)) {
    icon = GDK_PIXBUF(g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader)));
  } else {
    util::log::warning(std::string("the application icon does not read: ") +
                       (error ? error->message : "no PNG loader"));
  }
  g_clear_error(&error);
  if (loader) g_object_unref(loader);
  return icon;
}

}  // namespace

GtkShell::GtkShell(AppConfig config, std::span<const Asset> assets)
    : impl_(std::make_unique<Impl>(std::move(config), assets)) {
  // Nothing the pages do is kept on disk.
  impl_->context = webkit_web_context_new_ephemeral();
  // Registered on the context before any web view exists.
  impl_->scheme.register_on(impl_->context);
  if (!impl_->config.icon_png.empty()) {
    impl_->icon = read_icon(impl_->config.icon_png);
    // Set as the default icon for every later window.
    if (impl_->icon) gtk_window_set_default_icon(impl_->icon);  // dialogs and choosers too
  }
}

GtkShell::~GtkShell() {
  // Stopping first drops queued work, so none of it runs against destroyed windows, and its
  // waiters get nullopt.
  impl_->main.stop();
  impl_->windows.destroy_all();
  if (impl_->icon) g_object_unref(impl_->icon);
  // Released last, after the windows that use it.
  g_object_unref(impl_->context);
}

void GtkShell::stop() { impl_->main.stop(); }

const AppConfig& GtkShell::config() const { return impl_->config; }

void GtkShell::set_command_handler(CommandHandler handler) {
  // Once the shell has stopped, the handler is dropped without notice.
  impl_->main.call([&] {
    impl_->calls.set_program(std::move(handler));
    return true;
  });
}

void GtkShell::on_last_window_closed(std::function<void()> handler) {
  impl_->main.call([&] {
    impl_->windows.on_last_window_closed(std::move(handler));
    return true;
  });
}

void GtkShell::emit_all(std::string event, Value payload) {
  // Only the raw Impl pointer is captured; work posted after a stop is dropped without running.
  impl_->main.post([impl = impl_.get(), event = std::move(event), payload = std::move(payload)] {
    // Goes to each window open when the work runs, not when it was posted.
    for (auto& [label, w] : impl->windows.all()) w->emit(event, payload);
  });
}

void GtkShell::send_channel(std::string window, std::uint64_t channel, Value message) {
  impl_->main.post([impl = impl_.get(), window = std::move(window), channel, message = std::move(message)] {
    // A window closed before the work runs means the message is dropped without notice.
    if (Window* w = impl->windows.find(window)) w->deliver(gtk::channel_delivery_script(channel, message));
  });
}

void GtkShell::request_attention(std::string window) {
  impl_->main.post([impl = impl_.get(), window = std::move(window)] {
    Window* w = impl->windows.find(window);
    // The urgency hint is set only on a window that does not have focus.
    if (w && !gtk_window_is_active(GTK_WINDOW(w->window))) gtk_window_set_urgency_hint(GTK_WINDOW(w->window), TRUE);
  });
}

util::Result<void, ShellError> GtkShell::set_title_if_open(std::string window, std::string title) {
  auto done = impl_->main.call([&] {
    // A closed window is not an error here, unlike in `set_background_color`.
    if (Window* w = impl_->windows.find(window)) gtk_window_set_title(GTK_WINDOW(w->window), title.c_str());
    return true;
  });
  if (!done) return Err{stopped()};
  return {};
}

util::Result<bool, ShellError> GtkShell::focus_if_open(std::string window) {
  auto found = impl_->main.call([&] {
    Window* w = impl_->windows.find(window);
    if (!w) return false;
    gtk_widget_show(w->window);
    gtk_window_present(GTK_WINDOW(w->window));  // de-iconifies, raises and focuses
    return true;
  });
  if (!found) return Err{stopped()};
  return *found;
}

util::Result<void, ShellError> GtkShell::create_window(WindowConfig config, std::string title) {
  // The result of `windows.create` is passed through as it is.
  auto created = impl_->main.call([&] { return impl_->windows.create(std::move(config), title); });
  if (!created) return Err{stopped()};
  return std::move(*created);
}

util::Result<void, ShellError> GtkShell::set_background_color(std::string window, Rgba color) {
  auto done = impl_->main.call([&]() -> util::Result<void, ShellError> {
    Window* w = impl_->windows.find(window);
    if (!w) return Err{not_open(window)};
    // One provider per window, added once; later calls reload its CSS.
    if (!w->background) {
      w->background = gtk_css_provider_new();
      gtk_style_context_add_provider(gtk_widget_get_style_context(w->window), GTK_STYLE_PROVIDER(w->background),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    // Alpha goes from 0–255 to 0–1: a=255 gives 1, a=0 gives 0.
    const std::string css = "window { background-color: rgba(" + std::to_string(color.r) + "," +
                            std::to_string(color.g) + "," + std::to_string(color.b) + "," +
                            css_number(color.a / 255.0) + "); }";
    GError* error = nullptr;
    if (!gtk_css_provider_load_from_data(w->background, css.c_str(), -1, &error)) {
      ShellError e{error ? error->message : "the background colour cannot be set"};
      g_clear_error(&error);
      return Err{std::move(e)};
    }
    return {};
  });
  if (!done) return Err{stopped()};
  return std::move(*done);
}

util::Result<void, ShellError> GtkShell::set_menu(Menu menu) {
  auto done = impl_->main.call([&] {
    impl_->menus.set(std::move(menu));
    return true;
  });
  if (!done) return Err{stopped()};
  return {};
}

void GtkShell::on_menu_event(std::function<void(std::string id)> handler) {
  impl_->main.call([&] {
    impl_->menus.add_handler(std::move(handler));
    return true;
  });
}

std::optional<DialogAnswer> GtkShell::ask(std::string window, MessageDialog dialog) {
  // `window` and `dialog` are copied into the lambda, because it may run later on the main thread.
  return impl_->dialogs.wait_for<DialogAnswer>(impl_->main, [impl = impl_.get(), window, dialog](auto done) {
    impl->dialogs.show_message(window, dialog, GTK_MESSAGE_QUESTION, ShownDialog::Kind::confirm, std::move(done));
  });
}

std::optional<std::vector<std::string>> GtkShell::choose_files(std::string window, FileDialog dialog) {
  auto chosen = impl_->dialogs.wait_for<std::optional<std::vector<std::string>>>(
      impl_->main, [impl = impl_.get(), window, dialog](auto done) {
        impl->dialogs.show_file_chooser(window, dialog, [done](std::optional<std::vector<std::string>> paths) {
          // Wraps the chooser's answer once more, so a cancelled chooser is an engaged answer and
          // is not mistaken for wait_for's "no answer".
          done(std::optional<std::optional<std::vector<std::string>>>(std::move(paths)));
        });
      });
  // A stopped shell and a cancelled chooser both come out as nullopt.
  return chosen ? std::move(*chosen) : std::nullopt;
}

}  // namespace vantory::shell
