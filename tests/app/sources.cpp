/*
 * Builds the inputs the application's tests need, plus one driver that all of them share.
 * SharedDriver is registered once as a global gtest environment. It creates a temporary home and a
 * Driver on first use and ends both in TearDown, driver first; shared_driver, shared_home and
 * test_dir all reach it through that one instance. keepassxc_export writes a KeePass XML file,
 * imports and exports it with keepassxc-cli through the shell, and reports in why_not when it
 * cannot. The *_source, bootstrapped and discover_args helpers assemble the JSON objects the pages
 * send, and canonical sorts the arrays whose order is open so that results compare whole.
 */
#include "sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "driver.h"
#include "fixture.h"

namespace vantory::app::testing {

namespace {

class SharedDriver : public ::testing::Environment {
 public:
  // Created lazily on the first call, so a test program that never asks for the driver starts
  // none.
  Driver& driver() {
    if (!driver_) {
      home_ = std::make_unique<TempDir>();
      driver_ = std::make_unique<Driver>(home_->path());
    }
    return *driver_;
  }
  const fs::path& home() {
    // Called for its side effect: it makes home_ exist before it is dereferenced.
    driver();
    return home_->path();
  }
  // Inside the test program's run, so that a driver that ends badly fails it.
  void TearDown() override {
    // The driver goes first, while the home it runs in still exists.
    driver_.reset();
    home_.reset();
  }

 private:
  std::unique_ptr<TempDir> home_;
  std::unique_ptr<Driver> driver_;
};

// gtest takes ownership of an added environment; the pointer stays usable until the program ends.
SharedDriver* const shared = static_cast<SharedDriver*>(::testing::AddGlobalTestEnvironment(new SharedDriver));

// Escapes text placed in XML element content: a<b&c becomes a&lt;b&amp;c.
std::string xml_escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Wraps s in single quotes for the shell and turns each ' into '\'' (close, escaped quote,
// reopen): a'b becomes 'a'\''b'.
std::string quoted(const std::string& s) {
  std::string out = "'";
  for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Microseconds since 1601-01-01T00:00:00Z.
std::int64_t chromium_time(const util::DateTime& t) {
  // Seconds from 1601-01-01 to 1970-01-01; Unix time 0 thus becomes 11,644,473,600,000,000.
  constexpr std::int64_t seconds_1601_to_1970 = 11'644'473'600;
  // nanos() / 1000 drops any remainder below a microsecond: 1,500 ns adds 1.
  return (t.unix_seconds() + seconds_1601_to_1970) * 1'000'000 + t.nanos() / 1000;
}

}  // namespace

Driver& shared_driver() { return shared->driver(); }
const fs::path& shared_home() { return shared->home(); }
fs::path test_dir() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // A path named "Suite.Test" under the shared home; it is only computed here, not created.
  return shared_home() / (std::string(test->test_suite_name()) + "." + test->name());
}

std::optional<fs::path> keepassxc_export(const fs::path& scratch, const fs::path& csv,
                                         const std::vector<KeePassEntry>& entries, std::string& why_not) {
  // command -v exits non-zero when the tool is not on PATH, so the caller gets a reason instead of
  // a failed run.
  if (std::system("command -v keepassxc-cli >/dev/null 2>&1") != 0) {
    why_not = "keepassxc-cli is not installed (package keepassxc)";
    return std::nullopt;
  }
  std::string xml = R"(<?xml version="1.0" encoding="utf-8" standalone="yes"?>
<KeePassFile><Meta><Generator>vantory tests</Generator><DatabaseName>tests</DatabaseName></Meta>
<Root><Group><UUID>AAAAAAAAAAAAAAAAAAAAAA==</UUID><Name>Root</Name>
)";
  // Each entry's UUID differs from the root group's, and from the other entries', by one character
  // picked by the entry's index.
  const char uuids[] = "BCDEFGHIJKLMNOP";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const KeePassEntry& e = entries[i];
    xml += "<Entry><UUID>AAAAAAAAAAAAAAAAAAAAA" + std::string(1, uuids[i]) + "==</UUID>";
    xml += "<Times><LastModificationTime>" + e.last_modified +
           "</LastModificationTime><CreationTime>2020-01-01T00:00:00Z</CreationTime></Times>";
    xml += "<String><Key>Title</Key><Value>" + xml_escaped(e.title) + "</Value></String>";
    xml += "<String><Key>UserName</Key><Value>" + xml_escaped(e.username) + "</Value></String>";
    // Every entry gets the same password, pw.
    xml += "<String><Key>Password</Key><Value ProtectedValue=\"False\">pw</Value></String>";
    xml += "<String><Key>URL</Key><Value>" + xml_escaped(e.url) + "</Value></String></Entry>\n";
  }
  xml += "</Group></Root></KeePassFile>\n";
  fs::create_directories(scratch);
  write_file(scratch / "in.xml", xml);
  fs::create_directories(csv.parent_path());
  // The tool keeps its settings under HOME; keep them in the scratch folder.
  const std::string d = quoted(scratch.string());
  const std::string command =
      "cd " + d + " && export HOME=" + d + " XDG_CONFIG_HOME=" + d + " XDG_CACHE_HOME=" + d +
      " QT_QPA_PLATFORM=offscreen && "
      "printf 'pw\\npw\\n' | keepassxc-cli import -q -p -t 100 in.xml db.kdbx >/dev/null 2>&1 && "
      "printf 'pw\\n' | keepassxc-cli export -q -f csv db.kdbx > " +
      quoted(csv.string()) + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) {
    why_not = "keepassxc-cli did not write the export";
    return std::nullopt;
  }
  return csv;
}

void write_chromium_history(const fs::path& data_dir, const std::string& id, const std::vector<Visit>& visits) {
  std::vector<browser_history::testing::Visit> rows;
  for (const Visit& v : visits) {
    // Each visit becomes a row of its quoted URL and its time in Chromium microseconds, as decimal
    // text.
    rows.push_back({browser_history::testing::quote(v.url), std::to_string(chromium_time(v.at))});
  }
  browser_history::testing::write_chromium_history(data_dir / id / "History", rows);
}

// Yields
// {"type":"password_manager","config":{"export_file":{"type":format,"details":{"path":…}},"delete_afterwards":…}}.
Value export_source(std::string_view format, const fs::path& path, bool delete_afterwards) {
  Value details = Value::object();
  details.add("path", Value(path.string()));
  Value file = Value::object();
  file.add("type", Value(format));
  file.add("details", std::move(details));
  Value config = Value::object();
  config.add("export_file", std::move(file));
  config.add("delete_afterwards", Value(delete_afterwards));
  Value source = Value::object();
  source.add("type", Value("password_manager"));
  source.add("config", std::move(config));
  return source;
}

Value history_source(const std::vector<std::string>& profiles) {
  Value list = Value::array();
  // Each profile string is parsed as JSON and added as an object, not as a string.
  for (const std::string& p : profiles) list.push_back(json(p));
  Value config = Value::object();
  config.add("browser_profiles", std::move(list));
  Value source = Value::object();
  source.add("type", Value("browser_history"));
  source.add("config", std::move(config));
  return source;
}

Value email_source(std::uint16_t port, std::string_view user, std::string_view password, bool use_llm) {
  Value imap = Value::object();
  imap.add("host", Value("127.0.0.1"));
  imap.add("port", Value(port));
  imap.add("username", Value(user));
  imap.add("password", Value(password));
  imap.add("tls_mode", Value("plain"));
  Value config = Value::object();
  config.add("imap_config", std::move(imap));
  config.add("include_trash", Value(false));
  config.add("use_llm", Value(use_llm));
  Value source = Value::object();
  source.add("type", Value("email_inbox"));
  source.add("config", std::move(config));
  return source;
}

Value bootstrapped(Value data_source, std::uint64_t id) {
  Value v = Value::object();
  v.add("data_source", std::move(data_source));
  v.add("source_id", Value(id));
  return v;
}

Value discover_args(std::vector<Value> sources) {
  Value args = Value::object();
  args.add("bootstrappedDataSources", Value(std::move(sources)));
  // The page's channel 1, given as the object {"__channel":1}.
  args.add("onProgress", json(R"({"__channel":1})"));
  return args;
}

// Rebuilds v bottom-up. Object members keep their order; only arrays under the keys accounts,
// unmatched_slices and sources are sorted.
Value canonical(const Value& v) {
  if (v.is_array()) {
    Value out = Value::array();
    for (const Value& item : v.as_array()) out.push_back(canonical(item));
    return out;
  }
  if (!v.is_object()) return v;
  Value out = Value::object();
  for (const auto& member : v.as_object()) {
    Value value = canonical(member.value);
    if (value.is_array() && (member.key == "accounts" || member.key == "unmatched_slices" || member.key == "sources")) {
      auto& items = value.as_array();
      // Sorted by their dump() text, a total order that needs nothing from the items' shape.
      std::sort(items.begin(), items.end(), [](const Value& a, const Value& b) { return a.dump() < b.dump(); });
    }
    out.add(member.key, std::move(value));
  }
  return out;
}

std::vector<Value> channel_messages(const std::vector<Value>& lines) {
  std::vector<Value> out;
  // of_kind picks the lines of kind "channel"; each must have a "message", which is dereferenced
  // unchecked.
  for (const Value& line : of_kind(lines, "channel")) out.push_back(*line.find("message"));
  return out;
}

Value progress(std::string_view stage, std::uint64_t total, std::uint64_t completed) {
  Value v = Value::object();
  v.add("task_type", Value(stage));
  v.add("total_tasks", Value(total));
  v.add("completed_tasks", Value(completed));
  return v;
}

}  // namespace vantory::app::testing
