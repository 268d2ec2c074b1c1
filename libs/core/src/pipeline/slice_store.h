// The slices of a run, in merged order, kept in one place: the stages after
// the merge pass slice indices around instead of moving the slices.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "vantory/core/account.h"
#include "vantory/core/account_slice.h"

namespace vantory::core::pipeline {

// The stages after the merge pass slice indices: a slice stays where the
// merge put it, and a "cluster slice" is its index.
using SliceIndices = std::vector<SliceIndex>;

class SliceStore {
 public:
  SliceStore() = default;
  explicit SliceStore(std::vector<AccountSlice> slices) { append(std::move(slices)); }

  // The slices of the next source, after those already held; they keep their
  // order and are not moved again.
  void append(std::vector<AccountSlice> slices) {
    if (slices.empty()) return;
    starts_.push_back(size_);
    size_ += slices.size();
    segments_.push_back(std::move(slices));
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

  const AccountSlice& operator[](SliceIndex i) const {
    if (segments_.size() == 1) return segments_.front()[i];
    const std::size_t s = segment_of(i);
    return segments_[s][i - starts_[s]];
  }
  AccountSlice& operator[](SliceIndex i) {
    if (segments_.size() == 1) return segments_.front()[i];
    const std::size_t s = segment_of(i);
    return segments_[s][i - starts_[s]];
  }

  // f(index, slice) for every slice in order.
  template <class F>
  void for_each(F&& f) {
    SliceIndex i = 0;
    for (auto& segment : segments_) {
      for (AccountSlice& slice : segment) f(i++, slice);
    }
  }
  template <class F>
  void for_each(F&& f) const {
    SliceIndex i = 0;
    for (const auto& segment : segments_) {
      for (const AccountSlice& slice : segment) f(i++, slice);
    }
  }

 private:
  // One segment per source: a search among a handful.
  std::size_t segment_of(SliceIndex i) const {
    const auto next = std::upper_bound(starts_.begin(), starts_.end(), i);
    return static_cast<std::size_t>(next - starts_.begin()) - 1;
  }

  std::vector<std::vector<AccountSlice>> segments_;
  std::vector<SliceIndex> starts_;  // the index of each segment's first slice
  std::size_t size_ = 0;
};

}  // namespace vantory::core::pipeline
