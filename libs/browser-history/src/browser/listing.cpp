/*
 * Sends profile listing and install checks to the Chromium family or to Firefox, according to the
 * browser. A family's listing error is wrapped together with the browser that was asked.
 */
#include "vantory/browser_history/browser/listing.h"

#include "browser/families.h"
#include "vantory/browser_history/browser/paths.h"

namespace vantory::browser_history {

namespace fs = std::filesystem;

Result<std::vector<Profile>, BrowserGetProfilesError> get_profiles(Browser browser) {
  // Every browser outside the Chromium family is handled as Firefox.
  if (is_chromium_family(browser)) {
    auto profiles = chromium::list_profiles(browser);
    if (!profiles) return Err{BrowserGetProfilesError{browser, std::move(profiles).error()}};
    return std::move(profiles).value();
  }
  auto profiles = firefox::list_profiles();
  if (!profiles) return Err{BrowserGetProfilesError{browser, std::move(profiles).error()}};
  return std::move(profiles).value();
}

bool is_installed(Browser browser) {
  const auto dir = is_chromium_family(browser) ? chromium::user_data_dir(browser) : firefox::data_dir();
  if (!dir) return false;
  std::error_code ec;
  // The error_code overload of status turns any failure into a non-existent status, so a directory
  // that cannot be stat'ed answers false instead of throwing.
  return fs::exists(fs::status(*dir, ec));
}

}  // namespace vantory::browser_history
