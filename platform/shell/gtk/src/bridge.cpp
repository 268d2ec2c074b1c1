#include "bridge.h"

#include "vantory/util/json/parse.h"

namespace vantory::shell::gtk {

namespace {

// Page world. Handlers are stored before the listen call goes out, so an
// event sent as soon as the shell knows of the listener is not missed.
constexpr std::string_view page_script = R"JS((() => {
  if (window.vantoryShell) return;
  const calls = new Map();
  let nextCall = 1;
  const channels = new Map();
  let nextChannel = 1;
  const listeners = new Map();  // event name -> Set of handlers

  document.addEventListener('vantory-shell-reply', (e) => {
    let id, text;
    try { [id, text] = JSON.parse(e.detail); } catch { return; }
    const call = calls.get(id);
    if (!call) return;
    calls.delete(id);
    let reply;
    try { reply = JSON.parse(text); } catch { call.reject('Unreadable reply from the shell'); return; }
    if (reply.ok) call.resolve(reply.value); else call.reject(reply.value);
  });

  function invoke(command, args) {
    return new Promise((resolve, reject) => {
      let text;
      try {
        text = JSON.stringify({ command: String(command), args: args === undefined ? {} : args });
      } catch (error) {
        reject(String(error));
        return;
      }
      const id = nextCall++;
      calls.set(id, { resolve, reject });
      document.dispatchEvent(new CustomEvent('vantory-shell-call', { detail: JSON.stringify([id, text]) }));
    });
  }

  function channel(onmessage) {
    const id = nextChannel++;
    channels.set(id, onmessage);
    return { id, toJSON() { return { __channel: id }; } };
  }

  async function listen(event, handler) {
    let handlers = listeners.get(event);
    if (!handlers) listeners.set(event, handlers = new Set());
    const entry = (payload) => handler(payload);
    handlers.add(entry);
    let id;
    try {
      id = await invoke('plugin:event|listen', { event });
    } catch (error) {
      handlers.delete(entry);
      throw error;
    }
    let listening = true;
    return async () => {
      if (!listening) return;
      listening = false;
      handlers.delete(entry);
      await invoke('plugin:event|unlisten', { event, id });
    };
  }

  function call(handler, value) {
    try { handler(value); } catch (error) { console.error(error); }
  }

  function receive(text) {
    const message = JSON.parse(text);
    if (message.kind === 'event') {
      for (const handler of [...(listeners.get(message.event) || [])]) call(handler, message.payload);
    } else if (message.kind === 'channel') {
      const handler = channels.get(message.channel);
      if (handler) call(handler, message.message);
    }
  }

  Object.defineProperty(window, 'vantoryShell', {
    value: Object.freeze({ invoke, channel, listen, __receive: receive }),
    writable: false,
    configurable: false,
  });
})();
)JS";

// Relay world: the only place where the shell's message handler exists.
constexpr std::string_view relay = R"JS((() => {
  const handler = window.webkit.messageHandlers.vantory;
  document.addEventListener('vantory-shell-call', (e) => {
    let id, text;
    try { [id, text] = JSON.parse(e.detail); } catch { return; }
    if (typeof text !== 'string') return;
    // A call the shell never answers stays pending, as the command decided.
    handler.postMessage(text).then((reply) => {
      document.dispatchEvent(new CustomEvent('vantory-shell-reply', { detail: JSON.stringify([id, reply]) }));
    }, () => {});
  });
})();
)JS";

std::string delivery_script(const util::json::Value& message) {
  std::string script = "window.vantoryShell&&window.vantoryShell.__receive(";
  util::json::write_string_literal(script, message.dump());
  script += ");";
  return script;
}

}  // namespace

std::string_view page_bridge_script() { return page_script; }
std::string_view relay_script() { return relay; }

util::Result<PageMessage, std::string> decode_page_message(std::string_view text) {
  auto parsed = util::json::parse(text, {.duplicate_keys = util::json::DuplicateKeys::last_wins});
  if (!parsed) return util::Err{std::string("Unreadable message: ") + parsed.error().to_string()};
  const util::json::Value& message = *parsed;
  if (!message.is_object()) return util::Err{std::string("Unreadable message: not an object")};
  const auto* command = message.find("command");
  if (!command || !command->is_string()) return util::Err{std::string("Unreadable message: no command name")};
  PageMessage out{command->as_string(), util::json::Value::object()};
  if (const auto* args = message.find("args"); args && !args->is_null()) {
    if (!args->is_object()) {
      return util::Err{"invalid args for command `" + command->as_string() + "`: expected an object"};
    }
    out.args = *args;
  }
  return out;
}

std::string encode_answer(Answer answer) {
  constexpr std::string_view resolved = R"({"ok":true,"value":)";
  constexpr std::string_view rejected = R"({"ok":false,"value":)";
  std::string reply(answer.ok ? resolved : rejected);
  if (const auto* text = std::get_if<util::json::TextBuffer>(&answer.value)) {
    reply.reserve(reply.size() + text->size() + 1);
  }
  write_answer_value(reply, std::move(answer.value));
  reply += '}';
  return reply;
}

std::string event_delivery_script(std::string_view event, const util::json::Value& payload) {
  util::json::Value message = util::json::Value::object();
  message.add("kind", "event");
  message.add("event", event);
  message.add("payload", payload);
  return delivery_script(message);
}

std::string channel_delivery_script(std::uint64_t channel, const util::json::Value& message) {
  util::json::Value out = util::json::Value::object();
  out.add("kind", "channel");
  out.add("channel", channel);
  out.add("message", message);
  return delivery_script(out);
}

}  // namespace vantory::shell::gtk
