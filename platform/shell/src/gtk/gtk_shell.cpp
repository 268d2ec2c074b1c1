/*
 * Implements the GTK shell around one ephemeral WebKit context that serves the app scheme from
 * compressed assets, and one Impl holding every window, the menu, the handlers and the queue to
 * the main thread. Pages send calls through a script message handler; on_message checks the page
 * and the message, wraps the WebKit reply in a shared PendingReply and routes the call to the
 * shell's own commands or the program's. The public GtkShell methods may run on any thread: they
 * post or call work onto gtk::MainThread and report stopped() when no result comes back. Dialogs
 * answer through callbacks that wait_for turns into a blocking wait.
 */
#include "vantory/shell/gtk_shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <map>
#include <set>
#include <variant>

#include "gtk/app_scheme.h"
#include "gtk/bridge.h"
#include "gtk/main_thread.h"
#include "vantory/shell/route.h"
#include "vantory/util/json/parse.h"
#include "vantory/util/log.h"

namespace vantory::shell {

namespace {

using util::Err;
using util::json::Value;

// Pages subscribe to this name; close_by_page checks a window's listeners against it.
constexpr std::string_view close_requested_event = "vantory://close-requested";
// One event carries every phase of a native file drag; the payload's "type" tells enter, over,
// leave and drop apart.
constexpr std::string_view drag_drop_event = "vantory://drag-drop";

// The error of every window operation whose label is not in the map.
ShellError not_open(std::string_view label) { return ShellError{"Window \"" + std::string(label) + "\" is not open"}; }
// Returned by the public methods when main.call brings back no result.
ShellError stopped() { return ShellError{"The window system has stopped"}; }

// Owns one reference of a GObject.
template <class T>
struct Ref {
  T* ptr = nullptr;
  Ref() = default;
  // Adopts a reference the caller already holds; it adds none.
  explicit Ref(T* adopted) : ptr(adopted) {}
  // Without copies, each adopted reference is released exactly once.
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() {
    if (ptr) g_object_unref(ptr);
  }
  T* get() const { return ptr; }
};

// Refusal texts of the shell's own commands' arguments, in the form the
// program's commands use.
std::string missing_key(std::string_view command, std::string_view key) {
  // For example, command "plugin:dialog|confirm" and key "message" give "invalid args `message`
  // for command `plugin:dialog|confirm`: command plugin:dialog|confirm missing required key
  // message".
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: command " +
         std::string(command) + " missing required key " + std::string(key);
}
// Names the expected type only, not the type received.
std::string wrong_type(std::string_view command, std::string_view key, std::string_view expected) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: expected " +
         std::string(expected);
}

// An optional string argument: absent and null read as none.
util::Result<std::optional<std::string>, std::string> string_arg(const Call& call, std::string_view key,
                                                                    bool required) {
  // An absent key and an explicit null both count as missing, so a required argument refuses both.
  const Value* v = call.args.find(key);
  if (!v || v->is_null()) {
    if (required) return Err{missing_key(call.command, key)};
    return std::optional<std::string>{};
  }
  // A number, boolean, array or object is refused alike, with the key's name in the text.
  if (!v->is_string()) return Err{wrong_type(call.command, key, "a string")};
  return std::optional<std::string>(v->as_string());
}

// An absent or unknown kind gives the caller's fallback: a question for confirm, information for
// message.
GtkMessageType message_type(const std::optional<std::string>& kind, GtkMessageType fallback) {
  if (kind == "info") return GTK_MESSAGE_INFO;
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return fallback;
}

// Turns the alpha into CSS text; for example an alpha of 255 becomes 255/255.0 and prints as "1".
std::string css_number(double d) {
  char buffer[G_ASCII_DTOSTR_BUF_SIZE];
  return g_ascii_dtostr(buffer, sizeof buffer, d);  // never a decimal comma, whatever the locale
}

// An item without a label reads as empty text, so matching and describing never see null.
std::string label_of(GtkWidget* item) {
  const char* text = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
  return text ? text : "";
}

}  // namespace

// One open window: its widgets, its content manager and accelerator group (released in
// on_destroy), the page's listeners and the state of a native file drag. Impl::windows owns it;
// every signal handler gets a raw pointer to it.
struct Window {
  // Back pointer for the static signal handlers, which receive only the Window.
  GtkShell::Impl* shell = nullptr;
  WindowConfig config;
  GtkWidget* window = nullptr;
  GtkWidget* box = nullptr;
  // Null until a menu is set; install_menubar destroys and replaces it.
  GtkWidget* menubar = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  GtkAccelGroup* accel = nullptr;
  // Made on the first set_background_color and reused by later calls.
  GtkCssProvider* background = nullptr;
  // Event name -> the page's listener ids. Emptied when a new page commits.
  std::map<std::string, std::set<std::uint64_t>, std::less<>> listeners;
  // When the page last started again after its process ended (monotonic µs).
  gint64 page_restarted_at = 0;
  // Asked to close while windows of its own were open: it closes once they
  // have gone, unless one of their pages refuses.
  bool closing_after_children = false;

  // Native file drop.
  bool dragging = false;
  // Set between a drop and its data: the delayed leave then does nothing, and the next data turns
  // into the drop event.
  bool drop_pending = false;
  // Id of a queued leave check, 0 when none; motion and on_destroy remove it.
  guint leave_source = 0;
  // Local paths from the last uri list received; other URIs are left out.
  std::vector<std::string> drag_paths;
  // Page coordinates with the zoom divided out.
  double drag_x = 0, drag_y = 0;

  bool listens(std::string_view event) const {
    const auto it = listeners.find(event);
    return it != listeners.end() && !it->second.empty();
  }
};

// A pending answer to one page message. The reply object belongs to the
// main thread: it is answered and released there, whichever thread drops
// the last copy of the responder.
struct PendingReply {
  gtk::MainThread* main;
  WebKitScriptMessageReply* reply;
  JSCContext* context;

  // Takes its own references to the reply and the JS context, so the call can be answered after
  // the message handler has returned.
  PendingReply(gtk::MainThread* m, WebKitScriptMessageReply* r, JSCContext* c)
      : main(m), reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  // Runs on whichever thread drops the last shared copy; posting moves the release of both
  // references to the main thread.
  ~PendingReply() {
    main->post([reply = reply, context = context] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }
  // Encodes on the calling thread, then posts the return; the posted work holds its own
  // references, so it does not depend on this object still existing.
  void answer(const Answer& a) {
    std::string text = gtk::encode_answer(a);
    main->post([reply = webkit_script_message_reply_ref(reply), context = JSC_CONTEXT(g_object_ref(context)),
                text = std::move(text)] {
      Ref<JSCValue> value(jsc_value_new_string(context, text.c_str()));
      webkit_script_message_reply_return_value(reply, value.get());
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }
};

// What a menu item does when chosen.
struct ItemAction {
  GtkShell::Impl* shell;
  std::string window;
  // A std::string alternative sends a menu event with that id; a StandardAction is carried out on
  // the window.
  std::variant<StandardAction, std::string> what;  // a standard action or an own item's id
};

// Shared by one dialog's response and destroy handlers: answered makes done run once, and the
// destroy handler deletes it.
struct DialogWait {
  std::function<void(std::optional<int>)> done;
  bool answered = false;
};

// The whole shell's state. From commands on, the fields are touched only on the main thread; the
// public methods reach them through main.
struct GtkShell::Impl {
  AppConfig config;
  std::span<const Asset> assets;
  GtkShellOptions options;
  // Carries work from other threads to the GTK thread; stop() drops what is queued and wakes the
  // waiters.
  gtk::MainThread main;
  // Ephemeral, with the app scheme registered; released last in the destructor.
  WebKitWebContext* context = nullptr;
  // Main thread only, from here on.
  CommandHandler commands;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows;
  std::optional<Menu> menu;
  std::vector<std::function<void(std::string)>> menu_handlers;
  std::function<void()> last_window_closed;
  // One counter for all windows, so each listen gets an id no other listen in any window has.
  std::uint64_t next_listener = 1;
  GdkPixbuf* icon = nullptr;  // the application's icon; none without one in the configuration

  Window* find(std::string_view label) {
    const auto it = windows.find(label);
    return it == windows.end() ? nullptr : it->second.get();
  }

  // --- pages -------------------------------------------------------------

  static void serve(WebKitURISchemeRequest* request, gpointer data) {
    // Serves app-scheme requests from the compiled assets: an unknown path gets 404 and an empty
    // body, a decompression failure 500, a found asset 200 with its type and the configured
    // policy.
    auto* self = static_cast<Impl*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const auto path = gtk::app_asset_path(uri ? uri : "");
    const Asset* asset = path ? find_asset(self->assets, *path) : nullptr;
    std::string body;
    int status = 200;
    if (!asset) {
      status = 404;
    } else if (auto bytes = gtk::brotli_decompress(asset->brotli)) {
      body = std::move(*bytes);
    } else {
      // path is set here: an asset is only found when a path was read.
      g_warning("asset %s cannot be decompressed: %s", path->c_str(), bytes.error().c_str());
      status = 500;
    }
    // The body is copied into GBytes because the string dies when serve returns; a 404 still gets
    // a valid empty stream.
    const gsize size = body.size();
    GBytes* bytes = g_bytes_new_take(g_memdup2(body.data(), size), size);
    Ref<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    // The stream keeps its own reference to the bytes.
    g_bytes_unref(bytes);
    Ref<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (asset) {
      // In the header set too: setting the headers replaces the content type.
      const std::string mime(asset->mime);
      webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
      soup_message_headers_append(headers, "Content-Type", mime.c_str());
      // An empty policy sends no Content-Security-Policy header at all.
      if (!self->config.content_security_policy.empty()) {
        soup_message_headers_append(headers, "Content-Security-Policy", self->config.content_security_policy.c_str());
      }
    }
    // Sent with every response, 404 and 500 included.
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
  }

  // Keeps every frame on the app's pages and refuses new windows; other decision types go to
  // WebKit's default.
  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer data) {
    const auto* w = static_cast<const Window*>(data);
    switch (type) {
      case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const std::string_view target = uri ? uri : "";
        // Frames may start empty; everything with content comes from the app.
        if (gtk::is_app_page(target) || target == "about:blank" || target == "about:srcdoc") {
          webkit_policy_decision_use(decision);
        } else {
          webkit_policy_decision_ignore(decision);
          // Not where to: a page's address is the user's data.
          util::log::info("the page of window \"" + w->config.label + "\" tried to leave the application's pages; refused");
        }
        // TRUE marks the decision as made here, so WebKit's default handling is skipped.
        return TRUE;
      }
      case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision);
        util::log::info("the page of window \"" + w->config.label + "\" tried to open a window; refused");
        return TRUE;
      // Response decisions and other types return FALSE and WebKit decides.
      default:
        return FALSE;
    }
  }

  // Returning null from "create" means no new web view is made.
  static GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  // Runs for each load stage; only the commit of a new document clears the listeners.
  static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // A new document has its own listeners; the old page's are gone.
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<Window*>(data)->listeners.clear();
  }

  // The page's process ended (it crashed, ran out of memory, or the web
  // engine gave up on it while it did not respond): the window would stay
  // blank for good, so its page starts again — unless it did so moments ago
  // and would only end again.
  static void web_process_gone(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* w = static_cast<Window*>(data);
    w->listeners.clear();  // nobody is left to veto a close
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "it crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "it exceeded its memory limit"
                                                                           : "the web engine ended it";
    const gint64 now = g_get_monotonic_time();
    // Zero means never restarted, so the first end reloads. For example, a page that restarted at
    // 5 s and ends at 12 s is 7 s into its run, under the 10 s limit, so it stays blank.
    const bool again = w->page_restarted_at == 0 || now - w->page_restarted_at > 10 * G_USEC_PER_SEC;
    util::log::warning("the page of window \"" + w->config.label + "\" ended (" + why + ")" +
                       (again ? "; loading it again" : "; it ended moments after its last start, so it stays closed"));
    // An end asked for through the API is not reloaded. The time is stored only on a reload, so a
    // page refused once reloads again on an end more than 10 s after its last reload.
    if (!again || reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    w->page_restarted_at = now;
    webkit_web_view_reload(view);
  }

  // No callback: errors in the delivered script stay in the page.
  void deliver(Window& w, std::string script) {
    webkit_web_view_evaluate_javascript(w.view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }

  // Shares listens with the page's own listen and unlisten calls, which fill the map.
  void emit_to(Window& w, std::string_view event, const Value& payload) {
    if (!w.listens(event)) return;
    deliver(w, gtk::event_delivery_script(event, payload));
  }

  // --- calls from pages -----------------------------------------------------

  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer data) {
    // Every path below either answers or hands the reply on, and returns TRUE so WebKit waits for
    // that reply.
    auto* w = static_cast<Window*>(data);
    Impl* self = w->shell;
    // Made before any check so each refusal answers through the same reply.
    auto pending = std::make_shared<PendingReply>(&self->main, reply, jsc_value_get_context(value));
    // The view's current address decides, not anything the message itself says.
    const char* uri = webkit_web_view_get_uri(w->view);
    if (!gtk::is_app_page(uri ? uri : "")) {
      pending->answer(Answer::reject(Value("Calls are accepted only from the application's own pages")));
      return TRUE;
    }
    if (!jsc_value_is_string(value)) {
      pending->answer(Answer::reject(Value("Unreadable message: not a text")));
      return TRUE;
    }
    char* text = jsc_value_to_string(value);
    auto message = gtk::decode_page_message(text);
    // The C string is freed right after decoding.
    g_free(text);
    if (!message) {
      pending->answer(Answer::reject(Value(message.error())));
      return TRUE;
    }
    // The label comes from the Window the handler was connected with, never from the message.
    Call call{w->config.label, std::move(message->command), std::move(message->args),
              Responder([pending](Answer a) { pending->answer(a); })};
    const CommandHandler own = [self](Call c) { return self->shell_command(std::move(c)); };
    // route_call checks the grant first, then hands the call to the shell's own commands or the
    // program's, and answers refusals itself.
    route_call(self->config, std::move(call), own, self->commands);
    return TRUE;
  }

  // The shell's own commands: false only for a name it does not know; every known name answers
  // through the responder, even with bad arguments.
  bool shell_command(Call call) {
    const std::string& name = call.command;
    if (name == "plugin:event|listen" || name == "plugin:event|unlisten") {
      // The window may already be gone; listen then still returns an id and unlisten still
      // resolves.
      Window* w = find(call.window);
      auto event = string_arg(call, "event", true);
      // Rejects and returns true: the name is known even when its arguments are refused.
      if (!event) return call.responder.reject(Value(event.error())), true;
      if (name == "plugin:event|listen") {
        const std::uint64_t id = next_listener++;
        // Ids go into a set per event name, so one page may hold several listeners for the same
        // event.
        if (w) w->listeners[**event].insert(id);
        call.responder.resolve(Value(id));
        return true;
      }
      const Value* id = call.args.find("id");
      if (!id) return call.responder.reject(Value(missing_key(name, "id"))), true;
      // Only the unsigned integer kind passes; a negative or fractional number is refused.
      if (id->kind() != util::json::Kind::unsigned_integer) {
        return call.responder.reject(Value(wrong_type(name, "id", "a listener id"))), true;
      }
      if (w) {
        // An unknown event or id changes nothing and still resolves with null.
        if (auto it = w->listeners.find(**event); it != w->listeners.end()) it->second.erase(id->as_unsigned());
      }
      call.responder.resolve(Value());
      return true;
    }
    if (name == "plugin:dialog|confirm" || name == "plugin:dialog|message") {
      const bool confirm = name == "plugin:dialog|confirm";
      auto message = string_arg(call, "message", true);
      auto title = string_arg(call, "title", false);
      auto ok = string_arg(call, "okLabel", false);
      auto cancel = string_arg(call, "cancelLabel", false);
      auto kind = string_arg(call, "kind", false);
      // Checked in this order; the first refused argument is the answer.
      for (const auto* r : {&message, &title, &ok, &cancel, &kind}) {
        if (!*r) return call.responder.reject(Value(r->error())), true;
      }
      // Defaults are the product name, "Ok" and "Cancel"; a plain message gets an empty cancel
      // label and so only an OK button.
      MessageDialog dialog{title->value_or(config.product_name), **message, ok->value_or("Ok"),
                           confirm ? cancel->value_or("Cancel") : std::string()};
      const auto type = message_type(*kind, confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO);
      const auto shown = confirm ? ShownDialog::Kind::confirm : ShownDialog::Kind::message;
      // The page learns whether a button was chosen: true for OK, false for
      // Cancel, null when the dialog was closed otherwise (Escape, its close
      // button, its window gone). A question whose Cancel is the bold choice
      // must not take a closed dialog for it.
      show_message_raw(call.window, dialog, type, shown, [responder = call.responder, confirm](std::optional<int> r) {
        // A plain message resolves null whatever closed it.
        if (!confirm) return responder.resolve(Value());
        if (r == GTK_RESPONSE_OK) return responder.resolve(Value(true));
        if (r == GTK_RESPONSE_CANCEL) return responder.resolve(Value(false));
        responder.resolve(Value());
      });
      return true;
    }
    // Called by a page that was sent close-requested and keeps its window.
    if (name == "plugin:window|refuse-close") {
      call.responder.resolve(Value());
      // The window stays, and so does the one whose close waited for it.
      if (Window* w = find(call.window); w && w->config.parent) {
        // With the flag cleared, the parent's posted check after its other children close returns
        // early, so the parent stays open.
        if (Window* parent = find(*w->config.parent)) parent->closing_after_children = false;
      }
      return true;
    }
    if (name == "plugin:window|destroy") {
      call.responder.resolve(Value());
      // After the answer has gone out; the window goes without asking its page.
      main.post([this, label = call.window] {
        if (Window* w = find(label)) gtk_widget_destroy(w->window);
      });
      return true;
    }
    // Unknown names go back to route_call, which refuses them as not found.
    return false;
  }

  // --- windows ----------------------------------------------------------------

  std::vector<Window*> children_of(const Window& parent) {
    // Linear scan comparing each configured parent label with this window's label.
    std::vector<Window*> out;
    for (auto& [label, w] : windows) {
      if (w->config.parent == parent.config.label) out.push_back(w.get());
    }
    return out;
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    Impl* self = w->shell;
    // The windows that belong to it close first, each as its own close
    // button closes it (their pages may still save or ask); this one follows
    // when the last of them has gone.
    if (const auto children = self->children_of(*w); !children.empty()) {
      // A repeated close while children close is ignored, so no child is asked twice.
      if (!w->closing_after_children) {
        w->closing_after_children = true;
        for (Window* child : children) gtk_window_close(GTK_WINDOW(child->window));
      }
      return TRUE;
    }
    // TRUE keeps the window for the page to decide; FALSE lets GTK destroy it now.
    return self->close_by_page(*w) ? TRUE : FALSE;
  }

  // Whether the page decides on the close; it destroys the window when it agrees.
  bool close_by_page(Window& w) {
    // With no listener the caller closes the window; with one, the page must answer with destroy
    // or refuse-close.
    if (!w.listens(close_requested_event)) return false;
    emit_to(w, close_requested_event, Value());
    return true;
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    Impl* self = w->shell;
    for (gpointer object : {static_cast<gpointer>(w->window), static_cast<gpointer>(w->view),
                            static_cast<gpointer>(w->content)}) {
      // All three carry handlers with this Window as data; disconnecting them first keeps any
      // later signal off the freed Window.
      g_signal_handlers_disconnect_matched(object, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, w);
    }
    // A queued leave check would otherwise run with the freed Window.
    if (w->leave_source) g_source_remove(w->leave_source);
    g_object_unref(w->content);
    g_object_unref(w->accel);
    if (w->background) g_object_unref(w->background);
    // Copied before the erase, which destroys the Window and its config.
    const std::optional<std::string> parent = w->config.parent;
    const auto it = self->windows.find(w->config.label);
    // The pointer is compared too, so only this very window is erased.
    if (it != self->windows.end() && it->second.get() == w) self->windows.erase(it);
    // The map is checked after the erase, so the handler sees no windows left.
    if (self->windows.empty() && self->last_window_closed) self->last_window_closed();
    if (parent) {
      // After this window's own teardown: a parent that waited for it goes on closing.
      self->main.post([self, label = *parent] {
        Window* waiting = self->find(label);
        // Gives up when the parent has gone, no longer waits, or still has children open.
        if (!waiting || !waiting->closing_after_children || !self->children_of(*waiting).empty()) return;
        waiting->closing_after_children = false;
        if (!self->close_by_page(*waiting)) gtk_widget_destroy(waiting->window);
      });
    }
  }

  static gboolean on_focus_in(GtkWidget* widget, GdkEvent*, gpointer) {
    // Clears the hint set by request_attention; FALSE leaves the default focus handling in place.
    gtk_window_set_urgency_hint(GTK_WINDOW(widget), FALSE);
    return FALSE;
  }

  // --- automation -------------------------------------------------------------

  static void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    // Names the session's application after the product, then builds windows only when the session
    // asks.
    auto* self = static_cast<Impl*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->config.product_name.c_str());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(create_automated_view), self);
  }

  // A WebDriver session drives the start windows, built when it asks for them.
  static WebKitWebView* create_automated_view(WebKitAutomationSession*, gpointer data) {
    // Each request builds the first start window not yet open, in configuration order; with start
    // windows main and notices, the first request builds main, the second notices, a third gets
    // null.
    auto* self = static_cast<Impl*>(data);
    for (const WindowConfig& cfg : self->config.windows) {
      if (!cfg.create_at_start || self->find(cfg.label)) continue;
      // A failed build answers null to the session.
      if (!self->create(cfg, cfg.title, true)) return nullptr;
      return self->find(cfg.label)->view;
    }
    return nullptr;
  }

  static void automated_view_closed(WebKitWebView*, gpointer data) {
    // Connected only for automated views, whose session closes them.
    gtk_widget_destroy(static_cast<Window*>(data)->window);  // the session ends the window
  }

  util::Result<void, ShellError> create(WindowConfig cfg, const std::string& title, bool automated = false) {
    if (find(cfg.label)) return Err{ShellError{"A window labelled \"" + cfg.label + "\" is already open"}};
    auto w = std::make_unique<Window>();
    w->shell = this;
    w->config = std::move(cfg);
    const WindowConfig& c = w->config;

    // Owned by the Window and released in on_destroy.
    w->content = webkit_user_content_manager_new();
    // The user scripts run only in pages under the app origin.
    const char* const allow[] = {"app://localhost/*", nullptr};
    const std::string page_script(gtk::page_bridge_script());
    const std::string relay(gtk::relay_script());
    // The page bridge runs in the page's own world; the relay runs in the bridge world, apart from
    // the page's scripts.
    WebKitUserScript* page = webkit_user_script_new(page_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    WebKitUserScript* relay_user = webkit_user_script_new_for_world(
        relay.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        gtk::bridge_world, allow, nullptr);
    webkit_user_content_manager_add_script(w->content, page);
    webkit_user_content_manager_add_script(w->content, relay_user);
    // The content manager keeps its own references to the scripts.
    webkit_user_script_unref(page);
    webkit_user_script_unref(relay_user);
    // The test host's script is added after the two bridge scripts.
    if (!options.start_script.empty()) {
      WebKitUserScript* start = webkit_user_script_new(options.start_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
      webkit_user_content_manager_add_script(w->content, start);
      webkit_user_script_unref(start);
    }
    // Registered in the bridge world, so the handler is reachable from scripts running there.
    webkit_user_content_manager_register_script_message_handler_with_reply(w->content, gtk::bridge_handler,
                                                                           gtk::bridge_world);
    // The detail after the double colon selects messages of one handler name; it has to equal the
    // name registered above.
    g_signal_connect(w->content, "script-message-with-reply-received::vantory", G_CALLBACK(on_message), w.get());

    WebKitSettings* settings = webkit_settings_new();
    // No window opens on its own, the inspector is off, and console text reaches standard output
    // only for the page test host.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, options.console_to_stdout);
    // These are construct-only properties, so the view gets them at creation.
    w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                           w->content, "settings", settings, "is-controlled-by-automation",
                                           automated, nullptr));
    // The view keeps its own reference to the settings.
    g_object_unref(settings);
    g_signal_connect(w->view, "decide-policy", G_CALLBACK(decide_policy), w.get());
    g_signal_connect(w->view, "create", G_CALLBACK(refuse_new_view), w.get());
    g_signal_connect(w->view, "load-changed", G_CALLBACK(load_changed), w.get());
    g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(web_process_gone), w.get());
    // Only automated views react to "close".
    if (automated) g_signal_connect(w->view, "close", G_CALLBACK(automated_view_closed), w.get());

    w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(w->window);
    gtk_window_set_title(window, title.c_str());
    gtk_window_set_default_size(window, static_cast<gint>(c.size.width), static_cast<gint>(c.size.height));
    gtk_window_set_resizable(window, c.resizable);
    // The fixed size is requested on the view, so the menu bar's height comes on top of it.
    if (!c.resizable) {
      // A fixed window takes the size of its content.
      gtk_widget_set_size_request(GTK_WIDGET(w->view), static_cast<gint>(c.size.width),
                                  static_cast<gint>(c.size.height));
    } else if (c.min_size) {
      gtk_widget_set_size_request(GTK_WIDGET(w->view), static_cast<gint>(c.min_size->width),
                                  static_cast<gint>(c.min_size->height));
    }
    // A parent that is not open is skipped; the window is then not transient.
    if (c.parent) {
      if (Window* parent = find(*c.parent)) gtk_window_set_transient_for(window, GTK_WINDOW(parent->window));
    }
    if (icon) gtk_window_set_icon(window, icon);
    w->accel = gtk_accel_group_new();
    gtk_window_add_accel_group(window, w->accel);
    w->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(w->window), w->box);
    gtk_box_pack_end(GTK_BOX(w->box), GTK_WIDGET(w->view), TRUE, TRUE, 0);
    // Without a menu the box holds only the view; set_menu adds the bar later.
    if (menu) install_menubar(*w);

    g_signal_connect(w->window, "delete-event", G_CALLBACK(on_delete), w.get());
    g_signal_connect(w->window, "destroy", G_CALLBACK(on_destroy), w.get());
    g_signal_connect(w->window, "focus-in-event", G_CALLBACK(on_focus_in), w.get());
    // Connected on the window after it exists, since the drop target is the window.
    if (c.file_drop) enable_file_drop(*w);

    // For example, the page "screen/main.html" loads from the app origin followed by
    // "/screen/main.html".
    const std::string uri = std::string(gtk::app_origin) + "/" + c.page;
    webkit_web_view_load_uri(w->view, uri.c_str());
    // Taken before the move, since w is empty once the map owns the Window.
    Window& ref = *w;
    windows.emplace(c.label, std::move(w));
    gtk_widget_show_all(ref.window);
    gtk_window_present(GTK_WINDOW(ref.window));
    gtk_widget_grab_focus(GTK_WIDGET(ref.view));
    return {};
  }

  // --- native file drop -------------------------------------------------------

  void enable_file_drop(Window& w) {
    // The window, not the web view, takes the drop: the page learns of it
    // through events and the web view never opens the file.
    gtk_drag_dest_unset(GTK_WIDGET(w.view));
    // One static entry serves every window and is never changed.
    static GtkTargetEntry uri_list{const_cast<gchar*>("text/uri-list"), 0, 0};
    // With no default flags GTK adds no highlight or drop handling, so the handlers below set the
    // status and finish the drop themselves.
    gtk_drag_dest_set(w.window, static_cast<GtkDestDefaults>(0), &uri_list, 1, GDK_ACTION_COPY);
    // Data is the Window; on_destroy disconnects these by that pointer.
    g_signal_connect(w.window, "drag-motion", G_CALLBACK(drag_motion), &w);
    g_signal_connect(w.window, "drag-leave", G_CALLBACK(drag_leave), &w);
    g_signal_connect(w.window, "drag-drop", G_CALLBACK(drag_drop), &w);
    g_signal_connect(w.window, "drag-data-received", G_CALLBACK(drag_data_received), &w);
  }

  // For example, the point (300, 200) in the view at zoom 1.5 gives (200, 133.3) in the page; a
  // zoom of 0 or less counts as 1.
  static void page_position(Window& w, gint x, gint y) {
    gint vx = x, vy = y;
    gtk_widget_translate_coordinates(w.window, GTK_WIDGET(w.view), x, y, &vx, &vy);
    const double zoom = webkit_web_view_get_zoom_level(w.view);
    w.drag_x = vx / (zoom > 0 ? zoom : 1.0);
    w.drag_y = vy / (zoom > 0 ? zoom : 1.0);
  }

  // Builds { type, paths?, position }; only enter and drop carry the paths.
  static Value drag_payload(const Window& w, const char* type, bool with_paths) {
    Value payload = Value::object();
    payload.add("type", type);
    if (with_paths) {
      Value paths = Value::array();
      for (const auto& p : w.drag_paths) paths.push_back(Value(p));
      payload.add("paths", std::move(paths));
    }
    Value position = Value::object();
    position.add("x", w.drag_x);
    position.add("y", w.drag_y);
    payload.add("position", std::move(position));
    return payload;
  }

  static GdkAtom uri_list_atom() { return gdk_atom_intern_static_string("text/uri-list"); }

  static gboolean drag_motion(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time, gpointer data) {
    auto& w = *static_cast<Window*>(data);
    // A motion after a leave means the drag is still here, so the queued leave is dropped.
    if (w.leave_source) {
      g_source_remove(w.leave_source);
      w.leave_source = 0;
    }
    page_position(w, x, y);
    // The first motion only asks for the data; the enter event goes out when it arrives, later
    // motions send over.
    if (!w.dragging) {
      w.dragging = true;
      w.drag_paths.clear();
      gtk_drag_get_data(widget, drag, uri_list_atom(), time);  // "enter" goes out with the paths
    } else {
      w.shell->emit_to(w, drag_drop_event, drag_payload(w, "over", false));
    }
    // Copy is always offered; TRUE marks the window as a drop target here.
    gdk_drag_status(drag, GDK_ACTION_COPY, time);
    return TRUE;
  }

  static void drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
    auto& w = *static_cast<Window*>(data);
    // GTK says "leave" right before a drop too: wait a turn to tell them apart.
    if (w.leave_source) g_source_remove(w.leave_source);
    // The idle check runs after the pending events, so a drop that follows the leave has set
    // drop_pending first.
    w.leave_source = g_idle_add(
        [](gpointer d) -> gboolean {
          auto& win = *static_cast<Window*>(d);
          win.leave_source = 0;
          // A drop in progress or a drag already over sends no leave.
          if (win.drop_pending || !win.dragging) return G_SOURCE_REMOVE;
          win.dragging = false;
          Value payload = Value::object();
          payload.add("type", "leave");
          win.shell->emit_to(win, drag_drop_event, payload);
          return G_SOURCE_REMOVE;
        },
        &w);
  }

  static gboolean drag_drop(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time, gpointer data) {
    auto& w = *static_cast<Window*>(data);
    page_position(w, x, y);
    // The flag makes the coming data a drop rather than an enter.
    w.drop_pending = true;
    gtk_drag_get_data(widget, drag, uri_list_atom(), time);
    return TRUE;
  }

  static void drag_data_received(GtkWidget*, GdkDragContext* drag, gint, gint, GtkSelectionData* selection, guint,
                                 guint time, gpointer data) {
    auto& w = *static_cast<Window*>(data);
    w.drag_paths.clear();
    // Null when the data holds no uri list; the paths then stay empty.
    if (gchar** uris = gtk_selection_data_get_uris(selection)) {
      for (gchar** u = uris; *u; ++u) {
        // Only local files have a path to hand over.
        if (gchar* path = g_filename_from_uri(*u, nullptr, nullptr)) {
          w.drag_paths.emplace_back(path);
          g_free(path);
        }
      }
      g_strfreev(uris);
    }
    // The same data handler serves both requests; drop_pending tells the drop from the first
    // motion.
    if (w.drop_pending) {
      w.shell->emit_to(w, drag_drop_event, drag_payload(w, "drop", true));
      // Success without deleting: the source keeps its files.
      gtk_drag_finish(drag, TRUE, FALSE, time);
      w.drop_pending = false;
      w.dragging = false;
    } else if (w.dragging) {
      w.shell->emit_to(w, drag_drop_event, drag_payload(w, "enter", true));
    }
  }

  // --- menus ------------------------------------------------------------------

  static void item_activated(GtkMenuItem*, gpointer data) {
    // Runs when a menu item or its accelerator is chosen.
    auto* action = static_cast<ItemAction*>(data);
    Impl* self = action->shell;
    if (const auto* id = std::get_if<std::string>(&action->what)) {
      // A copy: a handler may replace the menu, and with it this action.
      const std::string chosen = *id;
      // Iterates over a copy of the handler list too, so one added during a call does not disturb
      // the loop.
      const auto handlers = self->menu_handlers;
      for (const auto& handler : handlers) handler(chosen);
      return;
    }
    // Looked up by label, so an item of a window that has gone does nothing.
    Window* w = self->find(action->window);
    if (!w) return;
    const auto standard = std::get<StandardAction>(action->what);
    const auto edit = [&](const char* command) { webkit_web_view_execute_editing_command(w->view, command); };
    switch (standard) {
      case StandardAction::undo: edit(WEBKIT_EDITING_COMMAND_UNDO); break;
      case StandardAction::redo: edit(WEBKIT_EDITING_COMMAND_REDO); break;
      case StandardAction::cut: edit(WEBKIT_EDITING_COMMAND_CUT); break;
      case StandardAction::copy: edit(WEBKIT_EDITING_COMMAND_COPY); break;
      case StandardAction::paste: edit(WEBKIT_EDITING_COMMAND_PASTE); break;
      case StandardAction::select_all: edit(WEBKIT_EDITING_COMMAND_SELECT_ALL); break;
      case StandardAction::minimize: gtk_window_iconify(GTK_WINDOW(w->window)); break;
      case StandardAction::maximize:
        if (gtk_window_is_maximized(GTK_WINDOW(w->window))) {
          gtk_window_unmaximize(GTK_WINDOW(w->window));
        } else {
          gtk_window_maximize(GTK_WINDOW(w->window));
        }
        break;
      case StandardAction::close_window: gtk_window_close(GTK_WINDOW(w->window)); break;
      case StandardAction::about: self->show_about(*w); break;
    }
  }

  void show_about(Window& w) {
    // Reached only from an about item, which exists only when a menu is installed, so menu is set.
    const AboutMetadata& about = menu->about;
    GtkWidget* dialog = gtk_about_dialog_new();
    auto* a = GTK_ABOUT_DIALOG(dialog);
    gtk_about_dialog_set_program_name(a, about.name.c_str());
    // Without a logo the dialog shows the toolkit's missing-image icon.
    if (icon) gtk_about_dialog_set_logo(a, icon);
    gtk_about_dialog_set_version(a, about.version.c_str());
    if (about.copyright) gtk_about_dialog_set_copyright(a, about.copyright->c_str());
    if (!about.authors.empty()) {
      std::vector<const gchar*> authors;
      for (const auto& author : about.authors) authors.push_back(author.c_str());
      authors.push_back(nullptr);
      // GTK reads a null-ended array, hence the trailing nullptr.
      gtk_about_dialog_set_authors(a, authors.data());
    }
    gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(w.window));
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // Any response, closing included, destroys the dialog.
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
    // The test hook runs after the dialog is shown.
    if (options.on_dialog_shown) {
      options.on_dialog_shown(ShownDialog{ShownDialog::Kind::about, w.config.label, about.name, about.version, {}},
                              GTK_DIALOG(dialog));
    }
  }

  GtkWidget* menu_item(Window& w, const MenuItem& item) {
    // Separators take no action and no text.
    if (std::holds_alternative<Separator>(item)) return gtk_separator_menu_item_new();
    std::string text;
    std::variant<StandardAction, std::string> what;
    const std::optional<std::string>* accelerator = nullptr;
    if (const auto* standard = std::get_if<StandardItem>(&item)) {
      text = standard->text;
      what = standard->action;
    } else {
      const auto& own = std::get<OwnItem>(item);
      text = own.text;
      what = own.id;
      accelerator = &own.accelerator;
    }
    GtkWidget* widget = gtk_menu_item_new_with_label(text.c_str());
    // One heap action per item, freed by the destroy notify when the item widget goes with its
    // menu bar.
    auto* action = new ItemAction{this, w.config.label, std::move(what)};
    g_signal_connect_data(widget, "activate", G_CALLBACK(item_activated), action,
                          [](gpointer data, GClosure*) { delete static_cast<ItemAction*>(data); },
                          static_cast<GConnectFlags>(0));
    if (accelerator && *accelerator) {
      guint key = 0;
      GdkModifierType mods{};
      // A text that does not parse leaves key at 0, and then no accelerator is added.
      gtk_accelerator_parse((*accelerator)->c_str(), &key, &mods);
      if (key != 0) gtk_widget_add_accelerator(widget, "activate", w.accel, key, mods, GTK_ACCEL_VISIBLE);
    }
    return widget;
  }

  void install_menubar(Window& w) {
    // Destroying the old bar frees the actions of all its items.
    if (w.menubar) gtk_widget_destroy(w.menubar);
    w.menubar = nullptr;
    // With no menu the window is left without a bar.
    if (!menu) return;
    GtkWidget* bar = gtk_menu_bar_new();
    for (const Submenu& sub : menu->submenus) {
      GtkWidget* top = gtk_menu_item_new_with_label(sub.text.c_str());
      GtkWidget* items = gtk_menu_new();
      // The window's accelerator group makes the shortcuts work while the menu is closed.
      gtk_menu_set_accel_group(GTK_MENU(items), w.accel);
      for (const MenuItem& item : sub.items) gtk_menu_shell_append(GTK_MENU_SHELL(items), menu_item(w, item));
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), items);
      gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
    }
    gtk_box_pack_start(GTK_BOX(w.box), bar, FALSE, FALSE, 0);
    // Packed at the start, then moved to position 0, so the bar sits above the view.
    gtk_box_reorder_child(GTK_BOX(w.box), bar, 0);
    gtk_widget_show_all(bar);
    w.menubar = bar;
  }

  // --- dialogs ----------------------------------------------------------------

  static void dialog_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* wait = static_cast<DialogWait*>(data);
    if (!wait->answered) {
      wait->answered = true;
      wait->done(response);
    }
    // Destroying emits "destroy"; dialog_destroyed then finds the wait answered and only deletes
    // it.
    gtk_widget_destroy(GTK_WIDGET(dialog));
  }

  static void dialog_destroyed(GtkWidget*, gpointer data) {
    auto* wait = static_cast<DialogWait*>(data);
    if (!wait->answered) {
      wait->answered = true;
      // Reached when the dialog goes without a response, as with its parent window.
      wait->done(std::nullopt);  // gone with its window, no answer
    }
    delete wait;
  }

  void run_dialog(GtkWidget* dialog, ShownDialog shown, std::function<void(std::optional<int>)> done) {
    // Freed by dialog_destroyed, which every dialog reaches.
    auto* wait = new DialogWait{std::move(done)};
    g_signal_connect(dialog, "response", G_CALLBACK(dialog_response), wait);
    g_signal_connect(dialog, "destroy", G_CALLBACK(dialog_destroyed), wait);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
    if (options.on_dialog_shown) options.on_dialog_shown(shown, GTK_DIALOG(dialog));
  }

  // Null for a window not open; the dialog then has no parent.
  GtkWindow* parent_of(const std::string& label) {
    Window* w = find(label);
    return w ? GTK_WINDOW(w->window) : nullptr;
  }

  void show_message(const std::string& window, const MessageDialog& d, GtkMessageType type, ShownDialog::Kind kind,
                    std::function<void(std::optional<DialogAnswer>)> done) {
    show_message_raw(window, d, type, kind, [done = std::move(done)](std::optional<int> response) {
      // A dialog gone with its window answers none rather than cancel.
      if (!response) return done(std::nullopt);
      // Closing the dialog counts as Cancel.
      done(*response == GTK_RESPONSE_OK ? DialogAnswer::ok : DialogAnswer::cancel);
    });
  }

  // Answers the dialog's response id, or none when it went with its window.
  void show_message_raw(const std::string& window, const MessageDialog& d, GtkMessageType type, ShownDialog::Kind kind,
                        std::function<void(std::optional<int>)> done) {
    // With no parent the dialog is shown alone and the shown record has an empty window label.
    GtkWindow* parent = parent_of(window);
    // Destroyed with its parent, which ends it with no answer; "%s" keeps the message from being
    // read as a format string.
    GtkWidget* dialog =
        gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, type, GTK_BUTTONS_NONE, "%s", d.message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), d.title.c_str());
    ShownDialog shown{kind, parent ? window : std::string(), d.title, d.message, {}};
    // Cancel is added first so the record's buttons read left to right like the dialog's.
    if (!d.cancel_label.empty()) {
      gtk_dialog_add_button(GTK_DIALOG(dialog), d.cancel_label.c_str(), GTK_RESPONSE_CANCEL);
      shown.buttons.push_back(d.cancel_label);
    }
    gtk_dialog_add_button(GTK_DIALOG(dialog), d.ok_label.c_str(), GTK_RESPONSE_OK);
    shown.buttons.push_back(d.ok_label);
    // Enter picks OK.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    run_dialog(dialog, std::move(shown), std::move(done));
  }

  void show_file_chooser(const std::string& window, const FileDialog& d,
                         std::function<void(std::optional<std::vector<std::string>>)> done) {
    GtkWindow* parent = parent_of(window);
    // The toolkit's own texts follow the process's locale, not the program's language.
    const std::string cancel = d.cancel_label.empty() ? "_Cancel" : d.cancel_label;
    const std::string accept = d.accept_label.empty() ? "_Open" : d.accept_label;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(d.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_OPEN,
                                                    cancel.c_str(), GTK_RESPONSE_CANCEL, accept.c_str(),
                                                    GTK_RESPONSE_ACCEPT, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, d.multiple);
    // A chooser whose window closes goes too, answering none.
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    for (const FileFilter& f : d.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, f.name.c_str());
      for (const auto& extension : f.extensions) {
        // "*.[cC][sS][vV]": extensions match in any letter case.
        std::string pattern = "*.";
        // Glob characters are bracketed so they match themselves; for example "x*" becomes
        // "*.[xX][*]".
        for (const char ch : extension) {
          if (g_ascii_isalpha(ch)) {
            pattern += {'[', g_ascii_tolower(ch), g_ascii_toupper(ch), ']'};
          } else if (ch == '*' || ch == '?' || ch == '[' || ch == ']') {
            pattern += {'[', ch, ']'};
          } else {
            pattern += ch;
          }
        }
        gtk_file_filter_add_pattern(filter, pattern.c_str());
      }
      gtk_file_chooser_add_filter(chooser, filter);  // takes the filter
    }
    ShownDialog shown{ShownDialog::Kind::file_chooser, parent ? window : std::string(), d.title, {}, {cancel, accept}};
    // The callback runs from dialog_response before the dialog is destroyed, so the chooser still
    // holds the selection; the destroy path passes none and does not touch it.
    run_dialog(dialog, std::move(shown), [dialog, done = std::move(done)](std::optional<int> response) {
      if (!response || *response != GTK_RESPONSE_ACCEPT) return done(std::nullopt);
      std::vector<std::string> paths;
      // The caller owns the list and each name, so both are freed here.
      GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
      for (GSList* f = files; f; f = f->next) {
        paths.emplace_back(static_cast<char*>(f->data));
        g_free(f->data);
      }
      g_slist_free(files);
      done(std::move(paths));
    });
  }

  // Waits for a dialog's answer: on the main thread in a nested loop, on any
  // other thread for the main thread's message.
  template <class T, class Show>
  std::optional<T> wait_for(Show show) {
    // On the main thread a nested loop keeps events flowing until the callback quits it.
    if (main.is_current()) {
      std::optional<T> result;
      GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
      show([&result, loop](std::optional<T> answer) {
        result = std::move(answer);
        g_main_loop_quit(loop);
      });
      g_main_loop_run(loop);
      g_main_loop_unref(loop);
      return result;
    }
    // On any other thread the dialog is shown through main and this thread waits for the one
    // answer.
    auto [sender, receiver] = runtime::oneshot<std::optional<T>>();
    // The queued work holds the only sender, so a shell that stops wakes this waiter.
    main.post([show, shared = std::make_shared<runtime::OneshotSender<std::optional<T>>>(std::move(sender))] {
      show([shared](std::optional<T> answer) { shared->send(std::move(answer)); });
    });
    // An empty receive, from a sender dropped unsent, reads as no answer.
    auto answer = receiver.recv();
    return answer ? std::move(*answer) : std::nullopt;
  }
};

// --- GtkShell -------------------------------------------------------------------

GtkShell::GtkShell(AppConfig config, std::span<const Asset> assets, GtkShellOptions options)
    : impl_(std::make_unique<Impl>()) {
  impl_->config = std::move(config);
  impl_->assets = assets;
  impl_->options = std::move(options);
  // Nothing the pages do is kept on disk.
  impl_->context = webkit_web_context_new_ephemeral();
  // The Impl is passed without a destroy notify, so it has to outlive the context; the destructor
  // releases the context last.
  webkit_web_context_register_uri_scheme(impl_->context, "app", &Impl::serve, impl_.get(), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(impl_->context);
  // The scheme counts as secure and may take cross-origin requests.
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
  if (!impl_->config.icon_png.empty()) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    const auto* bytes = reinterpret_cast<const guchar*>(impl_->config.icon_png.data());
    GError* error = nullptr;
    // Both the write and the close must succeed for a pixbuf to exist.
    if (loader && gdk_pixbuf_loader_write(loader, bytes, impl_->config.icon_png.size(), &error) &&
        gdk_pixbuf_loader_close(loader, &error)) {
      // Its own reference, since the loader's pixbuf goes with the loader below.
      impl_->icon = GDK_PIXBUF(g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader)));
      gtk_window_set_default_icon(impl_->icon);  // dialogs and choosers too
    } else {
      // A bad icon only logs; the windows then have none.
      util::log::warning(std::string("the application icon does not read: ") +
                         (error ? error->message : "no PNG loader"));
    }
    g_clear_error(&error);
    if (loader) g_object_unref(loader);
  }
  if (impl_->options.automation) {
    // Only with automation allowed does a WebDriver session reach this context.
    webkit_web_context_set_automation_allowed(impl_->context, TRUE);
    g_signal_connect(impl_->context, "automation-started", G_CALLBACK(&Impl::automation_started), impl_.get());
  }
}

GtkShell::~GtkShell() {
  // Stopping first drops queued work before the windows it might touch are destroyed.
  impl_->main.stop();
  // The last erase then calls nothing.
  impl_->last_window_closed = nullptr;  // the windows go because the shell goes
  while (!impl_->windows.empty()) gtk_widget_destroy(impl_->windows.begin()->second->window);
  if (impl_->icon) g_object_unref(impl_->icon);
  // Released after every view built on it is gone.
  g_object_unref(impl_->context);
}

void GtkShell::stop() { impl_->main.stop(); }

const AppConfig& GtkShell::config() const { return impl_->config; }

void GtkShell::set_command_handler(CommandHandler handler) {
  // call waits for the main thread, which keeps the reference capture valid while the handler is
  // moved.
  impl_->main.call([&] {
    impl_->commands = std::move(handler);
    return true;
  });
}

void GtkShell::on_last_window_closed(std::function<void()> handler) {
  impl_->main.call([&] {
    impl_->last_window_closed = std::move(handler);
    return true;
  });
}

void GtkShell::emit_all(std::string event, Value payload) {
  // Posted and not waited for; each window gets the event only if it listens.
  impl_->main.post([impl = impl_.get(), event = std::move(event), payload = std::move(payload)] {
    for (auto& [label, w] : impl->windows) impl->emit_to(*w, event, payload);
  });
}

void GtkShell::send_channel(std::string window, std::uint64_t channel, Value message) {
  impl_->main.post([impl = impl_.get(), window = std::move(window), channel, message = std::move(message)] {
    // A window gone by then drops the message.
    if (Window* w = impl->find(window)) impl->deliver(*w, gtk::channel_delivery_script(channel, message));
  });
}

void GtkShell::request_attention(std::string window) {
  impl_->main.post([impl = impl_.get(), window = std::move(window)] {
    Window* w = impl->find(window);
    // Only a window that is not active is marked; focusing it clears the mark.
    if (w && !gtk_window_is_active(GTK_WINDOW(w->window))) gtk_window_set_urgency_hint(GTK_WINDOW(w->window), TRUE);
  });
}

util::Result<void, ShellError> GtkShell::set_title_if_open(std::string window, std::string title) {
  auto done = impl_->main.call([&] {
    // An absent window is no failure; only a stopped main thread is.
    if (Window* w = impl_->find(window)) gtk_window_set_title(GTK_WINDOW(w->window), title.c_str());
    return true;
  });
  if (!done) return Err{stopped()};
  return {};
}

util::Result<bool, ShellError> GtkShell::focus_if_open(std::string window) {
  auto found = impl_->main.call([&] {
    Window* w = impl_->find(window);
    // The bool is the found flag; the outer result only tells whether the main thread ran it.
    if (!w) return false;
    gtk_widget_show(w->window);
    gtk_window_present(GTK_WINDOW(w->window));  // de-iconifies, raises and focuses
    return true;
  });
  if (!found) return Err{stopped()};
  return *found;
}

util::Result<void, ShellError> GtkShell::create_window(WindowConfig config, std::string title) {
  // The config is moved inside the call, which runs before this returns.
  auto created = impl_->main.call([&] { return impl_->create(std::move(config), title); });
  if (!created) return Err{stopped()};
  return std::move(*created);
}

util::Result<void, ShellError> GtkShell::set_background_color(std::string window, Rgba color) {
  auto done = impl_->main.call([&]() -> util::Result<void, ShellError> {
    Window* w = impl_->find(window);
    if (!w) return Err{not_open(window)};
    // One provider per window; later calls replace its rules.
    if (!w->background) {
      w->background = gtk_css_provider_new();
      gtk_style_context_add_provider(gtk_widget_get_style_context(w->window), GTK_STYLE_PROVIDER(w->background),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    // For example, the colour (255, 0, 0, 255) gives "window { background-color: rgba(255,0,0,1);
    // }".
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
    impl_->menu = std::move(menu);
    // Every open window's bar is rebuilt; windows made later get it in create.
    for (auto& [label, w] : impl_->windows) impl_->install_menubar(*w);
    return true;
  });
  if (!done) return Err{stopped()};
  return {};
}

void GtkShell::on_menu_event(std::function<void(std::string id)> handler) {
  impl_->main.call([&] {
    // Handlers only accumulate; each own item's choice calls all of them.
    impl_->menu_handlers.push_back(std::move(handler));
    return true;
  });
}

std::optional<DialogAnswer> GtkShell::ask(std::string window, MessageDialog dialog) {
  // A question dialog with OK and Cancel; closing answers cancel, a window gone answers none.
  return impl_->wait_for<DialogAnswer>([impl = impl_.get(), window, dialog](auto done) {
    impl->show_message(window, dialog, GTK_MESSAGE_QUESTION, ShownDialog::Kind::confirm, std::move(done));
  });
}

std::optional<std::vector<std::string>> GtkShell::choose_files(std::string window, FileDialog dialog) {
  // T is itself optional: an empty outer value means no answer came, an empty inner one a
  // cancelled chooser, and both read as none.
  auto chosen = impl_->wait_for<std::optional<std::vector<std::string>>>(
      [impl = impl_.get(), window, dialog](auto done) {
        impl->show_file_chooser(window, dialog, [done](std::optional<std::vector<std::string>> paths) {
          done(std::optional<std::optional<std::vector<std::string>>>(std::move(paths)));
        });
      });
  return chosen ? std::move(*chosen) : std::nullopt;
}

util::Result<Value, ShellError> GtkShell::run_script(std::string window, std::string body) {
  using Outcome = util::Result<Value, ShellError>;
  // Waiting here on the main thread would block the callback that answers.
  if (impl_->main.is_current()) return Err{ShellError{"run_script waits for the main thread; call it from another"}};
  auto [sender, receiver] = runtime::oneshot<Outcome>();
  // Carries the shared sender through the C callback's data and is deleted there.
  struct Pending {
    std::shared_ptr<runtime::OneshotSender<Outcome>> sender;
  };
  impl_->main.post([impl = impl_.get(), window, body,
                    shared = std::make_shared<runtime::OneshotSender<Outcome>>(std::move(sender))] {
    Window* w = impl->find(window);
    // An absent window answers at once with not_open.
    if (!w) return void(shared->send(Err{not_open(window)}));
    webkit_web_view_call_async_javascript_function(
        w->view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
          if (!value) {
            pending->sender->send(Err{ShellError{error ? error->message : "the script failed"}});
            g_clear_error(&error);
            return;
          }
          char* json = jsc_value_to_json(value, 0);
          g_object_unref(value);
          // An undefined result has no JSON and reads as null.
          if (!json) return void(pending->sender->send(Value()));  // undefined
          auto parsed = util::json::parse(json);
          g_free(json);
          // Text that does not parse becomes a ShellError with the parser's message.
          if (!parsed) return void(pending->sender->send(Err{ShellError{parsed.error().to_string()}}));
          pending->sender->send(std::move(*parsed));
        },
        new Pending{shared});
  });
  auto outcome = receiver.recv();
  // No outcome means the queued work was dropped without an answer.
  if (!outcome) return Err{stopped()};
  return std::move(*outcome);
}

util::Result<void, ShellError> GtkShell::screenshot(std::string window, std::string png_path,
                                                    std::optional<std::array<int, 4>> page_area) {
  auto done = impl_->main.call([&]() -> util::Result<void, ShellError> {
    Window* w = impl_->find(window);
    if (!w) return Err{not_open(window)};
    GdkWindow* gdk = gtk_widget_get_window(w->window);
    if (!gdk) return Err{ShellError{"The window is not on screen"}};
    // Without an area the whole window is taken, menu bar included.
    int x = 0, y = 0, width = gdk_window_get_width(gdk), height = gdk_window_get_height(gdk);
    if (page_area) {
      gint page_x = 0, page_y = 0;  // the page's corner in the window
      gtk_widget_translate_coordinates(GTK_WIDGET(w->view), w->window, 0, 0, &page_x, &page_y);
      const auto [ax, ay, aw, ah] = *page_area;
      // The area is clipped to the window; for a window 800 by 600 with the page at (0, 30), the
      // area (10, 20, 1000, 100) gives x 10, y 50, width 790, height 100.
      x = std::clamp(page_x + ax, 0, width);
      y = std::clamp(page_y + ay, 0, height);
      width = std::clamp(aw, 0, width - x);
      height = std::clamp(ah, 0, height - y);
      // Clipping can leave nothing, which is refused rather than saved empty.
      if (width == 0 || height == 0) return Err{ShellError{"The area lies outside the window"}};
    }
    GdkPixbuf* pixels = gdk_pixbuf_get_from_window(gdk, x, y, width, height);
    if (!pixels) return Err{ShellError{"The window's pixels cannot be read"}};
    GError* error = nullptr;
    const gboolean saved = gdk_pixbuf_save(pixels, png_path.c_str(), "png", &error, nullptr);
    g_object_unref(pixels);
    if (!saved) {
      ShellError e{error ? error->message : "the screenshot cannot be written"};
      g_clear_error(&error);
      return Err{std::move(e)};
    }
    return {};
  });
  if (!done) return Err{stopped()};
  return std::move(*done);
}

Value GtkShell::describe_windows() {
  auto described = impl_->main.call([&] {
    Value out = Value::array();
    for (auto& [label, w] : impl_->windows) {
      Value entry = Value::object();
      entry.add("label", label);
      const char* title = gtk_window_get_title(GTK_WINDOW(w->window));
      entry.add("title", title ? title : "");
      GtkAllocation alloc;
      gtk_widget_get_allocation(GTK_WIDGET(w->view), &alloc);
      gint page_x = 0, page_y = 0;  // the page's top left corner on the screen
      // The origin is that of the GdkWindow; a view without its own is drawn in its parent's, so
      // its allocation offset is added.
      if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w->view))) {
        gdk_window_get_origin(gdk, &page_x, &page_y);
        if (!gtk_widget_get_has_window(GTK_WIDGET(w->view))) {
          page_x += alloc.x;
          page_y += alloc.y;
        }
      }
      entry.add("pageX", static_cast<std::int64_t>(page_x));
      entry.add("pageY", static_cast<std::int64_t>(page_y));
      entry.add("pageWidth", alloc.width);
      entry.add("pageHeight", alloc.height);
      entry.add("resizable", static_cast<bool>(gtk_window_get_resizable(GTK_WINDOW(w->window))));
      entry.add("urgent", static_cast<bool>(gtk_window_get_urgency_hint(GTK_WINDOW(w->window))));
      if (GdkPixbuf* icon = gtk_window_get_icon(GTK_WINDOW(w->window))) {
        Value size = Value::array();
        size.push_back(Value(gdk_pixbuf_get_width(icon)));
        size.push_back(Value(gdk_pixbuf_get_height(icon)));
        entry.add("icon", std::move(size));
      } else {
        entry.add("icon", Value());
      }
      GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(w->window));
      std::string parent_label;
      // The parent is found by matching the transient window among the open ones; it reads null
      // when none matches.
      for (auto& [other_label, other] : impl_->windows) {
        if (parent && GTK_WINDOW(other->window) == parent) parent_label = other_label;
      }
      entry.add("parent", parent_label.empty() ? Value() : Value(parent_label));
      const char* uri = webkit_web_view_get_uri(w->view);
      entry.add("uri", uri ? uri : "");
      Value menu = Value::array();
      if (w->menubar) {
        GList* tops = gtk_container_get_children(GTK_CONTAINER(w->menubar));
        for (GList* t = tops; t; t = t->next) {
          Value sub = Value::object();
          sub.add("text", label_of(GTK_WIDGET(t->data)));
          Value items = Value::array();
          GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(t->data));
          GList* children = submenu ? gtk_container_get_children(GTK_CONTAINER(submenu)) : nullptr;
          for (GList* c = children; c; c = c->next) {
            // Separators are listed as null, keeping the items' positions.
            items.push_back(GTK_IS_SEPARATOR_MENU_ITEM(c->data) ? Value() : Value(label_of(GTK_WIDGET(c->data))));
          }
          g_list_free(children);
          sub.add("items", std::move(items));
          menu.push_back(std::move(sub));
        }
        g_list_free(tops);
      }
      entry.add("menu", std::move(menu));
      out.push_back(std::move(entry));
    }
    return out;
  });
  // A stopped main thread gives an empty list.
  return described ? std::move(*described) : Value::array();
}

util::Result<void, ShellError> GtkShell::activate_menu_item(std::string window, std::vector<std::string> path) {
  auto done = impl_->main.call([&]() -> util::Result<void, ShellError> {
    Window* w = impl_->find(window);
    if (!w) return Err{not_open(window)};
    GtkWidget* shell = w->menubar;
    GtkWidget* found = nullptr;
    // Each text is looked for among the current shell's children, then its submenu is searched for
    // the next; "Edit", "Copy" finds Edit on the bar and Copy below it.
    for (const auto& text : path) {
      // A path that goes on past an item without a submenu fails here.
      if (!shell) return Err{ShellError{"No menu item \"" + text + "\""}};
      found = nullptr;
      GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
      for (GList* c = children; c && !found; c = c->next) {
        if (!GTK_IS_SEPARATOR_MENU_ITEM(c->data) && label_of(GTK_WIDGET(c->data)) == text) found = GTK_WIDGET(c->data);
      }
      g_list_free(children);
      if (!found) return Err{ShellError{"No menu item \"" + text + "\""}};
      shell = gtk_menu_item_get_submenu(GTK_MENU_ITEM(found));
    }
    // An empty path never enters the loop.
    if (!found) return Err{ShellError{"No menu item given"}};
    gtk_menu_item_activate(GTK_MENU_ITEM(found));
    return {};
  });
  if (!done) return Err{stopped()};
  return std::move(*done);
}

util::Result<void, ShellError> GtkShell::request_resize(std::string window, Size size) {
  auto done = impl_->main.call([&]() -> util::Result<void, ShellError> {
    Window* w = impl_->find(window);
    if (!w) return Err{not_open(window)};
    // Only a request; the window manager and the size requests may give another size.
    gtk_window_resize(GTK_WINDOW(w->window), static_cast<gint>(size.width), static_cast<gint>(size.height));
    return {};
  });
  if (!done) return Err{stopped()};
  return std::move(*done);
}

util::Result<void, ShellError> GtkShell::request_close(std::string window) {
  auto done = impl_->main.call([&]() -> util::Result<void, ShellError> {
    Window* w = impl_->find(window);
    if (!w) return Err{not_open(window)};
    // Takes the close button's way through delete-event, so children and the page still decide.
    gtk_window_close(GTK_WINDOW(w->window));
    return {};
  });
  if (!done) return Err{stopped()};
  return std::move(*done);
}

}  // namespace vantory::shell
