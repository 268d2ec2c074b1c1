/*
 * Turns an app-scheme address into an asset path, and decompresses asset bytes. The path check
 * lowercases the address only as far as the origin prefix, cuts off query and fragment, and
 * percent-decodes the rest. It then refuses any empty, "." or ".." segment, or any segment holding
 * NUL or a backslash. Decoding comes first, so an encoded "%2e%2e" is refused too. The decoder
 * drains its output through a fixed buffer until the stream ends.
 */
#include "app_scheme.h"

#include <brotli/decode.h>
#include <glib.h>

#include <memory>

namespace vantory::shell::gtk {

std::optional<std::string> app_asset_path(std::string_view uri) {
  const std::string prefix = std::string(app_origin) + "/";
  if (uri.size() < prefix.size()) return std::nullopt;
  // Scheme and host compare without regard to ASCII case, as URL parsers do.
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (g_ascii_tolower(uri[i]) != prefix[i]) return std::nullopt;
  }
  std::string_view path = uri.substr(prefix.size());
  path = path.substr(0, path.find_first_of("?#"));
  std::string decoded;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // A '%' is decoded only with two hex digits after it; "%4" at the end or "%zz" is kept as
    // literal characters.
    if (path[i] == '%' && i + 2 < path.size() && g_ascii_isxdigit(path[i + 1]) && g_ascii_isxdigit(path[i + 2])) {
      decoded.push_back(static_cast<char>(g_ascii_xdigit_value(path[i + 1]) * 16 + g_ascii_xdigit_value(path[i + 2])));
      i += 2;
    } else {
      decoded.push_back(path[i]);
    }
  }
  // Every segment must be a plain name: no "..", no empty or "." segments
  // that could alias another file, no NUL or backslash.
  std::string_view rest = decoded;
  while (true) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    if (segment.empty() || segment == "." || segment == ".." ||
        segment.find_first_of(std::string_view("\0\\", 2)) != std::string_view::npos) {
      return std::nullopt;
    }
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  return decoded;
}

util::Result<std::string, std::string> brotli_decompress(std::string_view compressed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return util::Err{std::string("out of memory")};
  std::string out;
  auto* next_in = reinterpret_cast<const std::uint8_t*>(compressed.data());
  std::size_t available_in = compressed.size();
  std::uint8_t buffer[16384];
  // Each round writes at most 16384 bytes, and what was written is appended to out.
  // NEEDS_MORE_OUTPUT loops again with the buffer free. NEEDS_MORE_INPUT means the whole input was
  // given and the stream still did not end.
  for (;;) {
    std::uint8_t* next_out = buffer;
    std::size_t available_out = sizeof buffer;
    const auto result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0) return util::Err{std::string("data after the end of the stream")};
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT: continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT: return util::Err{std::string("truncated stream")};
      case BROTLI_DECODER_RESULT_ERROR:
      default: return util::Err{std::string(BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())))};
    }
  }
}

}  // namespace vantory::shell::gtk
