// A value of an export row together with where it came from.
#pragma once

namespace vantory::password_manager {

// Where a value came from: its own column, or derived from another one
// (the parentheses of a title, a modification date standing in for a last
// use). The core turns it into a confidence.
enum class Origin { explicit_, inferred };

template <class T>
struct ExportValue {
  T value;
  Origin origin = Origin::explicit_;
  friend bool operator==(const ExportValue&, const ExportValue&) = default;
};

}  // namespace vantory::password_manager
