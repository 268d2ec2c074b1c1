// What the mail of one discovery may add to its answer. A message is
// evidence that anybody can send, and one message can make thousands of
// account slices that each repeat its origin, its Subject with it: left
// alone, an inbox of such messages makes an answer the page cannot take,
// and the accounts of every other source are lost with it.
//
// So every slice is counted as the answer will write it before it is kept:
// its texts byte for byte as the writer writes them, its origin once for
// each value of its account it supports, and the records around it only
// where it makes them (a new account, a service met for the first time).
// The count is an upper bound of what the answer writes for the slices the
// mail made. What is counted is then granted in this order:
//  - a small message (its slices together take at most `small_message`)
//    takes from the whole ceiling: nearly every real message is one, and
//    keeps its slices to the end;
//  - any other message has a share of its own for slices of an ordinary
//    size, a smaller one the more recipients it pairs with sender domains
//    beyond `share_pairs`;
//  - what it needs beyond that comes out of one pool per discovery;
//  - shares and pool alike stop short of the ceiling by the reserve that
//    small messages keep;
//  - and a message never adds more than its own limits.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "domain_map.h"
#include "vantory/core/service_registry.h"

namespace vantory::core {

struct AnswerLimits {
  // All the mail of one discovery adds, counted: an answer the page takes,
  // and beyond a real inbox (an ordinary message to an account met before
  // counts under a kilobyte, so 200,000 of them stay below).
  std::size_t ceiling = std::size_t{256} << 20;
  // The last part of the ceiling, which only small messages take.
  std::size_t small_message_reserve = std::size_t{64} << 20;
  std::size_t small_message = std::size_t{16} << 10;
  // What messages beyond their shares take together.
  std::size_t pool = std::size_t{48} << 20;
  // A message's share, for slices of at most `ordinary_slice`. One that
  // pairs more than `share_pairs` recipients with sender domains is no
  // ordinary message: its share is that part of it.
  std::size_t share = std::size_t{256} << 10;
  std::size_t share_pairs = 256;
  std::size_t ordinary_slice = std::size_t{16} << 10;
  // What one message adds at most, whatever is left.
  std::size_t message_slices = 10'000;
  std::size_t message_bytes = std::size_t{32} << 20;
};
inline constexpr AnswerLimits answer_limits{};

// What of a slice the answer writes.
struct SliceShape {
  std::optional<std::string_view> email;
  std::optional<std::string_view> username;
  std::string_view domain;  // its service hint's
  bool last_use = false;
  std::size_t origin_bytes = 0;  // its origin as the answer writes it
};

// One per discovery, shared by its e-mail sources, which draw on it from
// threads of their own.
class AnswerAllowance {
 public:
  // `registry`: the one the discovery resolves services with.
  explicit AnswerAllowance(std::shared_ptr<const ServiceRegistry> registry);
  ~AnswerAllowance();
  AnswerAllowance(const AnswerAllowance&) = delete;
  AnswerAllowance& operator=(const AnswerAllowance&) = delete;

  // The limit that refused a slice: the message's own, the pool beyond the
  // shares, or the ceiling of the discovery.
  enum class Refusal { none, message, pool, ceiling };

 private:
  struct Service {
    std::size_t record_bytes = 0;  // as the service of an account or of a group
    std::size_t accounts = 0;      // the accounts kept slices made of it
    std::size_t shared_bytes = 0;  // the origins of the last uses its accounts share
    bool unmatched = false;        // its group of slices without an account is counted
  };
  // A slice's service: met before (under this domain, or under another of
  // its registered entry), or not yet.
  struct Found {
    std::size_t index;  // in services_; services_.size() for one not met yet
    bool by_domain;     // met under this domain
    const ServiceInformation* entry;
    Service service;
  };
  // What a slice adds, with what keeping it changes.
  struct Price {
    std::size_t bytes = 0;
    Found found;
    std::string account;  // its account's key; empty without an account
  };

 public:
  // What one source kept and left out.
  struct Counts {
    std::size_t slices = 0;  // kept
    std::size_t bytes = 0;   // what they add to the answer at most
    // The messages that lost slices and the slices they lost, by the
    // limit that refused them (Refusal::message onwards).
    std::array<std::size_t, 3> messages_cut{};
    std::array<std::size_t, 3> slices_left_out{};
  };

  // One source's draw on the allowance.
  class Source {
   public:
    explicit Source(AnswerAllowance& discovery) noexcept : discovery_(&discovery) {}
    const Counts& counts() const noexcept { return counts_; }

   private:
    friend class AnswerAllowance;
    AnswerAllowance* discovery_;
    Counts counts_;
  };

  // The slices of one message, granted in order. Other sources wait while
  // it lives: what a slice adds depends on the slices kept before it.
  class Message {
   public:
    // `shape_of(k)`: the k-th of its `pairs` slices.
    Message(Source& source, std::size_t pairs, const std::function<SliceShape(std::size_t)>& shape_of);
    ~Message();
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    // Keeps the next slice, or says which limit refuses it.
    Refusal take(const SliceShape& slice);

   private:
    Source* source_;
    std::unique_lock<std::mutex> lock_;
    std::size_t pairs_;
    // The first slice's price, found while summing the message up: nothing
    // is kept in between, so it holds when that slice is taken.
    std::optional<Price> first_;
    bool small_ = false;
    std::size_t share_left_ = 0;
    std::size_t taken_ = 0;
    std::size_t slices_ = 0;
    Refusal refused_ = Refusal::none;
  };

 private:
  Found find_service(std::string_view domain) const;
  // What the slice adds, given the slices kept so far.
  Price price(const SliceShape& slice) const;
  // Takes note of a kept slice.
  void keep(const SliceShape& slice, Price price);
  std::size_t service_record_bytes(const ServiceInformation& entry) const;

  std::shared_ptr<const ServiceRegistry> registry_;
  std::mutex mutex_;
  std::size_t ceiling_left_;
  std::size_t pool_left_;
  // What the kept slices made: their services (by domain, and a
  // registered one by its entry too) and their accounts.
  std::vector<Service> services_;
  std::unordered_map<std::string, std::size_t, detail::TransparentStringHash, std::equal_to<>> service_of_domain_;
  std::unordered_map<const ServiceInformation*, std::size_t> service_of_entry_;
  std::unordered_set<std::string, detail::TransparentStringHash, std::equal_to<>> accounts_;
  // Registered services' records, measured once each.
  mutable std::unordered_map<const ServiceInformation*, std::size_t> entry_bytes_;
};

}  // namespace vantory::core
