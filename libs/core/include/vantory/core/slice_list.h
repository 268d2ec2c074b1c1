// The slices that support a value of an account. Nearly every value of a
// run has one slice (an exported row is an account of its own), so one index
// is held in place and only more go to the heap: a run of a hundred thousand
// accounts would otherwise make half a million one-index vectors.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

namespace vantory::core {

// Index of a slice in the run's slice list.
using SliceIndex = std::size_t;

class SliceList {
 public:
  SliceList() noexcept = default;
  SliceList(std::initializer_list<SliceIndex> indices) : SliceList(std::span(indices.begin(), indices.size())) {}
  // Implicit: a list is given as a vector wherever a vector was.
  SliceList(const std::vector<SliceIndex>& indices) : SliceList(std::span(indices)) {}
  explicit SliceList(std::span<const SliceIndex> indices) {
    if (indices.size() == 1) {
      storage_.one = indices.front();
    } else if (indices.size() > 1) {
      storage_.many = new SliceIndex[std::bit_ceil(indices.size())];
      std::copy(indices.begin(), indices.end(), storage_.many);
    }
    size_ = indices.size();
  }
  SliceList(const SliceList& other) : SliceList(std::span(other.begin(), other.size())) {}
  SliceList(SliceList&& other) noexcept : storage_(other.storage_), size_(std::exchange(other.size_, 0)) {}
  SliceList& operator=(SliceList other) noexcept {
    swap(other);
    return *this;
  }
  ~SliceList() {
    if (size_ > 1) delete[] storage_.many;
  }

  void push_back(SliceIndex index) {
    if (size_ == 0) {
      storage_.one = index;
    } else if (std::has_single_bit(size_)) {
      // Full (one in place, or a power of two on the heap): twice the room.
      auto* grown = new SliceIndex[2 * size_];
      std::copy(begin(), end(), grown);
      if (size_ > 1) delete[] storage_.many;
      storage_.many = grown;
      storage_.many[size_] = index;
    } else {
      storage_.many[size_] = index;
    }
    ++size_;
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const SliceIndex* data() const noexcept { return size_ > 1 ? storage_.many : &storage_.one; }
  const SliceIndex* begin() const noexcept { return data(); }
  const SliceIndex* end() const noexcept { return data() + size_; }
  SliceIndex operator[](std::size_t i) const noexcept { return data()[i]; }
  SliceIndex front() const noexcept { return *data(); }

  void swap(SliceList& other) noexcept {
    std::swap(storage_, other.storage_);
    std::swap(size_, other.size_);
  }

  friend bool operator==(const SliceList& a, std::span<const SliceIndex> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const SliceList& a, const SliceList& b) { return a == std::span(b.begin(), b.size()); }
  friend bool operator==(const SliceList& a, const std::vector<SliceIndex>& b) { return a == std::span(b); }

 private:
  // One index in place, more on the heap with room for a power of two.
  union Storage {
    SliceIndex one;
    SliceIndex* many;
  };
  Storage storage_{.one = 0};
  std::size_t size_ = 0;
};

}  // namespace vantory::core
