// The JSON form of a record that always has one (no file-system paths in
// it). The one place the application layer calls the JSON writer.
#pragma once

#include "vantory/app/error.h"
#include "vantory/util/json/mapping.h"

namespace vantory::app {

template <class T>
util::json::Value json_of(const T& x) {
  auto value = util::json::to_value(x);
  if (!value) throw BrokenInvariant(value.error().to_string());
  return std::move(value).value();
}

}  // namespace vantory::app
