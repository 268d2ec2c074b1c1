// One command call from a page, and the way back to it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "vantory/util/json/text_buffer.h"
#include "vantory/util/json/value.h"

namespace vantory::shell {

// The value of an answer: a Value, or compact JSON text a command wrote
// itself. A large answer (a discovery's result) is written straight from its
// records as text, and the reply is made around that text as it is.
using AnswerValue = std::variant<util::json::Value, util::json::TextBuffer>;

// The value's compact JSON text, appended to `out`; written text is moved
// there block by block, each block released once copied.
void write_answer_value(std::string& out, AnswerValue&& value);

// The answer of a call: a value that fulfils the page's promise, or a value
// that rejects it (a JSON string for most commands, a tagged error object
// for a few).
struct Answer {
  bool ok = true;
  AnswerValue value;

  static Answer resolve(AnswerValue v) { return {true, std::move(v)}; }
  static Answer reject(AnswerValue v) { return {false, std::move(v)}; }
  friend bool operator==(const Answer&, const Answer&) = default;
};

// Delivers the answer of one call, at most once, from any thread. A call
// whose responder is dropped unanswered stays pending in the page (a command
// that stopped on a broken invariant never answers).
class Responder {
 public:
  using Deliver = std::function<void(Answer)>;

  Responder() = default;
  explicit Responder(Deliver deliver);

  void resolve(AnswerValue v) const { answer(Answer::resolve(std::move(v))); }
  void reject(AnswerValue v) const { answer(Answer::reject(std::move(v))); }
  // The first answer is delivered; later ones are dropped.
  void answer(Answer a) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// A call as the shell hands it to the program's command handler. The window
// label is the shell's own knowledge of which web view sent the message,
// never something the page said.
struct Call {
  std::string window;
  std::string command;
  util::json::Value args;  // the one argument object (an empty object when the page gave none)
  Responder responder;
};

// The program's command handler: takes a call on the shell's main thread and
// returns at once. True when it knows the command (it then answers through
// the responder, usually from a worker thread); false for an unknown name.
using CommandHandler = std::function<bool(Call)>;

}  // namespace vantory::shell
