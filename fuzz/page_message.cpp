// What a page hands the shell: the text of a command call, and the address
// of every request on the app scheme.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app_scheme.h"
#include "bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto message = vantory::shell::gtk::decode_page_message(text)) {
    (void)vantory::shell::gtk::encode_answer(vantory::shell::Answer::resolve(message->args));
  }
  if (auto path = vantory::shell::gtk::app_asset_path(text)) {
    // A served path is plain names: it never climbs out of the assets.
    std::string_view rest = *path;
    for (;;) {
      const auto slash = rest.find('/');
      const std::string_view segment = rest.substr(0, slash);
      if (segment.empty() || segment == "." || segment == "..") __builtin_trap();
      if (slash == std::string_view::npos) break;
      rest = rest.substr(slash + 1);
    }
  }
  return 0;
}
