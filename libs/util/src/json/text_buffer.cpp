#include "vantory/util/json/text_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace vantory::util::json {

namespace {

// The first block; each later one is as large as the text before it, up to
// the largest: few blocks for a large text, and a text never reserves much
// beyond its end. A mapped block's bytes are not touched before they are
// written, so what it reserves beyond them costs no memory; a text joined
// block by block, each released once copied, needs little more than its own
// size.
constexpr std::size_t first_block_bytes = std::size_t{4} << 10;
constexpr std::size_t largest_block_bytes = std::size_t{32} << 20;
// Blocks from this size on are mapped for themselves.
constexpr std::size_t mapped_block_bytes = std::size_t{64} << 10;
// The bytes of a mapped block are made ready this many at a time, with one
// call that puts their pages in place: a fault for every page written was
// the better part of the time a large text took.
constexpr std::size_t ready_stretch_bytes = std::size_t{256} << 10;

}  // namespace

TextBuffer::Block::Block(std::size_t capacity) : capacity_(capacity) {
  if (capacity < mapped_block_bytes) {
    bytes_ = static_cast<char*>(std::malloc(capacity));
    if (bytes_ == nullptr) throw std::bad_alloc();
    return;
  }
  void* mapped = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  bytes_ = static_cast<char*>(mapped);
}

TextBuffer::Block::Block(Block&& other) noexcept
    : size(std::exchange(other.size, 0)),
      bytes_(std::exchange(other.bytes_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)) {}

TextBuffer::Block& TextBuffer::Block::operator=(Block&& other) noexcept {
  if (this != &other) {
    release();
    size = std::exchange(other.size, 0);
    bytes_ = std::exchange(other.bytes_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

char* TextBuffer::Block::ready(char* from) const noexcept {
  if (capacity_ < mapped_block_bytes) return end();
  char* const to = from + std::min(ready_stretch_bytes, static_cast<std::size_t>(end() - from));
  // Only a head start: where the system cannot, the pages come as they are
  // written.
  (void)::madvise(from, static_cast<std::size_t>(to - from), MADV_POPULATE_WRITE);
  return to;
}

void TextBuffer::Block::release() noexcept {
  if (bytes_ == nullptr) return;
  if (capacity_ < mapped_block_bytes) {
    std::free(bytes_);
  } else {
    ::munmap(bytes_, capacity_);
  }
  bytes_ = nullptr;
  capacity_ = 0;
}

TextBuffer::TextBuffer(TextBuffer&& other) noexcept
    : blocks_(std::move(other.blocks_)),
      next_(std::exchange(other.next_, nullptr)),
      end_(std::exchange(other.end_, nullptr)),
      closed_(std::exchange(other.closed_, 0)) {
  other.blocks_.clear();
}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
  if (this != &other) {
    blocks_ = std::move(other.blocks_);
    next_ = std::exchange(other.next_, nullptr);
    end_ = std::exchange(other.end_, nullptr);
    closed_ = std::exchange(other.closed_, 0);
    other.blocks_.clear();
  }
  return *this;
}

TextBuffer& TextBuffer::operator=(const TextBuffer& other) {
  if (this != &other) {
    TextBuffer copy(other);
    *this = std::move(copy);
  }
  return *this;
}

void TextBuffer::append_copy(const TextBuffer& other) {
  for (const std::string_view block : other.blocks()) append(block);
}

std::size_t TextBuffer::last_size() const noexcept {
  return blocks_.empty() ? 0 : static_cast<std::size_t>(next_ - blocks_.back().bytes());
}

void TextBuffer::open_block(std::size_t capacity) {
  Block block(capacity);
  if (!blocks_.empty()) {
    blocks_.back().size = last_size();
    closed_ += blocks_.back().size;
  }
  next_ = block.bytes();
  end_ = block.ready(next_);
  blocks_.push_back(std::move(block));
}

void TextBuffer::append_beyond_block(std::string_view s) {
  for (;;) {
    const std::size_t n = std::min(s.size(), static_cast<std::size_t>(end_ - next_));
    if (n != 0) {
      std::memcpy(next_, s.data(), n);
      next_ += n;
      s.remove_prefix(n);
    }
    if (s.empty()) return;
    if (!blocks_.empty() && end_ != blocks_.back().end()) {
      end_ = blocks_.back().ready(end_);
    } else {
      open_block(std::max(s.size(), std::clamp(size(), first_block_bytes, largest_block_bytes)));
    }
  }
}

void TextBuffer::append(TextBuffer&& other) {
  if (&other == this || other.blocks_.empty()) return;
  if (!blocks_.empty()) {
    blocks_.back().size = last_size();
    closed_ += blocks_.back().size;
  }
  closed_ += other.closed_;
  for (Block& block : other.blocks_) blocks_.push_back(std::move(block));
  next_ = other.next_;
  end_ = other.end_;
  other = TextBuffer();
}

std::size_t TextBuffer::size() const noexcept { return closed_ + last_size(); }

std::vector<std::string_view> TextBuffer::blocks() const {
  std::vector<std::string_view> out;
  out.reserve(blocks_.size());
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    const std::size_t n = i + 1 == blocks_.size() ? last_size() : blocks_[i].size;
    out.emplace_back(blocks_[i].bytes(), n);
  }
  return out;
}

void TextBuffer::move_to(std::string& out) && {
  out.reserve(out.size() + size());
  const std::vector<std::string_view> texts = blocks();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    out += texts[i];
    blocks_[i].release();
  }
  *this = TextBuffer();
}

std::string TextBuffer::str() const {
  std::string out;
  out.reserve(size());
  for (const std::string_view block : blocks()) out += block;
  return out;
}

bool operator==(const TextBuffer& a, const TextBuffer& b) {
  if (a.size() != b.size()) return false;
  const std::vector<std::string_view> x = a.blocks();
  const std::vector<std::string_view> y = b.blocks();
  // Walks both block lists at once, comparing the pieces where they overlap.
  std::size_t i = 0, j = 0, at_x = 0, at_y = 0;
  while (i < x.size() && j < y.size()) {
    const std::size_t n = std::min(x[i].size() - at_x, y[j].size() - at_y);
    if (x[i].substr(at_x, n) != y[j].substr(at_y, n)) return false;
    at_x += n;
    at_y += n;
    if (at_x == x[i].size()) {
      ++i;
      at_x = 0;
    }
    if (at_y == y[j].size()) {
      ++j;
      at_y = 0;
    }
  }
  return true;
}

}  // namespace vantory::util::json
