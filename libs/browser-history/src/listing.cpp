/*
 * Sends profile listing and installation checks to the Chromium-family or Firefox code by browser.
 * It also writes listing errors as JSON tagged with the browser's name.
 */
#include "vantory/browser_history/listing.h"

#include "chromium/chromium.h"
#include "firefox/firefox.h"

namespace vantory::browser_history {

namespace fs = std::filesystem;

Result<std::vector<Profile>, BrowserGetProfilesError> get_profiles(Browser browser) {
  if (is_chromium_family(browser)) {
    auto profiles = chromium::list_profiles(browser);
    if (!profiles) return Err{BrowserGetProfilesError{browser, std::move(profiles).error()}};
    return std::move(profiles).value();
  }
  // Every browser outside the Chromium family is listed by the Firefox code, which takes no
  // browser.
  auto profiles = firefox::list_profiles();
  if (!profiles) return Err{BrowserGetProfilesError{browser, std::move(profiles).error()}};
  return std::move(profiles).value();
}

util::json::Written to_json(const BrowserGetProfilesError& e) {
  return util::json::write_tagged("type", name_of(e.browser), "details",
                                  TRY(std::visit([](const auto& inner) { return util::json::write(inner); }, e.error)));
}

bool is_installed(Browser browser) {
  const auto dir = is_chromium_family(browser) ? chromium::user_data_dir(browser) : firefox::data_dir();
  if (!dir) return false;
  std::error_code ec;
  // A status error is caught in ec and never throws, so an unreadable directory counts as not
  // installed.
  return fs::exists(fs::status(*dir, ec));
}

}  // namespace vantory::browser_history
