/*
 * Test-host operations on the shell's live GTK windows. Each one reaches a window through
 * detail::with_window or detail::with_windows and does its GTK and WebKit work inside that
 * callback. run_script turns WebKit's async callback into a blocking answer: the callback owns the
 * sender of a oneshot channel, and the caller waits on the receiver. describe_windows builds one
 * JSON object per window. menu_texts and label_of read menu bars for describe_windows and
 * activate_menu_item.
 */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>

#include "vantory/runtime/oneshot.h"
#include "vantory/shell/detail/test_seam.h"
#include "vantory/shell/test_host.h"
#include "vantory/util/json/parse.h"

namespace vantory::shell::test_host {

namespace {

using detail::TestWindow;
using util::Err;
using util::json::Value;

// Items without a label, such as separators, read as an empty string.
std::string label_of(GtkWidget* item) {
  const char* text = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
  return text ? text : "";
}

// Returns an array of {text, items} for the top-level items. A separator inside a submenu becomes
// null, and an item with no submenu gets an empty items array.
Value menu_texts(GtkWidget* menubar) {
  Value menu = Value::array();
  if (!menubar) return menu;
  GList* tops = gtk_container_get_children(GTK_CONTAINER(menubar));
  for (GList* t = tops; t; t = t->next) {
    Value sub = Value::object();
    sub.add("text", label_of(GTK_WIDGET(t->data)));
    Value items = Value::array();
    GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(t->data));
    GList* children = submenu ? gtk_container_get_children(GTK_CONTAINER(submenu)) : nullptr;
    for (GList* c = children; c; c = c->next) {
      items.push_back(GTK_IS_SEPARATOR_MENU_ITEM(c->data) ? Value() : Value(label_of(GTK_WIDGET(c->data))));
    }
    // g_list_free frees only the list cells. The widgets stay owned by their containers.
    g_list_free(children);
    sub.add("items", std::move(items));
    menu.push_back(std::move(sub));
  }
  g_list_free(tops);
  return menu;
}

}  // namespace

util::Result<Value, ShellError> run_script(GtkShell& shell, std::string window, std::string body) {
  using Outcome = util::Result<Value, ShellError>;
  // The WebKit callback that sends the answer runs on the main thread. If recv blocked that same
  // thread, the answer could never arrive.
  if (detail::on_main_thread(shell)) {
    return Err{ShellError{"run_script waits for the main thread; call it from another"}};
  }
  auto [sender, receiver] = runtime::oneshot<Outcome>();
  // Pending is the heap box passed to WebKit as user data. The callback takes ownership of it
  // through the unique_ptr, so it is freed on every path.
  struct Pending {
    std::shared_ptr<runtime::OneshotSender<Outcome>> sender;
  };
  auto shared = std::make_shared<runtime::OneshotSender<Outcome>>(std::move(sender));
  auto started = detail::with_window(shell, window, [&](const TestWindow& w) -> util::Result<void, ShellError> {
    webkit_web_view_call_async_javascript_function(
        w.view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
          GError* error = nullptr;
          JSCValue* value =
              webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
          if (!value) {
            pending->sender->send(Err{ShellError{error ? error->message : "the script failed"}});
            g_clear_error(&error);
            return;
          }
          char* json = jsc_value_to_json(value, 0);
          g_object_unref(value);
          // jsc_value_to_json gives null for undefined, which is answered as a JSON null.
          if (!json) return void(pending->sender->send(Value()));  // undefined
          auto parsed = util::json::parse(json);
          g_free(json);
          // Text that cannot be parsed becomes a ShellError carrying the parser's message rather
          // than a value.
          if (!parsed) return void(pending->sender->send(Err{ShellError{parsed.error().to_string()}}));
          pending->sender->send(std::move(*parsed));
        },
        new Pending{shared});
    return {};
  });
  if (!started) return Err{std::move(started).error()};
  shared.reset();  // the pending call holds the only sender: a call that never ends wakes this waiter
  auto outcome = receiver.recv();
  // recv gives nothing when every sender was dropped without sending.
  if (!outcome) return Err{ShellError{"The script ended without an answer"}};
  return std::move(*outcome);
}

util::Result<void, ShellError> screenshot(GtkShell& shell, std::string window, std::string png_path,
                                          std::optional<std::array<int, 4>> page_area) {
  return detail::with_window(shell, window, [&](const TestWindow& w) -> util::Result<void, ShellError> {
    GdkWindow* gdk = gtk_widget_get_window(w.window);
    if (!gdk) return Err{ShellError{"The window is not on screen"}};
    // Without page_area, the shot covers the whole window, menu bar included.
    int x = 0, y = 0, width = gdk_window_get_width(gdk), height = gdk_window_get_height(gdk);
    if (page_area) {
      gint page_x = 0, page_y = 0;  // the page's corner in the window
      // Converts the view's origin into window coordinates so that the area can be given in page
      // pixels.
      gtk_widget_translate_coordinates(GTK_WIDGET(w.view), w.window, 0, 0, &page_x, &page_y);
      const auto [ax, ay, aw, ah] = *page_area;
      // The area is clipped to the window. With an 800×600 window, the page at (0,30) and area
      // {790,0,100,50}, this gives x=790, y=30, width=clamp(100,0,10)=10 and height=50. An area
      // starting at x=900 clamps x to 800, so width becomes 0 and the call is refused. A negative
      // width or height also becomes 0 and is refused.
      x = std::clamp(page_x + ax, 0, width);
      y = std::clamp(page_y + ay, 0, height);
      width = std::clamp(aw, 0, width - x);
      height = std::clamp(ah, 0, height - y);
      if (width == 0 || height == 0) return Err{ShellError{"The area lies outside the window"}};
    }
    GdkPixbuf* pixels = gdk_pixbuf_get_from_window(gdk, x, y, width, height);
    if (!pixels) return Err{ShellError{"The window's pixels cannot be read"}};
    GError* error = nullptr;
    const gboolean saved = gdk_pixbuf_save(pixels, png_path.c_str(), "png", &error, nullptr);
    // The pixbuf is released before the save result is checked, so it is freed whether or not the
    // save worked.
    g_object_unref(pixels);
    if (!saved) {
      ShellError e{error ? error->message : "the screenshot cannot be written"};
      g_clear_error(&error);
      return Err{std::move(e)};
    }
    return {};
  });
}

Value describe_windows(GtkShell& shell) {
  Value out = Value::array();
  detail::with_windows(shell, [&](std::span<const TestWindow> windows) {
    for (const TestWindow& w : windows) {
      Value entry = Value::object();
      entry.add("label", std::string(w.label));
      const char* title = gtk_window_get_title(GTK_WINDOW(w.window));
      entry.add("title", title ? title : "");
      GtkAllocation alloc;
      gtk_widget_get_allocation(GTK_WIDGET(w.view), &alloc);
      gint page_x = 0, page_y = 0;  // the page's top left corner on the screen
      // A view without its own GdkWindow draws into its parent's, so the origin found is the
      // parent's and the view's allocation offset must be added.
      if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.view))) {
        gdk_window_get_origin(gdk, &page_x, &page_y);
        if (!gtk_widget_get_has_window(GTK_WIDGET(w.view))) {
          page_x += alloc.x;
          page_y += alloc.y;
        }
      }
      entry.add("pageX", static_cast<std::int64_t>(page_x));
      entry.add("pageY", static_cast<std::int64_t>(page_y));
      entry.add("pageWidth", alloc.width);
      entry.add("pageHeight", alloc.height);
      entry.add("resizable", static_cast<bool>(gtk_window_get_resizable(GTK_WINDOW(w.window))));
      entry.add("urgent", static_cast<bool>(gtk_window_get_urgency_hint(GTK_WINDOW(w.window))));
      // The icon is given as [width, height] in pixels, or null when the window has none.
      if (GdkPixbuf* icon = gtk_window_get_icon(GTK_WINDOW(w.window))) {
        Value size = Value::array();
        size.push_back(Value(gdk_pixbuf_get_width(icon)));
        size.push_back(Value(gdk_pixbuf_get_height(icon)));
        entry.add("icon", std::move(size));
      } else {
        entry.add("icon", Value());
      }
      GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(w.window));
      std::string parent_label;
      // The parent is named by matching the transient parent against the listed windows. With no
      // parent, or one outside this list, the result is null.
      for (const TestWindow& other : windows) {
        if (parent && GTK_WINDOW(other.window) == parent) parent_label = other.label;
      }
      entry.add("parent", parent_label.empty() ? Value() : Value(parent_label));
      const char* uri = webkit_web_view_get_uri(w.view);
      entry.add("uri", uri ? uri : "");
      entry.add("menu", menu_texts(w.menubar));
      out.push_back(std::move(entry));
    }
  });
  return out;
}

util::Result<void, ShellError> activate_menu_item(GtkShell& shell, std::string window, std::vector<std::string> path) {
  return detail::with_window(shell, window, [&](const TestWindow& w) -> util::Result<void, ShellError> {
    GtkWidget* menu = w.menubar;
    GtkWidget* found = nullptr;
    // Walks the path one level at a time: it takes the first non-separator child whose label
    // matches, then steps into that child's submenu. For ("Edit", "Copy"), it finds Edit in the
    // menu bar, then Copy in Edit's submenu. A path longer than the menus run out at the menu
    // check.
    for (const auto& text : path) {
      if (!menu) return Err{ShellError{"No menu item \"" + text + "\""}};
      found = nullptr;
      GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
      for (GList* c = children; c && !found; c = c->next) {
        if (!GTK_IS_SEPARATOR_MENU_ITEM(c->data) && label_of(GTK_WIDGET(c->data)) == text) found = GTK_WIDGET(c->data);
      }
      g_list_free(children);
      if (!found) return Err{ShellError{"No menu item \"" + text + "\""}};
      menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(found));
    }
    // An empty path leaves found null, so nothing is activated.
    if (!found) return Err{ShellError{"No menu item given"}};
    gtk_menu_item_activate(GTK_MENU_ITEM(found));
    return {};
  });
}

util::Result<void, ShellError> request_resize(GtkShell& shell, std::string window, Size size) {
  return detail::with_window(shell, window, [&](const TestWindow& w) -> util::Result<void, ShellError> {
    // The size is cast to gint and passed as a request. The window manager may settle on a
    // different size.
    gtk_window_resize(GTK_WINDOW(w.window), static_cast<gint>(size.width), static_cast<gint>(size.height));
    return {};
  });
}

util::Result<void, ShellError> request_close(GtkShell& shell, std::string window) {
  return detail::with_window(shell, window, [&](const TestWindow& w) -> util::Result<void, ShellError> {
    // gtk_window_close sends the same delete request as the close button, so the shell's own close
    // handling runs and may keep the window open.
    gtk_window_close(GTK_WINDOW(w.window));
    return {};
  });
}

}  // namespace vantory::shell::test_host
