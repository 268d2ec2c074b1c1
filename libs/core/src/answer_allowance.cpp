#include "answer_allowance.h"

#include <algorithm>
#include <utility>

#include "vantory/core/service.h"
#include "vantory/core/service_hint.h"
#include "vantory/util/json/text_buffer.h"
#include "vantory/util/json/value.h"

namespace vantory::core {

namespace {

namespace json = util::json;

// The records the answer writes around the texts and origins of slices,
// each figure at its widest, with the comma that may follow. The texts
// and origins are counted apart.
constexpr std::string_view account_record =
    R"~({"identifier":{"confidence":255,"sources":[],"value":},"emails":[],"usernames":[],)~"
    R"~("service":{"sources":[],"value":},"last_used":{"confidence":255,"sources":[],"value":-9223372036854775808},)~"
    R"~("usage_status":{"rarely_used":{"confidence":255,"sources":[],"value":{"different_days":18446744073709551615}},)~"
    R"~("unused":{"confidence":255,"sources":[],"value":{"years":-9223372036854775808,"months":-128,"days":-128}},)~"
    R"~("highest_confidence":255},"highest_confidence":255},)~";
constexpr std::string_view value_record = R"~({"confidence":255,"sources":[],"value":},)~";
constexpr std::string_view unmatched_record = R"~({"service":,"sources":[]},)~";
constexpr std::string_view registered_record =
    R"~({"name":,"color":"rgb(255, 255, 255)","website":,"description":,"account_deletion":})~";
// With its name twice: as the name, and in the web address of a domain
// that another source saw with its subdomains.
constexpr std::string_view hint_record =
    R"~({"name":"","color":"hsl(359, 60%, 50%)","website":"https://","description":null,"account_deletion":null})~";

// An account writes a last use's origin in its last use and in its two
// usage marks.
constexpr std::size_t usage_origins = 3;

// A slice with a last use but no e-mail address or user name tells when
// its service was used, by no one in particular: its origin goes with the
// last use of every account of that service. Kept, it pays for so many
// accounts of its service (those of other sources among them); an account
// beyond them pays for the last uses kept before it.
constexpr std::size_t accounts_a_shared_use_pays_for = 8;

// A message of more slices is never small: it is not summed up.
constexpr std::size_t small_message_most_slices = 64;

std::size_t literal_bytes(std::string_view text) { return json::string_literal_bytes(text); }

void append_part(std::string& key, const std::optional<std::string_view>& text) {
  if (!text) {
    key.push_back('\0');
    return;
  }
  key.push_back('\1');
  const std::size_t n = text->size();
  key.append(reinterpret_cast<const char*>(&n), sizeof n);
  key.append(*text);
}

bool is_identity(const SliceShape& slice) { return slice.email || slice.username; }

}  // namespace

AnswerAllowance::AnswerAllowance(std::shared_ptr<const ServiceRegistry> registry)
    : registry_(std::move(registry)), ceiling_left_(answer_limits.ceiling), pool_left_(answer_limits.pool) {}

AnswerAllowance::~AnswerAllowance() = default;

std::size_t AnswerAllowance::service_record_bytes(const ServiceInformation& entry) const {
  const auto [at, measured] = entry_bytes_.try_emplace(&entry, 0);
  if (measured) {
    // Through the codecs the answer writes them with. An entry whose texts
    // do not write is never written.
    json::TextBuffer out;
    const bool written = LocalizedTextCodec::write_text(out, entry.name) &&
                         OptionalLocalizedUrlCodec::write_text(out, entry.website) &&
                         OptionalLocalizedTextCodec::write_text(out, entry.description) &&
                         LocalizedTextCodec::write_text(out, entry.account_deletion);
    at->second = registered_record.size() + (written ? out.size() : 0);
  }
  return at->second;
}

AnswerAllowance::Found AnswerAllowance::find_service(std::string_view domain) const {
  if (const auto at = service_of_domain_.find(domain); at != service_of_domain_.end()) {
    return {at->second, true, nullptr, services_[at->second]};
  }
  // Resolved as the aggregation resolves the slice's hint.
  const ServiceInformation* entry = registry_->resolve_entry(ServiceHint::domain({std::string(domain), false}));
  if (entry == nullptr) {
    return {services_.size(), false, nullptr, Service{hint_record.size() + 2 * (literal_bytes(domain) - 2)}};
  }
  if (const auto at = service_of_entry_.find(entry); at != service_of_entry_.end()) {
    return {at->second, false, entry, services_[at->second]};
  }
  return {services_.size(), false, entry, Service{service_record_bytes(*entry)}};
}

AnswerAllowance::Price AnswerAllowance::price(const SliceShape& slice) const {
  Price price{0, find_service(slice.domain), {}};
  const Service& service = price.found.service;
  const std::size_t origin = slice.origin_bytes + 1;
  if (!is_identity(slice)) {
    // Among the slices without an account of its service, or a last use of
    // each of its accounts.
    price.bytes = origin;
    if (!service.unmatched) price.bytes += unmatched_record.size() + service.record_bytes;
    if (slice.last_use) {
      price.bytes += usage_origins * origin * std::max(service.accounts, accounts_a_shared_use_pays_for);
    }
    return price;
  }
  // Its origin goes with each value of the account it supports: the
  // service, the e-mail address and the identifier that repeats it, the
  // user name (and the identifier when there is no address), the last use
  // and the two usage marks.
  std::size_t origins = 1;
  if (slice.email) origins += 2;
  if (slice.username) origins += slice.email ? 1 : 2;
  if (slice.last_use) origins += usage_origins;
  price.bytes = origins * origin;
  const std::size_t index = price.found.index;
  price.account.assign(reinterpret_cast<const char*>(&index), sizeof index);
  append_part(price.account, slice.email);
  append_part(price.account, slice.username);
  if (index == services_.size() || !accounts_.contains(price.account)) {
    price.bytes += account_record.size() + service.record_bytes;
    if (slice.email) price.bytes += value_record.size() + 2 * literal_bytes(*slice.email);
    if (slice.username) price.bytes += value_record.size() + (slice.email ? 1 : 2) * literal_bytes(*slice.username);
    if (service.accounts >= accounts_a_shared_use_pays_for) price.bytes += usage_origins * service.shared_bytes;
  }
  return price;
}

void AnswerAllowance::keep(const SliceShape& slice, Price price) {
  const Found& found = price.found;
  const std::size_t index = found.index;
  if (index == services_.size()) {
    services_.push_back(found.service);
    if (found.entry) service_of_entry_.emplace(found.entry, index);
  }
  if (!found.by_domain) service_of_domain_.emplace(std::string(slice.domain), index);
  Service& service = services_[index];
  if (is_identity(slice)) {
    if (accounts_.insert(std::move(price.account)).second) ++service.accounts;
    return;
  }
  service.unmatched = true;
  if (slice.last_use) service.shared_bytes += slice.origin_bytes + 1;
}

AnswerAllowance::Message::Message(Source& source, std::size_t pairs,
                                  const std::function<SliceShape(std::size_t)>& shape_of)
    : source_(&source), lock_(source.discovery_->mutex_), pairs_(pairs) {
  const AnswerAllowance& discovery = *source.discovery_;
  share_left_ = pairs <= answer_limits.share_pairs ? answer_limits.share
                                                   : answer_limits.share * answer_limits.share_pairs / pairs;
  if (pairs <= small_message_most_slices) {
    // Each slice counted as if none of the others were kept: never less
    // than they take one after the other.
    std::size_t sum = 0;
    for (std::size_t k = 0; k < pairs && sum <= answer_limits.small_message; ++k) {
      Price price = discovery.price(shape_of(k));
      sum += price.bytes;
      if (k == 0) first_ = std::move(price);
    }
    small_ = sum <= answer_limits.small_message;
  }
}

AnswerAllowance::Message::~Message() {
  Counts& counts = source_->counts_;
  counts.slices += slices_;
  counts.bytes += taken_;
  if (refused_ != Refusal::none) {
    const auto limit = static_cast<std::size_t>(refused_) - 1;
    ++counts.messages_cut[limit];
    counts.slices_left_out[limit] += pairs_ - slices_;
  }
}

AnswerAllowance::Refusal AnswerAllowance::Message::take(const SliceShape& slice) {
  AnswerAllowance& discovery = *source_->discovery_;
  Price price = slices_ == 0 && first_ ? std::move(*first_) : discovery.price(slice);
  first_.reset();
  const std::size_t bytes = price.bytes;
  const auto refuse = [&](Refusal refusal) {
    refused_ = refusal;
    return refusal;
  };
  if (slices_ == answer_limits.message_slices || answer_limits.message_bytes - taken_ < bytes)
    return refuse(Refusal::message);
  const std::size_t floor = small_ ? 0 : answer_limits.small_message_reserve;
  if (discovery.ceiling_left_ < floor || discovery.ceiling_left_ - floor < bytes) return refuse(Refusal::ceiling);
  if (!small_) {
    if (bytes <= answer_limits.ordinary_slice && bytes <= share_left_) {
      share_left_ -= bytes;
    } else if (bytes <= discovery.pool_left_) {
      discovery.pool_left_ -= bytes;
    } else {
      return refuse(Refusal::pool);
    }
  }
  discovery.ceiling_left_ -= bytes;
  taken_ += bytes;
  ++slices_;
  discovery.keep(slice, std::move(price));
  return Refusal::none;
}

}  // namespace vantory::core
