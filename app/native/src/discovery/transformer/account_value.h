// A value of the result with the origins of the evidence behind it, with or
// without a confidence.
#pragma once

#include <algorithm>
#include <utility>

#include "discovery/transformer/origins.h"
#include "vantory/core/account.h"
#include "vantory/core/confidence.h"
#include "vantory/util/json/mapping.h"

namespace vantory::app::discovery::transformer {

// JSON {"sources", "value"}.
template <class T>
struct AccountValue {
  Origins sources;
  T value;
};

// JSON {"confidence", "sources", "value"}.
template <class T>
struct ConfidentAccountValue {
  core::Confidence confidence = 0;
  Origins sources;
  T value;

  // Both origins, this value, and the smaller confidence: a judgement that
  // needs both pieces of evidence is no surer than the weaker one.
  ConfidentAccountValue zip(const ConfidentAccountValue& other) && {
    sources.merge(other.sources);
    confidence = std::min(confidence, other.confidence);
    return std::move(*this);
  }
};

template <class T>
AccountValue<T> from_core(const Context& context, core::AccountValue<T> value) {
  return {Origins::of(context, value.slices), std::move(value.value)};
}

template <class T>
ConfidentAccountValue<T> from_core(const Context& context, core::ConfidentValue<core::AccountValue<T>> value) {
  return {value.confidence, Origins::of(context, value.value.slices), std::move(value.value.value)};
}

// `write_value(value)` gives the value's JSON (a json::Value or a Written).
template <class T, class WriteValue>
util::json::Written to_json(const AccountValue<T>& v, WriteValue&& write_value) {
  util::json::Value out = util::json::Value::object();
  out.add("sources", TRY(v.sources.to_json()));
  out.add("value", TRY(util::json::Written(write_value(v.value))));
  return out;
}

template <class T, class WriteValue>
util::json::Written to_json(const ConfidentAccountValue<T>& v, WriteValue&& write_value) {
  util::json::Value out = util::json::Value::object();
  out.add("confidence", util::json::Value(v.confidence));
  out.add("sources", TRY(v.sources.to_json()));
  out.add("value", TRY(util::json::Written(write_value(v.value))));
  return out;
}

}  // namespace vantory::app::discovery::transformer
