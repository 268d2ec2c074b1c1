// One call of a command as its body sees it: the application, the calling
// window, and its arguments read in the order of the body's parameters.
// An argument that cannot be read refuses the call before the body runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "vantory/app/app.h"
#include "vantory/app/error.h"
#include "vantory/shell/call.h"
#include "vantory/util/json/mapping.h"
#include "vantory/util/result.h"

namespace vantory::app::commands {

// What rejects the page's promise: a JSON string for most commands, a
// tagged error object for a few.
using Rejection = util::json::Value;
// What fulfils it: a Value, or the text of a large answer that its command
// wrote itself (shell::AnswerValue).
using CommandResult = Result<shell::AnswerValue, Rejection>;

// "invalid args `key` for command `name`: reason"
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason);
// "command name missing required key key"
std::string missing_key_reason(std::string_view command, std::string_view key);
std::string state_not_managed_text(std::string_view command, std::string_view field);

class Invocation {
 public:
  Invocation(App& app, const shell::Call& call) : app_(app), call_(call) {}

  App& app() const noexcept { return app_; }
  const std::string& window() const noexcept { return call_.window; }
  const std::string& command() const noexcept { return call_.command; }

  // Shared state by type; `field` names the parameter in the refusal.
  template <class T>
  Result<std::shared_ptr<T>, Rejection> state(std::string_view field) const {
    auto state = app_.state<T>();
    if (!state) return Err{Rejection(state_not_managed_text(command(), field))};
    return state;
  }

  // A page argument by its key, read as T.
  template <class T>
  Result<T, Rejection> arg(std::string_view key) const {
    return arg<T>(key, [](const util::json::Value& v) { return util::json::read<T>(v); });
  }

  // A page argument whose form is not T's own JSON form: `read` takes the
  // value and gives a Result<T, json::Error>.
  template <class T, class Read>
  Result<T, Rejection> arg(std::string_view key, Read&& read) const {
    const util::json::Value* value = call_.args.is_object() ? call_.args.find(key) : nullptr;
    if (value == nullptr) {
      return Err{Rejection(invalid_args_text(command(), key, missing_key_reason(command(), key)))};
    }
    Result<T, util::json::Error> got = std::forward<Read>(read)(*value);
    if (!got) return Err{Rejection(invalid_args_text(command(), key, got.error().message()))};
    return std::move(got).value();
  }

 private:
  App& app_;
  const shell::Call& call_;
};

// A channel the page opened and passed as an argument ({"__channel": id});
// messages for it go through the shell's send_channel.
struct PageChannel {
  std::uint64_t id = 0;

  static constexpr std::string_view json_name = "PageChannel";
  static constexpr auto json_fields() { return std::tuple{util::json::field("__channel", &PageChannel::id)}; }
};

// A failure's display text as the rejection.
inline Rejection reject_text(const Error& e) { return Rejection(e.to_string()); }
inline Rejection reject_text(std::string_view text) { return Rejection(text); }

}  // namespace vantory::app::commands
