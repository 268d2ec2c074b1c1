/*
 * Builds the texts that commands reject with: a bad argument names the key, the command and a
 * reason, while a missing key and an unmanaged state field each get their own sentence.
 */
#include "vantory/app/commands/invocation.h"

namespace vantory::app::commands {

// For example, command "c", key "k" and reason "r" give "invalid args `k` for command `c`: r".
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason) {
  std::string out = "invalid args `";
  out += key;
  out += "` for command `";
  out += command;
  out += "`: ";
  out += reason;
  return out;
}

std::string missing_key_reason(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string state_not_managed_text(std::string_view command, std::string_view field) {
  return "state not managed for field `" + std::string(field) + "` on command `" + std::string(command) + "`";
}

}  // namespace vantory::app::commands
