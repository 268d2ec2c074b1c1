/*
 * Appends an answer's compact JSON to a string: prebuilt text is moved in, a Value is serialised.
 */
#include "vantory/shell/call.h"

namespace vantory::shell {

void write_answer_value(std::string& out, AnswerValue&& value) {
  if (auto* text = std::get_if<util::json::TextBuffer>(&value)) {
    std::move(*text).move_to(out);
  } else {
    std::get<util::json::Value>(value).dump_to(out);
  }
}

}  // namespace vantory::shell
