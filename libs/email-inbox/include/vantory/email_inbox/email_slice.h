// One fetched message, as the e-mail collector hands it on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vantory/util/date_time.h"
#include "vantory/util/json/mapping.h"

namespace vantory::email_inbox {

// The headers the collector keeps; the JSON form is the header's name.
enum class HeaderField : std::uint8_t {
  to,
  from,
  date,
  subject,
  list_unsubscribe,
  list_unsubscribe_post,
  list_help,
  list_id,
  auto_submitted,
  reply_to,
  x_business_group,
  x_shop_app,
  x_notifications,
  x_feedback_id,
  x_amazon_mail_relay_type,
  x_amazon_metadata,
  x_ppp_message_id,
  x_ppp_vhost,
};

inline constexpr std::array<std::string_view, 18> header_field_names{
    "To",
    "From",
    "Date",
    "Subject",
    "List-Unsubscribe",
    "List-Unsubscribe-Post",
    "List-Help",
    "List-Id",
    "Auto-Submitted",
    "Reply-To",
    "X-Business-Group",
    "X-Shop-App",
    "X-Notifications",
    "X-Feedback-ID",
    "X-Amazon-Mail-Relay-Type",
    "X-Amazon-Metadata",
    "X-PPP-Message-ID",
    "X-PPP-Vhost",
};

constexpr std::span<const std::string_view> json_variant_names(util::json::Tag<HeaderField>) {
  return header_field_names;
}

// What a message keeps of its header values, whatever the server sends.
//
// One value is read from its first `max_header_value_bytes` bytes and its
// decoded text cut to as many bytes of UTF-8, at a character boundary, with
// no mark: no header of real mail comes near (a Subject line is at most
// 998 characters; a To list of a thousand recipients is some 40 KiB), and a
// value read whole would take the time and memory of the 64 MiB a response
// may bring.
inline constexpr std::size_t max_header_value_bytes = std::size_t{64} << 10;
// The kept values of one message together, each counted with
// `header_value_cost` bytes more for its bookkeeping: values past it are
// not kept, so that a header section of a million short lines is no
// million values either.
inline constexpr std::size_t max_header_bytes = std::size_t{1} << 20;
inline constexpr std::size_t header_value_cost = 64;
// The body, read only by the language model, is kept to as many bytes of
// UTF-8, cut at a character boundary: more than the longest newsletter's
// HTML, far more than a model reads, and a few dozen messages waiting on
// the fetch queue stay within some tens of MiB.
inline constexpr std::size_t max_body_bytes = std::size_t{1} << 20;

enum class MessageFlag : std::uint8_t { draft, deleted, answered };

// The flags kept of a message (\Draft, \Deleted, \Answered).
class MessageFlags {
 public:
  void insert(MessageFlag f) { bits_ |= bit(f); }
  bool contains(MessageFlag f) const { return (bits_ & bit(f)) != 0; }
  bool empty() const { return bits_ == 0; }
  friend bool operator==(const MessageFlags&, const MessageFlags&) = default;

 private:
  static std::uint8_t bit(MessageFlag f) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(f)); }
  std::uint8_t bits_ = 0;
};

struct SingleAddress {
  std::string address;  // the bare address
  std::optional<std::string> display_name;
  friend bool operator==(const SingleAddress&, const SingleAddress&) = default;
};

struct GroupAddress {
  std::string group_name;
  std::vector<SingleAddress> addresses;
  friend bool operator==(const GroupAddress&, const GroupAddress&) = default;
};

// One entry of an address list.
using AddressInfo = std::variant<SingleAddress, GroupAddress>;

struct EmailSlice {
  std::uint32_t uid = 0;
  std::string mailbox;  // as listed by the server
  util::DateTime date;  // the first Date value, in UTC
  std::vector<AddressInfo> from;
  std::optional<std::vector<AddressInfo>> to;  // absent without a To header
  std::optional<std::string> body;             // at most max_body_bytes
  MessageFlags flags;
  // Every kept header that occurs, with all its decoded values in order
  // (within the limits above).
  std::map<HeaderField, std::vector<std::string>> headers;
};

// The bare address texts of a list, groups flattened, duplicates kept.
std::vector<std::string_view> extract_raw_addresses(const std::vector<AddressInfo>& list);

}  // namespace vantory::email_inbox
