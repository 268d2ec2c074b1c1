// The application configuration the shell is started with: the product, the
// windows and their pages, the content security policy and which window may
// call which command. The program's own configuration is data in the
// application library; the shell only reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantory::shell {

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct WindowConfig {
  std::string label;  // "main", "notices", ...
  std::string page;   // path under the app scheme, e.g. "screen/main.html"
  std::string title;  // the first title; the program retitles windows
  Size size;          // logical pixels
  std::optional<Size> min_size;
  bool create_at_start = false;
  bool resizable = true;
  bool file_drop = true;              // native file drop events reach the page
  std::optional<std::string> parent;  // label of the transient parent
};

// One command and the windows that may call it.
struct Grant {
  std::string command;               // e.g. "vantory_discover", "plugin:dialog|confirm"
  std::vector<std::string> windows;  // window labels
};

struct AppConfig {
  std::string product_name;  // "Vantory"
  std::string version;       // "1.0.1"
  std::string identifier;    // "app.vantory"
  std::vector<WindowConfig> windows;
  std::string content_security_policy;  // the header value served with every page
  std::vector<Grant> grants;
  // The application's icon as PNG data, for every window and the about
  // dialog; empty for none.
  std::string_view icon_png;

  const WindowConfig* window(std::string_view label) const;
  // Whether the window with this label may call the command.
  bool allows(std::string_view window_label, std::string_view command) const;
};

}  // namespace vantory::shell
