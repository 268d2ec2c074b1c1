// One piece of account evidence and where it came from.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "vantory/core/confidence.h"
#include "vantory/core/data_source/source_adapter.h"
#include "vantory/core/service_hint.h"
#include "vantory/util/date_time.h"
#include "vantory/util/json/value.h"
#include "vantory/util/json/write_text.h"
#include "vantory/util/result.h"

namespace vantory::core {

// The origin of a slice: one record of its source's kind (in the order of
// data_source::SourceAdapter). Compared and hashed by its whole content.
// JSON {"type": kind, "meta": the kind's record}; written only.
//
// The record never changes once made, so every copy shares it: the result
// of a run lists each slice's origin once more, and a source with many
// slices of one origin (a page visited a thousand times) makes it once.
class AccountSliceMeta {
 public:
  using Record = data_source::MapKindsT<data_source::MetaOf, data_source::SourceAdapter>;

  // From a kind's record (data_source::<kind>::Meta), or a record of any kind.
  template <class Meta>
  requires(data_source::index_of<Meta, Record> < std::variant_size_v<Record>) AccountSliceMeta(Meta meta)
      : record_(std::make_shared<const Record>(std::in_place_type<Meta>, std::move(meta))) {}
  explicit AccountSliceMeta(Record record) : record_(std::make_shared<const Record>(std::move(record))) {}

  const Record& record() const noexcept { return *record_; }
  // The kind's position in data_source::SourceAdapter.
  std::size_t index() const noexcept { return record_->index(); }
  // The record of kind Meta, or null for another kind.
  template <class Meta>
  const Meta* get_if() const noexcept {
    return std::get_if<Meta>(record_.get());
  }

  friend bool operator==(const AccountSliceMeta& a, const AccountSliceMeta& b) {
    return a.record_ == b.record_ || *a.record_ == *b.record_;
  }

 private:
  // Never empty: a moved-from origin may only be assigned to or destroyed.
  std::shared_ptr<const Record> record_;
};

// Fails only for an export path that is not valid UTF-8.
util::json::Written write_slice_meta(const AccountSliceMeta& m);
util::json::Written to_json(const AccountSliceMeta& m);
util::json::WrittenText to_json_text(util::json::TextBuffer& out, const AccountSliceMeta& m);

std::size_t hash_slice_meta(const AccountSliceMeta& m) noexcept;

struct AccountSlice {
  std::optional<ConfidentValue<std::string>> email;
  std::optional<ConfidentValue<std::string>> username;
  ServiceHint service_hint;
  AccountSliceMeta meta;
  std::optional<ConfidentValue<util::DateTime>> last_use;

  // A slice with an e-mail or a user-name value.
  bool is_identity() const { return email.has_value() || username.has_value(); }
};

}  // namespace vantory::core

template <>
struct std::hash<vantory::core::AccountSliceMeta> {
  std::size_t operator()(const vantory::core::AccountSliceMeta& m) const noexcept {
    return vantory::core::hash_slice_meta(m);
  }
};
