// Both settings files as the user's system may have them: special files in
// their place, links to files kept elsewhere, what interrupted saves left,
// and the folders the first save creates.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "driver.h"
#include "ended_process.h"
#include "special_files.h"

namespace vantory::app::testing {
namespace {

namespace fs = std::filesystem;
using ::vantory::testing::FileKind;

// Kept in the versioned envelope with values that differ from every default, so an answer shows
// whether the file was read.
const std::string stored_preferences =
    R"({"version":"v1","data":{"minimumConfidence":7,"unusedAccountThresholdDays":30,)"
    R"("rarelyUsedAccountMaxDifferentDays":2,"locale":"de","advancedMode":true}})";
// The data the program answers with when it reads no preferences file; it has no envelope because
// answers carry only the data part.
const std::string default_preferences =
    R"({"minimumConfidence":100,"unusedAccountThresholdDays":356,"rarelyUsedAccountMaxDifferentDays":3,)"
    R"("locale":"en","advancedMode":false})";
// One rule; the rules file holds it inside envelope(), just as the preferences file holds its
// data.
const std::string stored_rules =
    R"([{"predicate":{"type":"operator","condition":{"field":{"data_source":"browser_history","field":"url"},)"
    R"("operator":{"type":"contains","options":{"type":"string","value":"login"}}}},)"
    R"("action":{"type":"ignore","priority":10}}])";

// Wraps data in the v1 envelope: envelope("[]") gives {"version":"v1","data":[]}.
std::string envelope(const std::string& data) { return R"({"version":"v1","data":)" + data + "}"; }

// Dereferences the "data" member unchecked, so file_text must be an object that has one.
Value data_of(const std::string& file_text) { return *json(file_text).find("data"); }

TEST(SettingsFiles, OnlyRegularFilesAreReadAndNothingElseHoldsTheStart) {
  // A refused file never blocks; a start that hung would fail the driver's
  // wait for its first lines.
  for (const FileKind kind : ::vantory::testing::file_kinds) {
    // A fresh home for each kind, so no file placed for an earlier kind is seen.
    TempDir home;
    const fs::path dir = home.path() / ".local/share/app.vantory";
    fs::create_directories(dir);
    ::vantory::testing::place(kind, dir / "preferences.json",
                              [](const fs::path& p) { write_file(p, stored_preferences); });
    ::vantory::testing::place(kind, dir / "filter_rules.json",
                              [](const fs::path& p) { write_file(p, envelope(stored_rules)); });
    // LANG is pinned to en, matching the "locale":"en" of the expected defaults.
    Driver driver(home.path(), {.env = {{"LANG", "en"}}});
    ASSERT_TRUE(driver.ready()) << ::vantory::testing::name_of(kind);
    const bool read = ::vantory::testing::is_read(kind);
    EXPECT_EQ(driver.answer("main", "app_preferences_get_preferences"),
              answer_line(true, read ? data_of(stored_preferences) : json(default_preferences)))
        << ::vantory::testing::name_of(kind);
    // A rules file that is not read yields an empty list.
    EXPECT_EQ(driver.answer("filter_rules", "app_filter_rules_get_filter_rules"),
              answer_line(true, read ? json(stored_rules) : Value::array()))
        << ::vantory::testing::name_of(kind);
  }
}

TEST(SettingsFiles, ALinkedSettingsFileIsWrittenThroughItsLink) {
  TempDir home;
  const fs::path dir = home.path() / ".local/share/app.vantory";
  const fs::path dotfiles = home.path() / "dotfiles";
  fs::create_directories(dir);
  write_file(dotfiles / "vantory-preferences.json", stored_preferences);
  write_file(dotfiles / "vantory-rules.json", envelope("[]"));
  // The relative target resolves from dir: three levels up is home, then dotfiles. The rules link
  // below is absolute, so both forms of link are covered.
  fs::create_symlink("../../../dotfiles/vantory-preferences.json", dir / "preferences.json");
  fs::create_symlink(dotfiles / "vantory-rules.json", dir / "filter_rules.json");

  Driver driver(home.path());
  EXPECT_EQ(driver.answer("main", "app_preferences_get_preferences"), answer_line(true, data_of(stored_preferences)));
  // Only minimumConfidence changes; the other stored values (30, 2, de, true) must come back
  // unchanged in the target.
  EXPECT_EQ(driver.answer("preferences", "app_preferences_set_preference_minimum_confidence", json(R"({"value":9})")),
            answer_line(true, Value()));
  Value args = Value::object();
  args.add("filterRules", json(stored_rules));
  EXPECT_EQ(driver.answer("filter_rules", "app_filter_rules_set_filter_rules", args), answer_line(true, Value()));

  // The links stay links, and their targets hold what was saved.
  EXPECT_TRUE(fs::is_symlink(dir / "preferences.json"));
  EXPECT_TRUE(fs::is_symlink(dir / "filter_rules.json"));
  EXPECT_EQ(read_file(dotfiles / "vantory-preferences.json"),
            R"({"version":"v1","data":{"minimumConfidence":9,"unusedAccountThresholdDays":30,)"
            R"("rarelyUsedAccountMaxDifferentDays":2,"locale":"de","advancedMode":true}})");
  EXPECT_EQ(read_file(dotfiles / "vantory-rules.json"), envelope(stored_rules));
  // No temporary file stays on either side.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
  EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles), fs::directory_iterator()), 2);

  // A link to something else is not written through: it is kept as the
  // backup and a plain file takes its place.
  fs::remove(dir / "preferences.json");
  // /dev/zero is not a regular file, so this link is not one to write through.
  fs::create_symlink("/dev/zero", dir / "preferences.json");
  EXPECT_EQ(driver.answer("preferences", "app_preferences_set_preference_minimum_confidence", json(R"({"value":8})")),
            answer_line(true, Value()));
  // symlink_status looks at the entry itself, so a link still in place would fail this check.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "preferences.json")));
  EXPECT_EQ(fs::read_symlink(dir / "preferences.json.bak"), "/dev/zero");
}

TEST(SettingsFiles, AtStartTheTemporaryFilesOfEndedSavesGoAndNothingElse) {
  TempDir home;
  const fs::path dir = home.path() / ".local/share/app.vantory";
  // ended_process supplies the pid for names that must be removed; the test's own pid, still
  // running, names one that must stay.
  const std::string ended = std::to_string(::vantory::testing::ended_process());
  const std::string running = std::to_string(::getpid());
  const std::string gone[] = {".preferences.json.tmp-" + ended + "-Ab3xYz",
                              ".filter_rules.json.tmp-" + ended + "-000000"};
  const std::string kept[] = {
      ".preferences.json.tmp-" + running + "-Ab3xYz",  // a save that may still run
      ".preferences.json.tmp-" + ended + "-Ab3xY",     // not our naming
      ".preferences.json.backup",
      ".other.json.tmp-" + ended + "-Ab3xYz",
      "preferences.json",
  };
  for (const std::string& name : gone) write_file(dir / name, stored_preferences);
  for (const std::string& name : kept) write_file(dir / name, stored_preferences);

  // The clean-up happens during start, so ready() must return before the names are checked.
  Driver driver(home.path());
  ASSERT_TRUE(driver.ready());
  for (const std::string& name : gone) EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
}

TEST(SettingsFiles, OnlyTheApplicationsOwnDataDirectoryIsPrivate) {
  // The folders above it are every program's: they get the umask's mode.
  const mode_t saved = ::umask(022);
  TempDir home;
  {
    // Scoped so the driver ends before the umask is restored and the modes are read.
    Driver driver(home.path());
    // This save creates the data folder and its parents.
    driver.answer("preferences", "app_preferences_set_preference_advanced_mode", json(R"({"value":true})"));
  }
  ::umask(saved);
  const auto mode = [](const fs::path& p) {
    struct stat info {};
    // A missing path gives 0 and fails the comparisons; the mask 07777 keeps the permission,
    // setuid, setgid and sticky bits and drops the file type.
    return ::stat(p.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  };
  EXPECT_EQ(mode(home.path() / ".local"), 0755u);
  EXPECT_EQ(mode(home.path() / ".local/share"), 0755u);
  EXPECT_EQ(mode(home.path() / ".local/share/app.vantory"), 0700u);
}

}  // namespace
}  // namespace vantory::app::testing
