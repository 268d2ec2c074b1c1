// The application configuration compiled into the program: the product, the
// five windows and their pages, the content security policy of the pages and
// which window may call which command.
#pragma once

#include <string_view>

#include "vantory/shell/app_config.h"

namespace vantory::app {

inline constexpr std::string_view product_name = "Vantory";
inline constexpr std::string_view product_version = "1.0.1";
// Also the name of the application data directory.
inline constexpr std::string_view app_identifier = "app.vantory";

// The product's web site, opened from the Help menu.
inline constexpr std::string_view website_url = "https://vantory.app/";

const shell::AppConfig& app_config();

}  // namespace vantory::app
