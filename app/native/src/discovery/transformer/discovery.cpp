#include "discovery/transformer/discovery.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "discovery/transformer/account.h"
#include "discovery/transformer/unmatched_account_slice.h"
#include "vantory/app/error.h"
#include "vantory/runtime/run_ordered.h"
#include "vantory/runtime/thread_pool.h"

namespace vantory::app::discovery::transformer {

namespace {

namespace json = util::json;

// Less work than this (in elements, or in the origins of unmatched
// services) is written in one pass; more is written in chunks of about this
// much at least, on the shared pool.
constexpr std::size_t work_in_one_pass = 2048;

// Where each chunk of the elements begins, the end last: chunks of about
// equal weight, a few for each thread of the pool.
template <class T, class Weight>
std::vector<std::size_t> chunk_bounds(std::span<const T> elements, const Weight& weight) {
  std::size_t total = 0;
  for (const T& e : elements) total += weight(e);
  const std::size_t chunks =
      std::clamp(total / (work_in_one_pass / 2), std::size_t{1}, 4 * runtime::ThreadPool::shared().size());
  std::vector<std::size_t> bounds{0};
  std::size_t sum = 0;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    sum += weight(elements[i]);
    if (sum * chunks >= bounds.size() * total && i + 1 < elements.size()) bounds.push_back(i + 1);
  }
  bounds.push_back(elements.size());
  return bounds;
}

// The array of the elements, each written by `write_one(out, element)`
// (which a chunk calls from a thread of the pool, so it must be safe to
// call concurrently). Each chunk is written into a text of its own and the
// texts are joined in order: the same bytes as one pass would write.
template <class T, class WriteOne, class Weight>
json::WrittenText write_array(json::TextBuffer& out, std::span<const T> elements, const WriteOne& write_one,
                              const Weight& weight) {
  const auto write_range = [&](json::TextBuffer& to, std::size_t begin, std::size_t end) -> json::WrittenText {
    for (std::size_t i = begin; i < end; ++i) {
      if (i != begin) to.push_back(',');
      TRY(write_one(to, elements[i]));
    }
    return ok;
  };
  out.push_back('[');
  const std::vector<std::size_t> bounds = chunk_bounds(elements, weight);
  if (bounds.size() <= 2) {
    TRY(write_range(out, 0, elements.size()));
  } else {
    std::vector<std::size_t> chunks(bounds.size() - 1);
    std::iota(chunks.begin(), chunks.end(), std::size_t{0});
    auto texts =
        runtime::run_ordered(std::move(chunks), [&](std::size_t chunk) -> Result<json::TextBuffer, json::WriteError> {
          json::TextBuffer text;
          TRY(write_range(text, bounds[chunk], bounds[chunk + 1]));
          return text;
        });
    // Nothing here asks a chunk to stop, so none ends without its text.
    if (texts.size() != bounds.size() - 1) throw BrokenInvariant("Expected every chunk of the answer written");
    for (std::size_t chunk = 0; chunk < texts.size(); ++chunk) {
      if (chunk != 0) out.push_back(',');
      out.append(TRY(std::move(texts[chunk])));
    }
  }
  out.push_back(']');
  return ok;
}

}  // namespace

json::WrittenText write_discovery(json::TextBuffer& out, const Context& context,
                                  std::span<const core::Account> accounts,
                                  std::span<const core::UnmatchedAccountSlice> unmatched) {
  json::ObjectText object(out);
  TRY(write_array(
      object.key("accounts"), accounts,
      [&context](json::TextBuffer& to, const core::Account& account) {
        return to_json_text(to, from_core(context, account));
      },
      [](const core::Account&) { return std::size_t{1}; }));
  const std::vector<UnmatchedAccountSlice> services = from_core(context, unmatched);
  TRY(write_array(
      object.key("unmatched_slices"), std::span(services),
      [](json::TextBuffer& to, const UnmatchedAccountSlice& s) { return json::write_text(to, s); },
      [](const UnmatchedAccountSlice& s) { return 1 + s.sources.size(); }));
  object.close();
  return ok;
}

}  // namespace vantory::app::discovery::transformer
