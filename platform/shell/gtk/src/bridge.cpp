/*
 * Holds the two injected scripts and the shell side of the texts they exchange. A page call goes
 * out as a 'vantory-shell-call' DOM event carrying [id, text], and the relay posts the text to the
 * shell's handler. The reply is either JSON text or an array whose first item is gzip as Base64.
 * It comes back as a 'vantory-shell-reply' event whose detail is [id, reply], in the order the
 * replies arrived. A reply that cannot be inflated or joined arrives as null, and the page rejects
 * that call alone. `decode_page_message` reads the call text, `encode_answer` builds the reply,
 * `compress_reply` shrinks a large one, and the delivery scripts push events and channel messages
 * into the page through `__receive`.
 */
#include "bridge.h"

#include <glib.h>
#include <libdeflate.h>

#include <memory>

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

  // The detail is the JSON text [id, reply]: one parse reads both.
  document.addEventListener('vantory-shell-reply', (e) => {
    let id, reply;
    try {
      [id, reply] = JSON.parse(e.detail);
    } catch {
      id = Number(/^\[(\d+),/.exec(String(e.detail))?.[1]);  // a reply that does not read still settles its call
    }
    const call = calls.get(id);
    if (!call) return;
    calls.delete(id);
    if (reply === null || typeof reply !== 'object') call.reject('Unreadable reply from the shell');
    else if (reply.ok) call.resolve(reply.value);
    else call.reject(reply.value);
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
  let delivered = Promise.resolve();

  // The text of a compressed reply (gzip, as Base64), in parts.
  async function inflate(base64) {
    const bytes = Uint8Array.fromBase64(base64);
    const stream = new DecompressionStream('gzip');
    const writer = stream.writable.getWriter();
    // In pieces: the engine inflates each piece into a part of its own, far
    // faster than all of it at once.
    for (let at = 0; at < bytes.length; at += 65536) writer.write(bytes.subarray(at, at + 65536)).catch(() => {});
    writer.close().catch(() => {});
    const reader = stream.readable.getReader();
    const decoder = new TextDecoder('utf-8', { fatal: true });
    const parts = [];
    for (;;) {
      const { done, value } = await reader.read();
      if (done) {
        parts.push(decoder.decode());
        return parts;
      }
      parts.push(decoder.decode(value, { stream: true }));
    }
  }

  document.addEventListener('vantory-shell-call', (e) => {
    let id, text;
    try { [id, text] = JSON.parse(e.detail); } catch { return; }
    if (!Number.isSafeInteger(id) || typeof text !== 'string') return;
    // A call the shell never answers stays pending, as the command decided.
    handler.postMessage(text).then((reply) => {
      // The reply is JSON text, a large one compressed: it goes into the
      // detail as it is, neither escaped nor parsed here. Replies reach the
      // page in the order they came.
      const parts = typeof reply === 'string' ? [reply] : inflate(reply[0]).catch(() => ['null']);
      delivered = delivered.then(async () => {
        try {
          const detail = ['[' + id + ',', ...(await parts), ']'].join('');
          document.dispatchEvent(new CustomEvent('vantory-shell-reply', { detail }));
        } catch {
          // A text longer than the engine's longest string, or anything else
          // that throws: this call alone is rejected, as unreadable, and the
          // replies behind it still arrive.
          try {
            document.dispatchEvent(new CustomEvent('vantory-shell-reply', { detail: '[' + id + ',null]' }));
          } catch {}  // nothing more can reach the page for this call
        }
      });
    }, () => {});
  });
})();
)JS";

// The message is dumped to JSON and then written as a script string literal, so `__receive` gets
// text and parses it itself. The && guard makes the script do nothing on a page without the
// bridge.
std::string delivery_script(const util::json::Value& message) {
  std::string script = "window.vantoryShell&&window.vantoryShell.__receive(";
  util::json::write_string_literal(script, message.dump());
  script += ");";
  return script;
}

}  // namespace

// Both return views of string literals with static storage, valid for the whole program.
std::string_view page_bridge_script() { return page_script; }
std::string_view relay_script() { return relay; }

util::Result<PageMessage, std::string> decode_page_message(std::string_view text) {
  // With last_wins, a repeated key such as {"command":"a","command":"b"} reads as command "b".
  auto parsed = util::json::parse(text, {.duplicate_keys = util::json::DuplicateKeys::last_wins});
  if (!parsed) return util::Err{std::string("Unreadable message: ") + parsed.error().to_string()};
  const util::json::Value& message = *parsed;
  if (!message.is_object()) return util::Err{std::string("Unreadable message: not an object")};
  const auto* command = message.find("command");
  if (!command || !command->is_string()) return util::Err{std::string("Unreadable message: no command name")};
  PageMessage out{command->as_string(), util::json::Value::object()};
  // A missing or null args becomes an empty object. Any other non-object is refused with the
  // command's name, so the caller only ever gets an object in args.
  if (const auto* args = message.find("args"); args && !args->is_null()) {
    if (!args->is_object()) {
      return util::Err{"invalid args for command `" + command->as_string() + "`: expected an object"};
    }
    out.args = *args;
  }
  return out;
}

std::string encode_answer(Answer answer) {
  // The reply is the prefix, the written value and a closing brace: an ok answer whose value
  // writes as 5 gives {"ok":true,"value":5}.
  constexpr std::string_view resolved = R"({"ok":true,"value":)";
  constexpr std::string_view rejected = R"({"ok":false,"value":)";
  std::string reply(answer.ok ? resolved : rejected);
  // For an answer that is already written text, room for it and the brace is reserved first, so
  // appending it does not grow the string again.
  if (const auto* text = std::get_if<util::json::TextBuffer>(&answer.value)) {
    reply.reserve(reply.size() + text->size() + 1);
  }
  write_answer_value(reply, std::move(answer.value));
  reply += '}';
  return reply;
}

std::optional<std::string> compress_reply(std::string_view text) {
  const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
      libdeflate_alloc_compressor(1), &libdeflate_free_compressor);
  if (!compressor) return std::nullopt;
  // Written only as far as the compressed text goes: the bound is never touched whole.
  const std::size_t bound = libdeflate_gzip_compress_bound(compressor.get(), text.size());
  const std::unique_ptr<char[]> packed(new char[bound]);
  const std::size_t size = libdeflate_gzip_compress(compressor.get(), text.data(), text.size(), packed.get(), bound);
  // libdeflate returns 0 when the output does not fit in the space given, and that is reported as
  // nullopt.
  if (size == 0) return std::nullopt;
  const std::unique_ptr<gchar, decltype(&g_free)> base64(
      g_base64_encode(reinterpret_cast<const guchar*>(packed.get()), size), &g_free);
  return std::string(base64.get());
}

// Builds {"kind":"event","event":…,"payload":…}. The page script passes the payload to every
// handler listening for that event name. It loops over a copy of the set, and calls each handler
// inside a try, so one throwing handler does not stop the rest.
std::string event_delivery_script(std::string_view event, const util::json::Value& payload) {
  util::json::Value message = util::json::Value::object();
  message.add("kind", "event");
  message.add("event", event);
  message.add("payload", payload);
  return delivery_script(message);
}

// Builds {"kind":"channel","channel":id,"message":…}. The page hands the message to the callback
// registered under that id with channel(), and drops it when no such channel exists. A channel
// object serialises as {"__channel": id}, which is how the id reaches the shell in a call's args.
std::string channel_delivery_script(std::uint64_t channel, const util::json::Value& message) {
  util::json::Value out = util::json::Value::object();
  out.add("kind", "channel");
  out.add("channel", channel);
  out.add("message", message);
  return delivery_script(out);
}

}  // namespace vantory::shell::gtk
