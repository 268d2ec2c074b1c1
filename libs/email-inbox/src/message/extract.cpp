#include "vantory/email_inbox/message/extract.h"

#include <array>
#include <string>
#include <utility>

#include "message/body.h"
#include "message/header.h"
#include "vantory/util/date_time.h"
#include "vantory/util/text.h"

namespace vantory::email_inbox::message {

using imap::fetch::AddressParse;
using imap::fetch::DateParse;
using imap::fetch::ExtractSliceError;
using imap::fetch::MissingHeader;
using imap::fetch::NoBody;
using imap::fetch::Parse;

namespace {

// Why an address header not kept whole is read as no list: the addresses
// cut off, or the one cut in two, are not the message's.
std::string incomplete_reason(Incompleteness how) {
  switch (how) {
    case Incompleteness::value_cut:
      return "a value longer than the " + std::to_string(max_header_value_bytes) +
             " bytes read of one, so its list is incomplete";
    case Incompleteness::left_out:
      return "a value past the " + std::to_string(max_header_bytes) +
             " bytes read of a message's headers, so the list is incomplete";
  }
  return {};
}

// Every value of one address header, concatenated in message order; the
// first value that is no address list fails them all, and so does a header
// that was not read whole.
Result<std::vector<AddressInfo>, ExtractSliceError> read_addresses(const HeaderValues& values, HeaderField field) {
  if (const auto how = values.incomplete.find(field); how != values.incomplete.end()) {
    const auto kept = values.decoded.find(field);
    std::vector<std::string> addresses = kept == values.decoded.end() ? std::vector<std::string>{} : kept->second;
    return Err{ExtractSliceError{AddressParse{{std::move(addresses), incomplete_reason(how->second)}}}};
  }
  std::vector<AddressInfo> all;
  for (const std::string& raw : values.raw.at(field)) {
    auto list = read_address_list(raw);
    if (!list) {
      return Err{ExtractSliceError{AddressParse{{values.decoded.at(field), std::move(list).error()}}}};
    }
    for (AddressInfo& entry : *list) all.push_back(std::move(entry));
  }
  return all;
}

}  // namespace

std::optional<MessageFlag> message_flag(std::string_view imap_flag) {
  static constexpr std::array<std::pair<std::string_view, MessageFlag>, 3> kept{{
      {"\\Draft", MessageFlag::draft},
      {"\\Deleted", MessageFlag::deleted},
      {"\\Answered", MessageFlag::answered},
  }};
  for (const auto& [name, flag] : kept) {
    if (util::iequals_ascii(imap_flag, name)) return flag;
  }
  return std::nullopt;
}

Result<EmailSlice, ExtractSliceError> extract_slice(const FetchedMessage& fetched, std::string mailbox) {
  const std::optional<std::string_view> bytes = fetched.full_message ? fetched.full_message : fetched.header_section;
  if (!bytes) return Err{ExtractSliceError{NoBody{}}};

  std::optional<HeaderValues> read = read_header_block(*bytes);
  if (!read) return Err{ExtractSliceError{Parse{"no message header could be read"}}};
  HeaderValues& headers = *read;

  const auto dates = headers.decoded.find(HeaderField::date);
  if (dates == headers.decoded.end()) return Err{ExtractSliceError{MissingHeader{HeaderField::date}}};
  auto date = util::parse_rfc5322(dates->second.front());
  if (!date) {
    return Err{ExtractSliceError{DateParse{{dates->second.front(), date.error().to_string()}}}};
  }

  // A From or To left out past the headers' share is there all the same.
  const auto present = [&](HeaderField field) {
    return headers.decoded.contains(field) || headers.incomplete.contains(field);
  };
  if (!present(HeaderField::from)) return Err{ExtractSliceError{MissingHeader{HeaderField::from}}};
  std::vector<AddressInfo> from = TRY(read_addresses(headers, HeaderField::from));

  std::optional<std::vector<AddressInfo>> to;
  if (present(HeaderField::to)) to = TRY(read_addresses(headers, HeaderField::to));

  EmailSlice slice;
  slice.uid = fetched.uid;
  slice.mailbox = std::move(mailbox);
  slice.date = *date;
  slice.from = std::move(from);
  slice.to = std::move(to);
  // Only a whole message has parts; a header section has none to look at.
  if (fetched.full_message) slice.body = choose_body(*fetched.full_message);
  slice.flags = fetched.flags;
  slice.headers = std::move(headers.decoded);
  return slice;
}

}  // namespace vantory::email_inbox::message
