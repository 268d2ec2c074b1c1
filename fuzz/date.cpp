// Date readers: whatever reads, written as RFC 3339 (either ending), reads
// back to the same instant.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/check.h"
#include "vantory/util/date_time.h"

namespace {

namespace util = vantory::util;

// Three round trips of one instant, the Z form, the offset form and the civil breakdown rebuilt
// through from_civil, must each succeed and compare equal to t, so a writer whose text its own
// reader rejects aborts here.
void written_forms_read_back(const util::DateTime& t) {
  const auto z = util::parse_rfc3339(t.to_rfc3339_z());
  FUZZ_CHECK(z);
  FUZZ_CHECK(*z == t);
  const auto offset = util::parse_rfc3339(t.to_rfc3339_offset());
  FUZZ_CHECK(offset);
  FUZZ_CHECK(*offset == t);
  const auto civil = t.to_civil();
  const auto from_civil = util::DateTime::from_civil(civil);
  FUZZ_CHECK(from_civil);
  FUZZ_CHECK(*from_civil == t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Both readers feed the same checks, so an instant read from an RFC 5322 date must also survive
  // writing as RFC 3339.
  if (const auto t = util::parse_rfc3339(text)) written_forms_read_back(*t);
  if (const auto t = util::parse_rfc5322(text)) written_forms_read_back(*t);
  return 0;
}
