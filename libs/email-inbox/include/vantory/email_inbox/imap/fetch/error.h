// Why one message, or one mailbox of a fetch worker, failed.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "vantory/email_inbox/imap/error.h"
#include "vantory/email_inbox/email_slice.h"

namespace vantory::email_inbox::imap::fetch {

struct NoBody {
  static constexpr std::string_view tag = "no_body";
};
struct Parse {
  static constexpr std::string_view tag = "parse";
  std::string details;  // the mail parser's text
};
struct MissingHeader {
  static constexpr std::string_view tag = "missing_header";
  HeaderField details;
};

struct AddressParseDetails {
  std::vector<std::string> addresses;  // every value of the failing header
  std::string reason;
  static constexpr std::string_view json_name = "AddressParse";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("addresses", &AddressParseDetails::addresses),
                      json::field("reason", &AddressParseDetails::reason)};
  }
};
struct AddressParse {
  static constexpr std::string_view tag = "address_parse";
  AddressParseDetails details;
};

struct DateParseDetails {
  std::string value;  // the first Date value as it stood
  std::string reason;
  static constexpr std::string_view json_name = "DateParse";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("value", &DateParseDetails::value),
                      json::field("reason", &DateParseDetails::reason)};
  }
};
struct DateParse {
  static constexpr std::string_view tag = "date_parse";
  DateParseDetails details;
};

using ExtractSliceError = std::variant<NoBody, Parse, MissingHeader, AddressParse, DateParse>;

struct ExtractSliceDetails {
  std::uint32_t uid = 0;
  ExtractSliceError reason;
  static constexpr std::string_view json_name = "ExtractSlice";
  static constexpr auto json_fields() {
    namespace json = util::json;
    return std::tuple{json::field("uid", &ExtractSliceDetails::uid),
                      json::field("reason", &ExtractSliceDetails::reason)};
  }
};

struct MissingUid {
  static constexpr std::string_view tag = "missing_uid";
};
struct ExtractSlice {
  static constexpr std::string_view tag = "extract_slice";
  ExtractSliceDetails details;
};
struct Connect {
  static constexpr std::string_view tag = "connect";
  ConnectError details;
};
struct Logout {
  static constexpr std::string_view tag = "logout";
  LogoutError details;
};

using ProcessMessageError = std::variant<MissingUid, ExtractSlice, ImapProtocol, Connect, Logout>;

}  // namespace vantory::email_inbox::imap::fetch
