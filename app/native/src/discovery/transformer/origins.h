// The origins of a value: each distinct slice origin once (equal by their
// content), borrowed from the run's result. Written as a JSON array in the
// order the origins were first added, so one result always reads the same
// way (the page does not rely on any order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "discovery/transformer/context.h"
#include "vantory/core/account.h"
#include "vantory/core/account_slice.h"
#include "vantory/util/json/write_text.h"

namespace vantory::app::discovery::transformer {

class Origins {
 public:
  Origins() = default;
  Origins(const Origins& other) : ordered_(other.ordered_) {}
  Origins& operator=(const Origins& other);
  Origins(Origins&&) noexcept = default;
  Origins& operator=(Origins&&) noexcept = default;
  ~Origins() = default;

  // The origins of these slices of the run; an index beyond the run's
  // slices adds nothing.
  static Origins of(const Context& context, std::span<const core::SliceIndex> slices);

  // Adds an origin not held yet; it must outlive this.
  void add(const core::AccountSliceMeta& origin);
  // The same with the origin's core::hash_slice_meta, taken before (one
  // conversion hashes many origins at once), and the origins held by their
  // hashes from the first.
  void add(const core::AccountSliceMeta& origin, std::size_t hash);
  // Adds every origin of `other` not held yet, in its order.
  void merge(const Origins& other);
  // Lets go of what finding an origin among many takes, once nothing more
  // is added.
  void done_adding() noexcept { index_ = {}; }

  std::size_t size() const noexcept { return ordered_.size(); }
  std::span<const core::AccountSliceMeta* const> ordered() const noexcept { return ordered_; }

 private:
  struct Slot {
    std::uint32_t held = 0;  // 1 + the origin's place in ordered_; 0 for none
    std::uint32_t hash = 0;
  };
  // Among the few origins held: true when `origin` is held now (added, or
  // found); false when the index has to tell.
  bool add_scanned(const core::AccountSliceMeta& origin);
  void add_indexed(const core::AccountSliceMeta& origin, std::size_t hash);
  // The slot of an origin of this hash, or the empty slot where it belongs.
  Slot& slot_of(const core::AccountSliceMeta& origin, std::uint32_t hash);
  void grow_index();

  std::vector<const core::AccountSliceMeta*> ordered_;  // when first added
  // Beyond a few origins, the origins by their content's hash: open
  // addressing, a power of two of slots at most half full, at most 2^31. A service met
  // on hundreds of thousands of pages has as many origins, and a node each
  // would cost more than the rest of its conversion. A copy builds its own
  // when it needs one.
  std::vector<Slot> index_;
};

util::json::WrittenText to_json_text(util::json::TextBuffer& out, const Origins& origins);

}  // namespace vantory::app::discovery::transformer
