#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "vantory/util/json/mapping.h"

namespace vantory::core::data_source::email_inbox {

// Where an e-mail slice came from.
struct Meta {
  std::string host;
  std::string username;
  std::string mailbox;
  // The message's first Subject value as the message keeps it: at most
  // email_inbox::max_header_value_bytes of UTF-8, a longer one cut there at
  // a character boundary, with no mark.
  std::optional<std::string> subject;
  bool used_llm = false;  // the language model's answer led to the slice

  static constexpr std::string_view json_name = "Meta";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("host", &Meta::host), json::field("username", &Meta::username),
                      json::field("mailbox", &Meta::mailbox), json::field("subject", &Meta::subject),
                      json::field("used_llm", &Meta::used_llm)};
  }
  friend bool operator==(const Meta&, const Meta&) = default;
};

}  // namespace vantory::core::data_source::email_inbox

// By the whole content, like equality.
template <>
struct std::hash<vantory::core::data_source::email_inbox::Meta> {
  std::size_t operator()(const vantory::core::data_source::email_inbox::Meta& m) const noexcept;
};
