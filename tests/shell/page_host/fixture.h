// The page test host's fixture: the windows and grants it runs with, the
// answer of every command the pages may call, scripted dialog answers and the
// menu. Read from one JSON file.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vantory/shell/app_config.h"
#include "vantory/shell/call.h"
#include "vantory/shell/menu.h"
#include "vantory/util/json/value.h"
#include "vantory/util/result.h"

namespace vantory::page_host {

struct Emit {
  std::string event;
  util::json::Value payload;
};

// What a command does before it answers, on a thread of its own as the
// program's commands do, and its answer. JSON: {"when", "delayMs", "channel":
// {"arg", "messages"}, "emit": [{"event", "payload"}], "attention",
// "openWindow", "ask", "chooseFiles", "backgroundColor", "pending",
// "resolve" | "reject" | "resolveArgs"}.
struct Reaction {
  // Chosen for a call whose arguments hold these members (recursively);
  // a command with such reactions takes the first that matches, in no turn,
  // and refuses a call that none matches as an unknown command.
  std::optional<util::json::Value> when;
  std::optional<std::string> channel_arg;  // the argument holding the page's channel
  std::vector<util::json::Value> channel_messages;
  std::vector<Emit> emits;
  bool attention = false;
  std::optional<std::string> open_window;         // a label of the configuration
  std::optional<util::json::Value> ask;           // {"title","message","ok","cancel"}: answers "ok", "cancel" or null
  std::optional<util::json::Value> choose_files;  // {"title","multiple"}: answers the paths or null
  std::optional<util::json::Value> background;    // [r, g, b]
  bool pending = false;                           // never answers
  unsigned delay_ms = 0;                          // waits this long before anything else
  std::optional<shell::Answer> answer;            // none: null
  // Resolves with an object of the call's arguments: answer key -> argument
  // name ({"source_id": "sourceId"}), as a command that hands back what it was given.
  std::optional<util::json::Value> resolve_args;
};

struct Fixture {
  shell::AppConfig config;
  std::map<std::string, std::vector<Reaction>> commands;  // a list is used in turn; the last one repeats
  std::deque<util::json::Value> dialogs;  // "ok", "cancel", "close", or a list of paths / null for file choosers
  std::optional<shell::Menu> menu;
  std::optional<std::string> fail_setup;
};

util::Result<Fixture, std::string> read_fixture(const util::json::Value& document);
// One answer of a command, in the fixture's form.
util::Result<Reaction, std::string> read_reaction(const util::json::Value& reaction);

// One command's answers: a reaction, or a list of them used in turn.
util::Result<std::vector<Reaction>, std::string> read_reactions(const util::json::Value& answers);

// The reaction to a call: the first whose "when" matches its arguments, or
// the one of this turn; none when no "when" matches.
const Reaction* choose_reaction(const std::vector<Reaction>& reactions, std::size_t turn,
                                const util::json::Value& args);

// The answer of a reaction that resolves with the call's arguments.
util::json::Value arguments_answer(const util::json::Value& mapping, const util::json::Value& args);

}  // namespace vantory::page_host
