// IMAP server responses: bytes from the network, read incrementally.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/check.h"
#include "vantory/imap/response_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The whole input as one response.
  (void)vantory::imap::parse_response(bytes);

  // The input as a stream, arriving in pieces whose size the first byte
  // chooses, under small caps so that they are reached.
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const vantory::imap::ReaderLimits limits{.max_literal = 4096, .max_line = 8192, .max_response = 12288};
  vantory::imap::ResponseReader reader(limits);
  bool capped = false;
  for (std::size_t at = 1; at < size; at += piece) {
    reader.feed(bytes.substr(at, piece));
    while (auto next = reader.next()) {
      if (!*next) {
        // A passed cap ends the reading for good, and nothing is held after it.
        const std::string_view message = next->error().message;
        capped = capped || message.find(" at byte ") == std::string_view::npos;
        break;
      }
    }
    // What is held of an incomplete response stays within the cap and the
    // piece that has just arrived.
    FUZZ_CHECK(reader.partial_size() <= limits.max_response + piece);
    if (capped) FUZZ_CHECK(reader.partial_size() == 0 && reader.next() && !*reader.next());
  }
  return 0;
}
