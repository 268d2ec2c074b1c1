#include "detail/idna.h"

#include <unicode/uidna.h>

#include <cstdint>
#include <memory>

#include "detail/ascii.h"
#include "vantory/util/broken_invariant.h"

namespace vantory::url::detail {
namespace {

// Non-transitional, CheckBidi and CheckJoiners on; UseSTD3ASCIIRules off
// (no UIDNA_USE_STD3_RULES). CheckHyphens and VerifyDnsLength are off in the
// URL Standard, which ICU cannot be told: their errors are masked instead.
constexpr std::uint32_t idna_options = UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ;
constexpr std::uint32_t ignored_errors = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN |
                                         UIDNA_ERROR_HYPHEN_3_4 | UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                         UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;
// Enough for any real domain; longer ones take a second call.
constexpr std::int32_t stack_capacity = 256;

struct IdnaCloser {
  void operator()(UIDNA* idna) const noexcept { uidna_close(idna); }
};

// ICU's IDNA objects are immutable once opened and safe to share between threads.
const UIDNA* uts46() {
  static const std::unique_ptr<UIDNA, IdnaCloser> instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(idna_options, &status);
    if (U_FAILURE(status)) {
      throw util::BrokenInvariant(std::string("ICU UTS #46 unavailable: ") + u_errorName(status));
    }
    return std::unique_ptr<UIDNA, IdnaCloser>(idna);
  }();
  return instance.get();
}

// An ASCII label starting with "xn--" must be decoded and checked by ICU.
bool has_ace_label(std::string_view domain) noexcept {
  std::size_t start = 0;
  while (start < domain.size()) {
    const std::size_t dot = domain.find('.', start);
    const std::size_t end = dot == std::string_view::npos ? domain.size() : dot;
    if (end - start >= 4 && ascii_iequals(domain.substr(start, 4), "xn--")) return true;
    start = end + 1;
  }
  return false;
}

bool is_ascii(std::string_view text) noexcept {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

util::Result<void, ParseError> domain_to_ascii(std::string_view domain, std::string& out) {
  const ParseError invalid{ParseErrorKind::invalid_domain};
  out.clear();
  // UTS #46 maps ASCII only by lower-casing it (with STD3 rules off), so
  // plain ASCII names, nearly all of them, skip ICU.
  if (is_ascii(domain) && !has_ace_label(domain)) {
    out.resize(domain.size());
    for (std::size_t i = 0; i < domain.size(); ++i) out[i] = ascii_lower(domain[i]);
    return util::ok;
  }

  if (domain.size() > static_cast<std::size_t>(INT32_MAX)) return util::Err{invalid};
  char stack[stack_capacity];
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode status = U_ZERO_ERROR;
  const auto length = static_cast<std::int32_t>(domain.size());
  std::int32_t written = uidna_nameToASCII_UTF8(uts46(), domain.data(), length, stack, stack_capacity, &info, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(static_cast<std::size_t>(written));
    info = UIDNA_INFO_INITIALIZER;
    status = U_ZERO_ERROR;
    written = uidna_nameToASCII_UTF8(uts46(), domain.data(), length, out.data(), written, &info, &status);
    if (U_FAILURE(status)) return util::Err{invalid};
    out.resize(static_cast<std::size_t>(written));
  } else if (U_FAILURE(status)) {
    return util::Err{invalid};
  } else {
    out.assign(stack, static_cast<std::size_t>(written));
  }
  if ((info.errors & ~ignored_errors) != 0 || out.empty()) return util::Err{invalid};
  return util::ok;
}

}  // namespace vantory::url::detail
