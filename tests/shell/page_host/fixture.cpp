/*
 * Turns a parsed JSON fixture document into a Fixture: the shell configuration with its windows
 * and grants, each command's reactions, scripted dialog answers, an optional menu and an optional
 * setup failure. read_fixture hands each command's value to read_reactions, which reads one
 * reaction or an array of them through read_reaction; the first malformed reaction or menu fails
 * the whole fixture with its message. When a command is called, choose_reaction picks the reaction
 * for the call's arguments and turn, and arguments_answer builds the answer of a reaction that
 * hands back its arguments.
 */
#include "fixture.h"

#include "control.h"

namespace vantory::page_host {

namespace {

using util::Err;
using util::json::Value;

// A missing key and a value of the wrong JSON kind both give the fallback, so a fixture can leave
// any member out.
std::string text(const Value& object, std::string_view key, std::string fallback = {}) {
  const Value* v = object.find(key);
  return v && v->is_string() ? v->as_string() : fallback;
}
// Only an unsigned integer counts; a negative or fractional number gives the fallback, just as a
// missing key does.
std::uint32_t number(const Value& object, std::string_view key, std::uint32_t fallback) {
  const Value* v = object.find(key);
  return v && v->kind() == util::json::Kind::unsigned_integer ? static_cast<std::uint32_t>(v->as_unsigned()) : fallback;
}
bool flag(const Value& object, std::string_view key, bool fallback) {
  const Value* v = object.find(key);
  return v && v->is_bool() ? v->as_bool() : fallback;
}

}  // namespace

util::Result<Reaction, std::string> read_reaction(const Value& r) {
  if (!r.is_object()) return Err{std::string("a command's answer must be an object")};
  Reaction out;
  if (const Value* channel = r.find("channel")) {
    out.channel_arg = text(*channel, "arg");
    if (const Value* m = channel->find("messages"); m && m->is_array()) out.channel_messages = m->as_array();
  }
  if (const Value* emits = r.find("emit"); emits && emits->is_array()) {
    for (const Value& e : emits->as_array()) {
      const Value* payload = e.find("payload");
      out.emits.push_back({text(e, "event"), payload ? *payload : Value()});
    }
  }
  out.attention = flag(r, "attention", false);
  if (const Value* v = r.find("openWindow"); v && v->is_string()) out.open_window = v->as_string();
  if (const Value* v = r.find("ask")) out.ask = *v;
  if (const Value* v = r.find("chooseFiles")) out.choose_files = *v;
  if (const Value* v = r.find("backgroundColor")) out.background = *v;
  out.pending = flag(r, "pending", false);
  out.delay_ms = number(r, "delayMs", 0);
  // Written as text before it is answered, as the program answers its large
  // results: the pages read replies made that way.
  if (const Value* v = r.find("resolve")) out.answer = shell::Answer::resolve(util::json::TextBuffer(v->dump()));
  // When both "resolve" and "reject" are given, the reject wins, because it is read second and
  // overwrites the answer.
  if (const Value* v = r.find("reject")) out.answer = shell::Answer::reject(util::json::TextBuffer(v->dump()));
  if (const Value* v = r.find("when")) {
    if (!v->is_object()) return Err{std::string("\"when\" must be an object of arguments")};
    out.when = *v;
  }
  if (const Value* v = r.find("resolveArgs")) {
    if (!v->is_object()) return Err{std::string("\"resolveArgs\" must map answer keys to argument names")};
    out.resolve_args = *v;
  }
  return out;
}

namespace {

// Whether `value` holds every member of `pattern`, recursively; anything
// but an object must be equal.
bool matches(const Value& pattern, const Value& value) {
  // A scalar or array in the pattern must equal the value whole. Only objects are matched member
  // by member, so extra members in the value are ignored: {"a":{"b":1}} matches
  // {"a":{"b":1,"c":2},"d":3}.
  if (!pattern.is_object()) return pattern == value;
  if (!value.is_object()) return false;
  for (const auto& member : pattern.as_object()) {
    const Value* found = value.find(member.key);
    if (!found || !matches(member.value, *found)) return false;
  }
  return true;
}

}  // namespace

util::Result<std::vector<Reaction>, std::string> read_reactions(const Value& answers) {
  std::vector<Reaction> reactions;
  if (answers.is_array()) {
    for (const Value& r : answers.as_array()) reactions.push_back(TRY(read_reaction(r)));
  } else {
    reactions.push_back(TRY(read_reaction(answers)));
  }
  // Reached only with an empty array, since a single non-array value always gives either one
  // reaction or an error.
  if (reactions.empty()) return Err{std::string("a command needs at least one answer")};
  return reactions;
}

const Reaction* choose_reaction(const std::vector<Reaction>& reactions, std::size_t turn, const Value& args) {
  // Once any reaction has a "when", the turn is ignored, and a call that matches none of them gets
  // no reaction rather than falling back to its turn.
  bool chosen_by_args = false;
  for (const Reaction& r : reactions) {
    if (!r.when) continue;
    chosen_by_args = true;
    if (matches(*r.when, args)) return &r;
  }
  if (chosen_by_args || reactions.empty()) return nullptr;
  // The turn is clamped to the last reaction, so that one repeats: with three reactions, turn 5
  // picks index 2.
  return &reactions[std::min(turn, reactions.size() - 1)];
}

Value arguments_answer(const Value& mapping, const Value& args) {
  Value out = Value::object();
  // mapping must be an object, which read_reaction checks for "resolveArgs". With mapping
  // {"source_id":"sourceId"} and args {"sourceId":7}, the result is {"source_id":7}; a missing
  // argument or a non-string name gives null.
  for (const auto& member : mapping.as_object()) {
    const Value* arg = member.value.is_string() ? args.find(member.value.as_string()) : nullptr;
    out.add(member.key, arg ? *arg : Value());
  }
  return out;
}

util::Result<Fixture, std::string> read_fixture(const Value& document) {
  if (!document.is_object()) return Err{std::string("the fixture must be an object")};
  Fixture f;
  shell::AppConfig& c = f.config;
  c.product_name = text(document, "productName", "Vantory Page Host");
  c.version = "0.0.0";
  c.identifier = "app.vantory.page-host";
  c.content_security_policy = text(document, "csp");
  if (const Value* windows = document.find("windows"); windows && windows->is_array()) {
    for (const Value& w : windows->as_array()) {
      shell::WindowConfig wc;
      wc.label = text(w, "label");
      wc.page = text(w, "page");
      // The title falls back to the label, so a window labelled "main" with no title is titled
      // "main".
      wc.title = text(w, "title", wc.label);
      wc.size = {number(w, "width", 800), number(w, "height", 600)};
      // A minimum size is set only when "minWidth" is present: "minHeight" alone is ignored, and
      // it defaults to 0 when absent.
      if (w.find("minWidth")) wc.min_size = shell::Size{number(w, "minWidth", 0), number(w, "minHeight", 0)};
      wc.create_at_start = flag(w, "createAtStart", false);
      wc.resizable = flag(w, "resizable", true);
      wc.file_drop = flag(w, "fileDrop", true);
      if (const Value* p = w.find("parent"); p && p->is_string()) wc.parent = p->as_string();
      c.windows.push_back(std::move(wc));
    }
  }
  if (const Value* commands = document.find("commands"); commands && commands->is_object()) {
    for (const auto& member : commands->as_object()) f.commands[member.key] = TRY(read_reactions(member.value));
  }
  if (const Value* grants = document.find("grants"); grants && grants->is_array()) {
    for (const Value& g : grants->as_array()) {
      shell::Grant grant{text(g, "command"), {}};
      if (const Value* ws = g.find("windows"); ws && ws->is_array()) {
        // A window name that is not a string becomes an empty label rather than failing the
        // fixture.
        for (const Value& w : ws->as_array()) grant.windows.push_back(w.is_string() ? w.as_string() : "");
      }
      c.grants.push_back(std::move(grant));
    }
  } else {
    // Without grants every window may call every command of the fixture and
    // the shell's own.
    std::vector<std::string> all;
    for (const auto& w : c.windows) all.push_back(w.label);
    // Iterating the std::map grants the fixture's commands in name order, and the six shell
    // commands follow.
    for (const auto& [name, reactions] : f.commands) c.grants.push_back({name, all});
    for (const char* own : {"plugin:event|listen", "plugin:event|unlisten", "plugin:dialog|confirm",
                            "plugin:dialog|message", "plugin:window|destroy", "plugin:window|refuse-close"}) {
      c.grants.push_back({own, all});
    }
  }
  if (const Value* dialogs = document.find("dialogs"); dialogs && dialogs->is_array()) {
    for (const Value& d : dialogs->as_array()) f.dialogs.push_back(d);
  }
  if (const Value* menu = document.find("menu")) f.menu = TRY(test_control::read_menu(*menu));
  if (const Value* fail = document.find("failSetup"); fail && fail->is_string()) f.fail_setup = fail->as_string();
  return f;
}

}  // namespace vantory::page_host
