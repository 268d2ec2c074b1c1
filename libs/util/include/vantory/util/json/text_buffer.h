// JSON text built by appending, held in blocks. A text of hundreds of
// megabytes (a discovery's answer) grows block by block: one string would be
// copied into a buffer twice its size again and again, holding the old and
// the new buffer at once, and a reader that wants one string gets it joined
// once, each block released as soon as it is copied. Appending is a copy into
// the last block, small enough to be inlined where text is written.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vantory::util::json {

class TextBuffer {
 public:
  TextBuffer() = default;
  // The text as its first block.
  explicit TextBuffer(std::string_view text) { append(text); }
  TextBuffer(TextBuffer&& other) noexcept;
  TextBuffer& operator=(TextBuffer&& other) noexcept;
  TextBuffer(const TextBuffer& other) : TextBuffer() { append_copy(other); }
  TextBuffer& operator=(const TextBuffer& other);
  ~TextBuffer() = default;

  void append(std::string_view s) {
    if (s.size() <= static_cast<std::size_t>(end_ - next_)) {
      // An empty view may have no data.
      if (!s.empty()) std::memcpy(next_, s.data(), s.size());
      next_ += s.size();
    } else {
      append_beyond_block(s);
    }
  }
  void push_back(char c) {
    if (next_ != end_) {
      *next_++ = c;
    } else {
      append_beyond_block(std::string_view(&c, 1));
    }
  }
  // Takes over the blocks of `other`, which is left empty.
  void append(TextBuffer&& other);

  std::size_t size() const noexcept;
  bool empty() const noexcept { return size() == 0; }
  // The text is the blocks in order.
  std::vector<std::string_view> blocks() const;

  // Appends the text to `out`, releasing each block once it is copied; the
  // buffer is left empty.
  void move_to(std::string& out) &&;
  // The text as one string.
  std::string str() const;

  // Equal texts, however they are split into blocks.
  friend bool operator==(const TextBuffer& a, const TextBuffer& b);

 private:
  // A block's bytes: small ones from the allocator; larger ones mapped for
  // themselves, so that they go back to the system when released, whatever
  // the allocator's settings, and never stay behind in its arenas.
  class Block {
   public:
    explicit Block(std::size_t capacity);
    Block(Block&& other) noexcept;
    Block& operator=(Block&& other) noexcept;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() { release(); }

    char* bytes() const noexcept { return bytes_; }
    char* end() const noexcept { return bytes_ + capacity_; }
    // Makes the bytes from `from` on ready to be written, a stretch at a
    // time; gives the end of the stretch.
    char* ready(char* from) const noexcept;
    void release() noexcept;

    std::size_t size = 0;  // of the bytes written; of the last block, next_ tells

   private:
    char* bytes_ = nullptr;
    std::size_t capacity_ = 0;
  };

  void append_beyond_block(std::string_view s);
  void append_copy(const TextBuffer& other);
  // Closes the last block (its size from next_) and opens one of at least
  // `capacity` bytes.
  void open_block(std::size_t capacity);
  std::size_t last_size() const noexcept;

  std::vector<Block> blocks_;  // the last is written at next_, up to end_ (made ready)
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::size_t closed_ = 0;  // the bytes of the blocks before the last
};

}  // namespace vantory::util::json
