// Real sources for the application's tests, built in a test's home
// directory: a KeePassXC export written by keepassxc-cli, Chromium profiles
// with their history databases, and the JSON the pages send for them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantory/util/date_time.h"
#include "vantory/util/json/value.h"

namespace vantory::app::testing {

namespace fs = std::filesystem;
using util::json::Value;

// The header lines of the two export formats.
inline constexpr std::string_view keepassxc_header =
    R"("Group","Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified","Created")";
inline constexpr std::string_view apple_passwords_header = "Title,URL,Username,Password,Notes,OTPAuth";

struct KeePassEntry {
  std::string title, username, url;
  std::string last_modified;  // e.g. 2023-05-06T07:08:09Z
};

// Writes a KeePass database with these entries through keepassxc-cli and
// exports it as CSV to `csv`. None (with the reason in `why_not`) where
// the tool is missing or fails.
std::optional<fs::path> keepassxc_export(const fs::path& scratch, const fs::path& csv,
                                         const std::vector<KeePassEntry>& entries, std::string& why_not);

struct Visit {
  std::string url;
  util::DateTime at;
};

// A Chromium profile `id` under the browser's data directory (e.g.
// ~/.config/chromium): its "History" database with these visits. The
// profiles' "Local State" is written separately (local_state of the
// browser-history fixtures).
void write_chromium_history(const fs::path& data_dir, const std::string& id, const std::vector<Visit>& visits);

// {"type":"password_manager","config":{…}}
Value export_source(std::string_view format, const fs::path& path, bool delete_afterwards = false);
// {"type":"browser_history","config":{"browser_profiles":[…]}}, each profile
// {"browser", "profile": {"name", "id", "is_default"}} given as JSON text.
Value history_source(const std::vector<std::string>& profiles);
// {"type":"email_inbox","config":{…}}
Value email_source(std::uint16_t port, std::string_view user, std::string_view password, bool use_llm = false);

Value bootstrapped(Value data_source, std::uint64_t id);
// The arguments of vantory_discover with the page's channel 1.
Value discover_args(std::vector<Value> sources);

// The same value with the arrays whose order is left open ("accounts",
// "unmatched_slices", "sources" and the records of the errors store)
// sorted, so two results compare whole.
Value canonical(const Value& v);

// The "message"s of the channel lines, in order.
std::vector<Value> channel_messages(const std::vector<Value>& lines);
// {"task_type","total_tasks","completed_tasks"}
Value progress(std::string_view stage, std::uint64_t total, std::uint64_t completed);

}  // namespace vantory::app::testing
