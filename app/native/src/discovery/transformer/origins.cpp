/*
 * Keeps an insertion-ordered set of borrowed slice origins. Up to 16 origins are checked for
 * duplicates by direct comparison. Beyond that, or when the caller passes a hash, an
 * open-addressing table finds duplicates by linear probing. Each slot of the table holds 1 + the
 * origin's position in ordered_ and its 32-bit hash. A copy and done_adding drop the table, and
 * grow_index rebuilds it from ordered_ when an add needs it again.
 */
#include "discovery/transformer/origins.h"

#include <algorithm>

namespace vantory::app::discovery::transformer {

namespace {

// Up to this many origins a value compares each with those it holds;
// most values have one or two.
constexpr std::size_t scanned_origins = 16;

}  // namespace

Origins& Origins::operator=(const Origins& other) {
  if (this != &other) {
    ordered_ = other.ordered_;
    // Only the order is copied, because the slots would describe the other object's table.
    index_ = {};
  }
  return *this;
}

Origins Origins::of(const Context& context, std::span<const core::SliceIndex> slices) {
  Origins out;
  for (const core::SliceIndex i : slices) {
    if (i < context.slice_metas.size()) out.add(context.slice_metas[i]);
  }
  return out;
}

// Masking works because the table size is always a power of two. The loop always stops, because
// the table is kept at most half full and so has an empty slot. The stored hash is compared before
// the content, which skips most full comparisons.
Origins::Slot& Origins::slot_of(const core::AccountSliceMeta& origin, std::uint32_t hash) {
  const std::size_t mask = index_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = index_[i];
    if (slot.held == 0 || (slot.hash == hash && *ordered_[slot.held - 1] == origin)) return slot;
  }
}

void Origins::grow_index() {
  // The first table has 64 slots, and each later growth doubles the size.
  std::vector<Slot> held(std::max(2 * index_.size(), std::size_t{64}));
  index_.swap(held);
  // An empty old table means no index existed. Every origin held so far, whether scanned or
  // copied, is entered with its hash.
  if (held.empty()) {
    // Built from the origins held so far.
    for (std::size_t i = 0; i < ordered_.size(); ++i) {
      const auto hash = static_cast<std::uint32_t>(core::hash_slice_meta(*ordered_[i]));
      slot_of(*ordered_[i], hash) = {static_cast<std::uint32_t>(i + 1), hash};
    }
    return;
  }
  const std::size_t mask = index_.size() - 1;
  for (const Slot& slot : held) {
    if (slot.held == 0) continue;
    std::size_t i = slot.hash & mask;
    while (index_[i].held != 0) i = (i + 1) & mask;
    index_[i] = slot;
  }
}

bool Origins::add_scanned(const core::AccountSliceMeta& origin) {
  // Once a table exists, every add must go through it, because a scanned add would leave no slot
  // behind.
  if (!index_.empty() || ordered_.size() >= scanned_origins) return false;
  for (const core::AccountSliceMeta* held : ordered_) {
    if (*held == origin) return true;
  }
  ordered_.push_back(&origin);
  return true;
}

void Origins::add(const core::AccountSliceMeta& origin) {
  if (!add_scanned(origin)) add_indexed(origin, core::hash_slice_meta(origin));
}

void Origins::add(const core::AccountSliceMeta& origin, std::size_t hash) { add_indexed(origin, hash); }

void Origins::add_indexed(const core::AccountSliceMeta& origin, std::size_t full_hash) {
  while (2 * (ordered_.size() + 1) > index_.size()) grow_index();
  const auto hash = static_cast<std::uint32_t>(full_hash);
  Slot& slot = slot_of(origin, hash);
  // The origin is already held, so it is neither added nor reordered.
  if (slot.held != 0) return;
  ordered_.push_back(&origin);
  slot = {static_cast<std::uint32_t>(ordered_.size()), hash};
}

void Origins::merge(const Origins& other) {
  for (const core::AccountSliceMeta* origin : other.ordered_) add(*origin);
}

util::json::WrittenText to_json_text(util::json::TextBuffer& out, const Origins& origins) {
  util::json::ArrayText array(out);
  for (const core::AccountSliceMeta* origin : origins.ordered()) TRY(core::to_json_text(array.next(), *origin));
  array.close();
  return ok;
}

}  // namespace vantory::app::discovery::transformer
