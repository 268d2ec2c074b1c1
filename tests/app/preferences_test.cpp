// The preferences: defaults, the stored file, the setters and their event,
// and what a failed or interrupted save leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "driver.h"
#include "special_files.h"

namespace vantory::app::testing {
namespace {

namespace fs = std::filesystem;

// Every setter emits its event under this name, and event() builds the expected line with it.
constexpr std::string_view event_name = "app://preferences/update";

// Keys are added in the order the file stores them, so settings_file_text of this record matches
// the saved text byte for byte.
Value preferences(int confidence, int days, int rarely, std::string_view locale, bool advanced) {
  Value v = Value::object();
  v.add("minimumConfidence", Value(confidence));
  v.add("unusedAccountThresholdDays", Value(days));
  v.add("rarelyUsedAccountMaxDifferentDays", Value(rarely));
  v.add("locale", Value(locale));
  v.add("advancedMode", Value(advanced));
  return v;
}

Value event(Value payload) {
  Value v = Value::object();
  v.add("kind", Value("event"));
  v.add("event", Value(event_name));
  v.add("payload", std::move(payload));
  return v;
}

// The text of the first submenu, which tells the language of the menu.
std::string edit_menu_text(const std::vector<Value>& lines) {
  const auto menus = of_kind(lines, "menu");
  // A text no menu can have, so a missing menu line fails the comparison readably.
  if (menus.empty()) return "(no menu)";
  // Uses the last menu line, the one in force, and its first submenu.
  return menus.back().find("menu")->find("submenus")->as_array().at(0).find("text")->as_string();
}

TEST(Preferences, DefaultsTakeTheSystemLocale) {
  // LC_ALL wins over LC_MESSAGES and LANG (de_CH.UTF-8 gives de-CH) and LC_MESSAGES over LANG
  // (sr_RS@latin gives sr-RS); a non-empty LANGUAGE comes first and its first entry counts, so
  // de:en gives de and :de gives an empty locale; an empty LANGUAGE and the last case's bytes fall
  // through; an underscore becomes a hyphen and the encoding or @ suffix goes; with nothing set
  // the locale is en.
  const struct {
    std::map<std::string, std::string> env;
    std::string locale;
    // The menu is German only when the locale is de or a de region; C, pt-BR, sr-RS and the empty
    // locale get English.
    std::string edit_menu;
  } cases[] = {
      {{}, "en", "Edit"},
      {{{"LANGUAGE", "de:en"}}, "de", "Bearbeiten"},
      {{{"LANG", "de_AT.UTF-8"}}, "de-AT", "Bearbeiten"},
      {{{"LC_ALL", "C"}}, "C", "Edit"},
      {{{"LANGUAGE", ""}, {"LC_ALL", "pt_BR"}}, "pt-BR", "Edit"},
      {{{"LANGUAGE", ":de"}}, "", "Edit"},
      {{{"LC_MESSAGES", "sr_RS@latin"}, {"LANG", "de_DE.UTF-8"}}, "sr-RS", "Edit"},
      {{{"LC_ALL", "de_CH.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "it_IT"}}, "de-CH", "Bearbeiten"},
      {{{"LANGUAGE", "\xff\xfe"}, {"LANG", "de"}}, "de", "Bearbeiten"},
  };
  for (const auto& c : cases) {
    TempDir home;
    Driver driver(home.path(), {.env = c.env});
    ASSERT_TRUE(driver.ready());
    // Defaults: confidence 100, 356 days, 3 different days, the system locale and advanced mode
    // off.
    EXPECT_EQ(driver.answer("notices", "app_preferences_get_preferences"),
              answer_line(true, preferences(100, 356, 3, c.locale, false)))
        << c.locale;
    EXPECT_EQ(edit_menu_text(driver.startup()), c.edit_menu) << c.locale;
    // Nothing is written until a preference changes.
    EXPECT_FALSE(fs::exists(driver.data_dir())) << c.locale;
  }
}

TEST(Preferences, EachSetterSavesTheWholeRecordAndTellsEveryWindowBeforeAnswering) {
  // Cases run in order against one driver, so each expected record carries the earlier changes:
  // once confidence is 255 it stays 255; 0, 255 and 65535 are accepted edges.
  const struct {
    std::string command;
    Value value;
    Value expected;
  } cases[] = {
      {"app_preferences_set_preference_minimum_confidence", Value(0), preferences(0, 356, 3, "en", false)},
      {"app_preferences_set_preference_minimum_confidence", Value(255), preferences(255, 356, 3, "en", false)},
      {"app_preferences_set_preference_unused_account_threshold_days", Value(0), preferences(255, 0, 3, "en", false)},
      {"app_preferences_set_preference_unused_account_threshold_days", Value(65535),
       preferences(255, 65535, 3, "en", false)},
      {"app_preferences_set_preference_rarely_used_account_max_different_days", Value(0),
       preferences(255, 65535, 0, "en", false)},
      {"app_preferences_set_preference_advanced_mode", Value(true), preferences(255, 65535, 0, "en", true)},
      {"app_preferences_set_preference_locale", Value("fr"), preferences(255, 65535, 0, "fr", true)},
  };
  TempDir home;
  Driver driver(home.path());
  for (const auto& c : cases) {
    Value args = Value::object();
    args.add("value", c.value);
    // call collects every line the command produced, events and answer alike.
    const auto lines = driver.call("preferences", c.command, args);
    // The locale command also retitles the windows and sets the menu.
    std::vector<Value> events = of_kind(lines, "event");
    // Exactly one event, carrying the whole record, not just the changed field.
    ASSERT_EQ(events, std::vector<Value>{event(c.expected)}) << c.command;
    // end()[-2] is the next-to-last line.
    EXPECT_EQ(lines.end()[-2], events[0]) << "the event comes right before the answer";
    EXPECT_EQ(lines.back(), answer_line(true, Value())) << c.command;
    // The whole record is saved each time, in the envelope.
    EXPECT_EQ(read_file(driver.data_dir() / "preferences.json"), settings_file_text(c.expected)) << c.command;
    // Every window reads what the event said.
    EXPECT_EQ(driver.answer("discovery_errors", "app_preferences_get_preferences"), answer_line(true, c.expected));
  }
}

TEST(Preferences, TheFileHoldsExactlyTheCompactEnvelopeAndEverySetWritesIt) {
  TempDir home;
  Driver driver(home.path());
  // 100 equals the default, so this set changes nothing in memory.
  const Value same = json(R"({"value":100})");
  const std::string command = "app_preferences_set_preference_minimum_confidence";
  // An unchanged value still sends one event.
  EXPECT_EQ(of_kind(driver.call("preferences", command, same), "event").size(), 1u);
  const fs::path file = driver.data_dir() / "preferences.json";
  // No file existed before; the first set writes the full record compactly, keys in fixed order.
  EXPECT_EQ(read_file(file), R"({"version":"v1","data":{"minimumConfidence":100,"unusedAccountThresholdDays":356,)"
                             R"("rarelyUsedAccountMaxDifferentDays":3,"locale":"en","advancedMode":false}})");
  struct stat first {};
  ASSERT_EQ(::stat(file.c_str(), &first), 0);
  // Private to the user: the directory, and the file written into it.
  struct stat dir {};
  ASSERT_EQ(::stat(driver.data_dir().c_str(), &dir), 0);
  // Only the owner may use the directory: rwx for the owner, nothing for group or others.
  EXPECT_EQ(dir.st_mode & 0777, 0700u);
  // The file may have any owner bits but none for group or others.
  EXPECT_EQ(first.st_mode & 0077, 0u);

  // The same value again is saved again (a new file took the old one's
  // place) and announced again.
  EXPECT_EQ(of_kind(driver.call("preferences", command, same), "event").size(), 1u);
  struct stat second {};
  ASSERT_EQ(::stat(file.c_str(), &second), 0);
  // A new inode shows the file was replaced by another, not rewritten in place.
  EXPECT_NE(first.st_ino, second.st_ino);
  // No temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(driver.data_dir()), fs::directory_iterator()), 1);
}

TEST(Preferences, AStoredFileIsReadAtStartUpAndAFaultyOneGivesAllDefaults) {
  const Value stored = preferences(7, 30, 2, "de", true);
  const std::string data = stored.dump();
  const Value defaults = preferences(100, 356, 3, "fr", false);
  // Accepted: envelope keys in either order, extra envelope and data keys, the envelope and the
  // record as positional arrays, trailing whitespace. Defaults: a later version, a duplicated key
  // at either level, missing version or data, null, empty text, trailing text, 256 or -1 or 7.0 in
  // an integer field, a string for a bool, a missing field, and a string with a stray byte.
  const struct {
    std::string text;
    Value expected;
  } cases[] = {
      {R"({"version":"v1","data":)" + data + "}", stored},
      {R"({"data":)" + data + R"(,"version":"v1"})", stored},
      {R"({"version":"v1","note":[1,{"x":2}],"data":)" + data + "}", stored},
      {R"(["v1",)" + data + "]", stored},
      {R"({"version":"v1","data":[7,30,2,"de",true]})", stored},
      {R"({"version":"v1","data":{"advancedMode":true,"locale":"de","extra":1,)"
       R"("rarelyUsedAccountMaxDifferentDays":2,"unusedAccountThresholdDays":30,"minimumConfidence":7}})",
       stored},
      {R"({"version":"v1","data":)" + data + "}\n  \n", stored},
      {R"({"version":"v2","data":)" + data + "}", defaults},
      {R"({"version":"v1","data":)" + data + R"(,"data":)" + data + "}", defaults},
      {R"({"version":"v1","version":"v1","data":)" + data + "}", defaults},
      {R"({"version":"v1"})", defaults},
      {R"({"data":)" + data + "}", defaults},
      {"null", defaults},
      {"", defaults},
      {R"({"version":"v1","data":)" + data + "}x", defaults},
      {R"({"version":"v1","data":{"minimumConfidence":256,"unusedAccountThresholdDays":30,)"
       R"("rarelyUsedAccountMaxDifferentDays":2,"locale":"de","advancedMode":true}})",
       defaults},
      {R"({"version":"v1","data":{"minimumConfidence":7,"unusedAccountThresholdDays":-1,)"
       R"("rarelyUsedAccountMaxDifferentDays":2,"locale":"de","advancedMode":true}})",
       defaults},
      {R"({"version":"v1","data":{"minimumConfidence":7.0,"unusedAccountThresholdDays":30,)"
       R"("rarelyUsedAccountMaxDifferentDays":2,"locale":"de","advancedMode":true}})",
       defaults},
      {R"({"version":"v1","data":{"minimumConfidence":7,"unusedAccountThresholdDays":30,)"
       R"("rarelyUsedAccountMaxDifferentDays":2,"locale":"de","advancedMode":"yes"}})",
       defaults},
      {R"({"version":"v1","data":{"minimumConfidence":7,"unusedAccountThresholdDays":30,)"
       R"("rarelyUsedAccountMaxDifferentDays":2,"locale":"de"}})",
       defaults},
      {R"({"version":"v1","data":{"minimumConfidence":7,"minimumConfidence":7,"unusedAccountThresholdDays":30,)"
       R"("rarelyUsedAccountMaxDifferentDays":2,"locale":"de","advancedMode":true}})",
       defaults},
      {"{\"version\":\"v1\",\"data\":{\"minimumConfidence\":7,\"unusedAccountThresholdDays\":30,"
       "\"rarelyUsedAccountMaxDifferentDays\":2,\"locale\":\"d\xe9\",\"advancedMode\":true}}",
       defaults},
  };
  for (const auto& c : cases) {
    TempDir home;
    write_file(home.path() / ".local/share/app.vantory/preferences.json", c.text);
    // LANGUAGE=fr makes the default locale fr, so defaults can't be mistaken for the stored de
    // record.
    Driver driver(home.path(), {.env = {{"LANGUAGE", "fr"}}});
    ASSERT_TRUE(driver.ready()) << c.text;
    EXPECT_EQ(driver.answer("main", "app_preferences_get_preferences"), answer_line(true, c.expected)) << c.text;
    // A file is never repaired by reading it.
    EXPECT_EQ(read_file(driver.data_dir() / "preferences.json"), c.text);
  }
}

// Counts the lines of the driver's log that hold `text`.
std::size_t log_lines_with(const Driver& driver, std::string_view text) {
  std::size_t count = 0;
  const std::string log = driver.stderr_text();
  // Each search starts one past the last hit, so overlapping hits also count.
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
  return count;
}

TEST(Preferences, AFileThatDoesNotReadIsKeptAsABackupBeforeTheFirstSave) {
  using ::vantory::testing::FileKind;
  const std::string stored = settings_file_text(preferences(7, 30, 2, "de", true));
  // Makes a damage pair: write the text, and later check that a path holds exactly that text.
  const auto text = [](std::string t) {
    return std::pair{[t](const fs::path& p) { write_file(p, t); },
                     [t](const fs::path& p) { return read_file(p) == t; }};
  };
  // Makes a damage pair for a special file: place creates one of the given kind, and kept checks
  // the backup by its own test.
  const auto special = [](FileKind kind, std::function<bool(const fs::path&)> kept) {
    return std::pair{[kind](const fs::path& p) { ::vantory::testing::place(kind, p, nullptr); }, std::move(kept)};
  };
  // Each case breaks the file one way; damage.second checks that the backup is the same damaged
  // thing.
  const struct {
    std::string name;
    std::pair<std::function<void(const fs::path&)>, std::function<bool(const fs::path&)>> damage;  // how, and kept
  } cases[] = {
      {"a later version", text(R"({"version":"v2","data":{"minimumConfidence":7,"theme":"dark"}})")},
      {"truncated", text(stored.substr(0, stored.size() / 2))},
      {"invalid UTF-8", text("{\"version\":\"v1\",\"data\":{\"minimumConfidence\":7,\"unusedAccountThresholdDays\":30,"
                             "\"rarelyUsedAccountMaxDifferentDays\":2,\"locale\":\"d\xe9\",\"advancedMode\":true}}")},
      {"a FIFO", special(FileKind::fifo, [](const fs::path& p) { return fs::is_fifo(fs::symlink_status(p)); })},
      {"a link to /dev/zero",
       special(FileKind::dev_zero,
               [](const fs::path& p) { return fs::is_symlink(p) && fs::read_symlink(p) == "/dev/zero"; })},
  };
  for (const auto& c : cases) {
    TempDir home;
    const fs::path file = home.path() / ".local/share/app.vantory/preferences.json";
    const fs::path backup = file.string() + ".bak";
    // The directory is made first, since the damage is placed straight at the file's path.
    fs::create_directories(file.parent_path());
    c.damage.first(file);
    Driver driver(home.path(), {.env = {{"LANGUAGE", "fr"}}});
    ASSERT_TRUE(driver.ready()) << c.name;
    // Every kind of damage reads as defaults with locale fr.
    EXPECT_EQ(driver.answer("main", "app_preferences_get_preferences"),
              answer_line(true, preferences(100, 356, 3, "fr", false)))
        << c.name;
    // symlink_status looks at the name itself, so even a link or FIFO backup would count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(backup))) << c.name << ": reading keeps nothing";

    EXPECT_EQ(driver.answer("preferences", "app_preferences_set_preference_advanced_mode", json(R"({"value":true})")),
              answer_line(true, Value()))
        << c.name;
    // The first save writes a proper file over the damaged one.
    EXPECT_EQ(read_file(file), settings_file_text(preferences(100, 356, 3, "fr", true))) << c.name;
    // The damaged original now sits at .bak: text checked by content, special files by kind.
    EXPECT_TRUE(c.damage.second(backup)) << c.name;
    // The file reads now: the next save keeps nothing more, and the log
    // told of the backup once.
    driver.answer("preferences", "app_preferences_set_preference_minimum_confidence", json(R"({"value":50})"));
    EXPECT_EQ(read_file(file), settings_file_text(preferences(50, 356, 3, "fr", true))) << c.name;
    EXPECT_TRUE(c.damage.second(backup)) << c.name;
    // The second save found a file that reads, so no .bak.1 is made.
    EXPECT_FALSE(fs::exists(fs::symlink_status(file.string() + ".bak.1"))) << c.name;
    // The notice goes to the log once, at the first save, not at reading or at the second save.
    EXPECT_EQ(log_lines_with(driver, "preferences.json did not read; it was kept as preferences.json.bak"), 1u)
        << c.name << ": " << driver.stderr_text();
  }
}

TEST(Preferences, TheStoredLocaleSetsTheLanguageOfTitlesAndMenuAtStartUp) {
  TempDir home;
  write_file(home.path() / ".local/share/app.vantory/preferences.json",
             settings_file_text(preferences(100, 356, 3, "de", false)));
  // LANG asks for English, but the stored de locale wins.
  Driver driver(home.path(), {.env = {{"LANG", "en_US.UTF-8"}}});
  EXPECT_EQ(edit_menu_text(driver.startup()), "Bearbeiten");
  // At start only the main window gets a title line, and its title reads the same in German.
  EXPECT_EQ(of_kind(driver.startup(), "title"),
            std::vector<Value>{json(R"({"kind":"title","window":"main","title":"Vantory"})")});
}

TEST(Preferences, UnknownKeysOfTheFileAreDroppedByTheNextSave) {
  TempDir home;
  write_file(home.path() / ".local/share/app.vantory/preferences.json",
             R"({"version":"v1","data":{"minimumConfidence":7,"unusedAccountThresholdDays":30,"later":true,)"
             R"("rarelyUsedAccountMaxDifferentDays":2,"locale":"de","advancedMode":true},"comment":"x"})");
  Driver driver(home.path());
  driver.call("preferences", "app_preferences_set_preference_advanced_mode", json(R"({"value":false})"));
  // Known values are kept, while later and comment, unknown to the record, are not written back.
  EXPECT_EQ(read_file(driver.data_dir() / "preferences.json"), settings_file_text(preferences(7, 30, 2, "de", false)));
}

TEST(Preferences, AFailedSaveKeepsTheNewValueInMemoryAndSendsNoEvent) {
  TempDir home;
  Driver driver(home.path());
  const fs::path file = driver.data_dir() / "preferences.json";
  // A directory at the file's path makes the save fail.
  fs::create_directories(file);  // the file's place is taken

  // A failed save sends no event, only the rejection with the system's text.
  EXPECT_EQ(driver.call("preferences", "app_preferences_set_preference_minimum_confidence", json(R"({"value":42})")),
            std::vector<Value>{answer_line(false, Value("Is a directory (os error 21)"))});
  // The new value stays in memory even though the file was not written.
  EXPECT_EQ(driver.answer("main", "app_preferences_get_preferences"),
            answer_line(true, preferences(42, 356, 3, "en", false)));
  // Nothing half-written stays beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(driver.data_dir()), fs::directory_iterator()), 1);

  // The next successful save writes both changes.
  fs::remove(file);
  // With the obstacle gone, the next set's event and file carry 42 from the failed set and
  // advancedMode from this one.
  const auto lines =
      driver.call("preferences", "app_preferences_set_preference_advanced_mode", json(R"({"value":true})"));
  EXPECT_EQ(of_kind(lines, "event"), std::vector<Value>{event(preferences(42, 356, 3, "en", true))});
  EXPECT_EQ(read_file(file), settings_file_text(preferences(42, 356, 3, "en", true)));
}

TEST(Preferences, AWriteStoppedBeforeItsRenameLeavesTheOldFileWhole) {
  TempDir home;
  const fs::path file = home.path() / ".local/share/app.vantory/preferences.json";
  const std::string old_text = settings_file_text(preferences(7, 30, 2, "de", true));
  write_file(file, old_text);
  {
    // This flag stops the save after the temporary file is written and reports its path instead of
    // renaming.
    Driver driver(home.path(), {.args = {"--stop-before-rename"}});
    Value input = json(R"({"window":"preferences","command":"app_preferences_set_preference_minimum_confidence",)"
                       R"("args":{"value":99}})");
    driver.write_line(input);
    const auto stopped = driver.read_line();
    ASSERT_TRUE(stopped);
    // The first line back is the stop report, not an answer.
    ASSERT_EQ(stopped->find("kind")->as_string(), "before_rename");
    const fs::path temporary = stopped->find("temporary")->as_string();
    // The temporary file sits beside the target, so the rename stays within one directory.
    EXPECT_EQ(temporary.parent_path(), file.parent_path());
    // Killing the process here models a crash between writing and renaming.
    driver.kill();
    // The new record was complete in its temporary file; the old file is
    // untouched.
    EXPECT_EQ(read_file(temporary), settings_file_text(preferences(99, 30, 2, "de", true)));
    EXPECT_EQ(read_file(file), old_text);
  }
  // A fresh start reads the old file, not the temporary one left behind.
  Driver restarted(home.path());
  EXPECT_EQ(restarted.answer("main", "app_preferences_get_preferences"),
            answer_line(true, preferences(7, 30, 2, "de", true)));
  // The start removed what the killed save left.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(Preferences, TheDataDirectoryFollowsXdgDataHomeOnlyWhenItIsAbsolute) {
  const struct {
    std::string xdg;       // relative to the test's directory when it starts with "/"
    std::string expected;  // where the file lands, relative to the test's directory
  } cases[] = {
      {"/xdg", "xdg/app.vantory/preferences.json"},
      {"relative/xdg", "home/.local/share/app.vantory/preferences.json"},
      {"", "home/.local/share/app.vantory/preferences.json"},
  };
  for (const auto& c : cases) {
    TempDir root;
    // Absolute cases are rebased under the test's directory; relative and empty values pass
    // through as they are.
    const std::string xdg = c.xdg.starts_with('/') ? (root.path().string() + c.xdg) : c.xdg;
    // Home is a subdirectory, so an xdg directory beside it can't be confused with it.
    Driver driver(root.path() / "home", {.env = {{"XDG_DATA_HOME", xdg}}});
    driver.call("preferences", "app_preferences_set_preference_advanced_mode", json(R"({"value":true})"));
    // An absolute XDG_DATA_HOME holds app.vantory directly; a relative or empty one is passed over
    // for home/.local/share.
    EXPECT_TRUE(fs::exists(root.path() / c.expected)) << c.xdg;
  }
}

}  // namespace
}  // namespace vantory::app::testing
