// Raw message bytes as a server may send them, through the extraction and
// the score: nothing may crash, and every text that leaves must be UTF-8
// (the records are written as JSON).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vantory/email_inbox/address.h"
#include "vantory/email_inbox/confidence/confidence.h"
#include "vantory/email_inbox/message/extract.h"
#include "vantory/util/json/mapping.h"
#include "vantory/util/text.h"

namespace {

using namespace vantory::email_inbox;
using message::extract_slice;
using message::FetchedMessage;

// Aborts without a message so that libFuzzer keeps the input.
void require_utf8(std::string_view text) {
  if (!vantory::util::is_valid_utf8(text)) std::abort();
}

// Walks every text the slice hands out: each header must hold at least one value, and the body,
// addresses, display and group names and sender domains must all be valid UTF-8.
void check(const EmailSlice& slice) {
  for (const auto& [field, values] : slice.headers) {
    if (values.empty()) std::abort();
    for (const std::string& value : values) require_utf8(value);
  }
  if (slice.body) require_utf8(*slice.body);
  const auto addresses = [](const std::vector<AddressInfo>& list) {
    for (const std::string_view address : extract_raw_addresses(list)) require_utf8(address);
    for (const AddressInfo& entry : list) {
      if (const auto* single = std::get_if<SingleAddress>(&entry)) {
        if (single->display_name) require_utf8(*single->display_name);
      } else {
        require_utf8(std::get<GroupAddress>(entry).group_name);
      }
    }
  };
  addresses(slice.from);
  if (slice.to) addresses(*slice.to);
  // A confidence above 100 counts as broken.
  if (confidence::confidence_email_is_account_related(slice, false) > 100) std::abort();
  for (const std::string& domain : sender_domains(slice)) require_utf8(domain);
}

void run(const FetchedMessage& fetched) {
  const auto result = extract_slice(fetched, "INBOX");
  if (result) {
    check(*result);
  } else if (!vantory::util::json::to_text(result.error())) {
    std::abort();
  }
}

}  // namespace

// The same bytes go once in the second field and once in the third, the other left empty, so each
// path through extract_slice sees every input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  run(FetchedMessage{1, bytes, std::nullopt, {}});
  run(FetchedMessage{2, std::nullopt, bytes, {}});
  return 0;
}
