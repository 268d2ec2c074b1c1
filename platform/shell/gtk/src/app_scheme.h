// The `app` URI scheme: pages and their files, served from the assets
// compiled into the program.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vantory/shell/assets.h"
#include "vantory/util/result.h"

namespace vantory::shell::gtk {

inline constexpr std::string_view app_scheme = "app";
inline constexpr std::string_view app_origin = "app://localhost";

// The asset path of an app-scheme address ("app://localhost/screen/main.html"
// gives "screen/main.html"), or nullopt for any other address: another
// scheme, another host, user information, a port, or a path that climbs out
// with "..". Query and fragment are ignored.
std::optional<std::string> app_asset_path(std::string_view uri);

// Whether pages at this address may talk to the shell.
inline bool is_app_page(std::string_view uri) { return app_asset_path(uri).has_value(); }

// The decompressed bytes of a Brotli stream, or the decoder's complaint.
util::Result<std::string, std::string> brotli_decompress(std::string_view compressed);

}  // namespace vantory::shell::gtk
