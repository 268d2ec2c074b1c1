// Why one message, or one mailbox of a fetch worker, failed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "vantory/email_inbox/email_slice.h"
#include "vantory/email_inbox/imap/error.h"
#include "vantory/util/json/tagged.h"

namespace vantory::email_inbox::imap::fetch {

using NoBody = util::json::Tagged<"no_body">;
using Parse = util::json::Tagged<"parse", std::string>;  // the mail parser's text
using MissingHeader = util::json::Tagged<"missing_header", HeaderField>;

struct AddressParseDetails {
  std::vector<std::string> addresses;  // every value of the failing header
  std::string reason;
  static constexpr std::array json_keys{"addresses", "reason"};
};
using AddressParse = util::json::Tagged<"address_parse", AddressParseDetails>;

struct DateParseDetails {
  std::string value;  // the first Date value as it stood
  std::string reason;
  static constexpr std::array json_keys{"value", "reason"};
};
using DateParse = util::json::Tagged<"date_parse", DateParseDetails>;

using ExtractSliceError = std::variant<NoBody, Parse, MissingHeader, AddressParse, DateParse>;

struct ExtractSliceDetails {
  std::uint32_t uid = 0;
  ExtractSliceError reason;
  static constexpr std::array json_keys{"uid", "reason"};
};

using MissingUid = util::json::Tagged<"missing_uid">;
using ExtractSlice = util::json::Tagged<"extract_slice", ExtractSliceDetails>;
using Connect = util::json::Tagged<"connect", ConnectError>;
using Logout = util::json::Tagged<"logout", LogoutError>;

using ProcessMessageError = std::variant<MissingUid, ExtractSlice, ImapProtocol, Connect, Logout>;

}  // namespace vantory::email_inbox::imap::fetch
