/*
 * Receives script messages from a window's page and answers each through WebKit's reply object.
 * on_message wraps the reply in a shared PendingReply. It refuses messages from pages that are not
 * the app's, or that are not text or cannot be decoded. Otherwise it routes the decoded call to
 * the shell's own commands or the program's handler. The call's responder holds the PendingReply,
 * keeping the reply alive until the last copy of the responder is dropped, and every use of the
 * reply object is posted to the main thread.
 */
#include "page_calls.h"

#include <memory>

#include "app_scheme.h"
#include "bridge.h"
#include "gobject_ref.h"
#include "gtk_shell_impl.h"
#include "vantory/shell/route.h"

namespace vantory::shell::gtk {

namespace {

using util::json::Value;

// A pending answer to one page message. The reply object belongs to the
// main thread: it is answered and released there, whichever thread drops
// the last copy of the responder.
struct PendingReply {
  // The main thread's queue: every touch of reply and context is posted through it.
  MainThread* main;
  WebKitScriptMessageReply* reply;
  JSCContext* context;

  PendingReply(MainThread* m, WebKitScriptMessageReply* r, JSCContext* c)
      : main(m), reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    // Plain pointer copies are posted, since this object is gone by the time the task runs.
    main->post([reply = reply, context = context] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }
  // Compressing a large reply happens here, on the answering thread.
  void answer(Answer a) {
    std::string text = encode_answer(std::move(a));
    bool compressed = false;
    // Texts shorter than compressed_reply_size go out as they are, and so does the plain text when
    // compression fails.
    if (text.size() >= compressed_reply_size) {
      if (auto packed = compress_reply(text)) {
        text = std::move(*packed);
        compressed = true;
      }
    }
    // The task takes references of its own, so the answer reaches the page even if the
    // PendingReply is destroyed before the task runs; the destructor's task then drops only the
    // PendingReply's references.
    main->post([reply = webkit_script_message_reply_ref(reply), context = JSC_CONTEXT(g_object_ref(context)),
                text = std::move(text), compressed] {
      // A compressed reply is a list of one text, which the relay tells from a reply text.
      Ref<JSCValue> value(compressed ? jsc_value_new_array(context, G_TYPE_STRING, text.c_str(), G_TYPE_NONE)
                                     : jsc_value_new_string(context, text.c_str()));
      webkit_script_message_reply_return_value(reply, value.get());
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }
};

}  // namespace

gboolean PageCalls::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer data) {
  auto* w = static_cast<Window*>(data);
  GtkShell::Impl* shell = w->shell;
  // Created before any check so that every path, refusals included, answers through the same
  // object.
  auto pending = std::make_shared<PendingReply>(&shell->main, reply, jsc_value_get_context(value));
  const char* uri = webkit_web_view_get_uri(w->view);
  // The view's current address, not anything in the message, decides whether the sender is an app
  // page.
  if (!is_app_page(uri ? uri : "")) {
    pending->answer(Answer::reject(Value("Calls are accepted only from the application's own pages")));
    return TRUE;
  }
  if (!jsc_value_is_string(value)) {
    pending->answer(Answer::reject(Value("Unreadable message: not a text")));
    return TRUE;
  }
  char* text = jsc_value_to_string(value);
  auto message = decode_page_message(text);
  g_free(text);
  if (!message) {
    pending->answer(Answer::reject(Value(message.error())));
    return TRUE;
  }
  Call call{w->config.label, std::move(message->command), std::move(message->args),
            Responder([pending](Answer a) { pending->answer(std::move(a)); })};
  PageCalls& self = shell->calls;
  // ShellCommands::handle answers the names it knows and returns false for any other command.
  const CommandHandler own = [&self](Call c) { return self.own_.handle(std::move(c)); };
  route_call(shell->config, std::move(call), own, self.program_);
  // TRUE in every case: the message is taken, and its reply is answered now or later through the
  // responder.
  return TRUE;
}

void receive_page_calls(Window& w) {
  webkit_user_content_manager_register_script_message_handler_with_reply(w.content, bridge_handler, bridge_world);
  g_signal_connect(w.content, "script-message-with-reply-received::vantory", G_CALLBACK(PageCalls::on_message), &w);
}

}  // namespace vantory::shell::gtk
