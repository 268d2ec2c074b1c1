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
// program's commands do, and its answer.
struct Reaction {
  std::optional<std::string> channel_arg;  // the argument holding the page's channel
  std::vector<util::json::Value> channel_messages;
  std::vector<Emit> emits;
  bool attention = false;
  std::optional<std::string> open_window;       // a label of the configuration
  std::optional<util::json::Value> ask;         // {"title","message","ok","cancel"}: answers "ok", "cancel" or null
  std::optional<util::json::Value> choose_files;  // {"title","multiple"}: answers the paths or null
  std::optional<util::json::Value> background;  // [r, g, b]
  bool pending = false;                         // never answers
  std::optional<shell::Answer> answer;          // none: null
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

}  // namespace vantory::page_host
