// What the evidence of one discovery may add to its answer beyond what each
// item of a source is granted for itself. One item of the e-mail source, a
// message that anybody can send, can make thousands of slices that each
// repeat its origin; each message has a share of its own, and one pool per
// discovery serves what messages need beyond it, so that an inbox of such
// messages cannot make an answer the page cannot take, nor lose the
// accounts of every other source with it.
#pragma once

#include <atomic>
#include <cstddef>

namespace vantory::core {

// The pool of one discovery: far beyond what the messages of real inboxes
// need past their own shares, and an answer the page takes in well under a
// second.
inline constexpr std::size_t answer_pool_bytes = std::size_t{48} << 20;

// Shared by every collector of one discovery: they draw on it from threads
// of their own.
class AnswerAllowance {
 public:
  // `longest_service_texts`: ServiceRegistry::longest_service_texts of the
  // registry the discovery resolves services with.
  explicit AnswerAllowance(std::size_t longest_service_texts, std::size_t pool_bytes = answer_pool_bytes) noexcept
      : left_(pool_bytes), longest_service_texts_(longest_service_texts) {}
  AnswerAllowance(const AnswerAllowance&) = delete;
  AnswerAllowance& operator=(const AnswerAllowance&) = delete;

  // Takes `bytes` from the pool when it still holds them all; takes nothing
  // and answers false otherwise.
  bool take(std::size_t bytes) noexcept {
    std::size_t left = left_.load(std::memory_order_relaxed);
    do {
      if (left < bytes) return false;
    } while (!left_.compare_exchange_weak(left, left - bytes, std::memory_order_relaxed));
    return true;
  }

  // What the texts of a registered service may add to an account of it.
  std::size_t longest_service_texts() const noexcept { return longest_service_texts_; }

 private:
  std::atomic<std::size_t> left_;
  std::size_t longest_service_texts_;
};

}  // namespace vantory::core
