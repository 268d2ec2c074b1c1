// The page side of the bridge and the texts that cross it.
//
// Two scripts are injected at document start into the top frame of app
// pages only. The page script defines `window.vantoryShell` in the page's
// own script world. The relay runs in a script world of its own, the only
// world in which the shell's message handler exists: page code, and above
// all code of frames from another origin, can never post to the shell
// directly. The two meet through DOM events on the document, which only the
// page's own document can dispatch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vantory/shell/call.h"
#include "vantory/util/json/value.h"
#include "vantory/util/result.h"

namespace vantory::shell::gtk {

inline constexpr const char* bridge_world = "vantory";
inline constexpr const char* bridge_handler = "vantory";

std::string_view page_bridge_script();
std::string_view relay_script();

// A call as the page sent it: {"command": name, "args": object}.
struct PageMessage {
  std::string command;
  util::json::Value args;  // an object; an empty one when the page gave none
};

// Reads a page's message; the error is the refusal text for the page.
util::Result<PageMessage, std::string> decode_page_message(std::string_view text);

// The reply text for the page: {"ok": true|false, "value": …}. An answer
// of written text is moved into the reply, not copied beside it.
std::string encode_answer(Answer answer);

// From this size on a reply crosses compressed. Every byte that crosses as
// a script string costs far more than compressing it: the engine converts
// it from UTF-8 in the shell, copies it into the page's process and makes a
// string of it there again. Large replies (accounts and their sources) are
// repetitive JSON that gzip shrinks ten to twenty times; the relay inflates
// them with the engine's own decompression stream.
inline constexpr std::size_t compressed_reply_size = 256 * 1024;

// The reply text as gzip, written as Base64; nullopt when it cannot be compressed.
std::optional<std::string> compress_reply(std::string_view text);

// The script that hands an event or a channel message to the page.
std::string event_delivery_script(std::string_view event, const util::json::Value& payload);
std::string channel_delivery_script(std::uint64_t channel, const util::json::Value& message);

}  // namespace vantory::shell::gtk
