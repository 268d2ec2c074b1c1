// The commands of the data-source forms through the test driver, on real
// files under a private home directory: installed browsers and their
// profiles, export files chosen or dropped, the check of a source before a
// discovery, and the language model's availability. The tests share the
// program's driver (sources.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver.h"
#include "sources.h"

namespace vantory::app::testing {
namespace {

// Command names used by several tests; the expected refusal texts embed them, so renaming a
// command also changes those messages.
const std::string is_installed = "vantory_browser_history_is_installed";
const std::string get_profiles = "vantory_browser_history_get_profiles";
const std::string bootstrap = "vantory_bootstrap_data_source";

// Builds {"browser":{"type":name}} by string concatenation, with the name inserted unescaped, so
// callers pass only plain identifiers such as "chrome".
Value browser_args(std::string_view browser) { return json(R"({"browser":{"type":")" + std::string(browser) + "\"}}"); }

// Composes the exact text the program answers for bad arguments. For example, refusal("c",
// "browser", "r") gives "invalid args `browser` for command `c`: r".
std::string refusal(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

// Only this test makes Chrome, Edge and Firefox installed in the shared
// home, and writes Chromium's list of profiles.
TEST(BrowserCommands, InstalledBrowsersAndTheirProfilesAreReadFromTheHomeDirectory) {
  // The driver and home are shared with the other tests of this binary, so the directories and
  // files created here stay in place for the tests after it.
  Driver& driver = shared_driver();
  const fs::path& home = shared_home();
  // Chrome counts as installed through this bare directory, but it has no "Local State", so
  // listing its profiles fails with the io error expected below.
  fs::create_directories(home / ".config/google-chrome");  // no "Local State" in it
  // Edge is only a plain file, yet the installed check expects true for it.
  write_file(home / ".config/microsoft-edge", "a plain file counts");
  fs::create_directories(home / ".config/chromium");
  write_file(home / ".config/chromium/Local State",
             R"({"profile":{"info_cache":{"Profile 1":{"name":"  "},"Default":{"name":" Person 1 "}}}})");

  // Firefox is still expected to be absent here, because .mozilla/firefox is only written after
  // these checks.
  const struct {
    std::string browser;
    bool installed;
  } installed[] = {{"chrome", true}, {"chromium", true}, {"edge", true}, {"firefox", false}};
  // The browser name is streamed on failure, so a failing row in the loop names its case.
  for (const auto& i : installed) {
    EXPECT_EQ(driver.answer("main", is_installed, browser_args(i.browser)), answer_line(true, Value(i.installed)))
        << i.browser;
  }

  // Default is the only profile with is_default true and heads the list.
  EXPECT_EQ(driver.answer("main", get_profiles, browser_args("chromium")),
            answer_line(
                true, json(R"([{"browser":"chromium","profile":{"name":"Person 1","id":"Default","is_default":true}},)"
                           R"({"browser":"chromium","profile":{"name":null,"id":"Profile 1","is_default":false}}])")));
  // Installed, but its profiles cannot be listed.
  EXPECT_EQ(
      driver.answer("main", get_profiles, browser_args("chrome")),
      answer_line(
          false,
          json(R"~({"type":"chrome","details":{"type":"io","details":"No such file or directory (os error 2)"}})~")));
  // A browser that is not installed fails with missing_profiles_database rather than the io error
  // of a browser that is installed but unreadable.
  EXPECT_EQ(driver.answer("main", get_profiles, browser_args("firefox")),
            answer_line(false, json(R"({"type":"firefox","details":{"type":"missing_profiles_database"}})")));

  // Any kind of entry makes a browser count as installed.
  write_file(home / ".mozilla/firefox", "");
  // An empty file at .mozilla/firefox turns the earlier false into true.
  EXPECT_EQ(driver.answer("main", is_installed, browser_args("firefox")), answer_line(true, Value(true)));

  // Only the four browsers are known, each as {"type": name}.
  for (const std::string& command : {is_installed, get_profiles}) {
    // Both commands refuse an unknown browser with the serde-style text that lists all four
    // accepted variants.
    EXPECT_EQ(driver.answer("main", command, browser_args("safari")),
              answer_line(false, Value(refusal(command, "browser",
                                               "unknown variant `safari`, expected one of `chrome`, `chromium`, "
                                               "`edge`, `firefox`"))));
    // A bare string where the tagged object is expected is refused as a type error, not as an
    // unknown variant.
    EXPECT_EQ(driver.answer("main", command, json(R"({"browser":"chrome"})")),
              answer_line(false, Value(refusal(command, "browser",
                                               "invalid type: string, expected internally tagged enum Browser"))));
  }
  // This command takes no arguments, and on this platform it answers ok with
  // "device_not_eligible".
  EXPECT_EQ(driver.answer("main", "vantory_email_inbox_llm_get_availability"),
            answer_line(true, Value("device_not_eligible")));
}

// Writes a one-row KeePassXC export directly as text, with ten quoted fields after the shared
// header, so callers need no external export step and no skip.
std::string keepassxc_csv() {
  return std::string(keepassxc_header) + "\n" +
         R"~("Root","GitHub","octo","pw","https://github.com/login","","","0","2023-05-06T07:08:09Z","2022-01-02T03:04:05Z")~" +
         "\n";
}

// Builds {"type":format,"details":{"path":...}}. The path goes through Value::dump, so quotes and
// backslashes in it are escaped; the format is inserted as is.
Value export_file(std::string_view format, const fs::path& path) {
  return json(R"~({"type":")~" + std::string(format) + R"~(","details":{"path":)~" + Value(path.string()).dump() +
              "}}");
}

// Each file below is given to detect by its path and answers either a recognised export or null.
TEST(ExportFileCommands, ChosenAndDroppedFilesAreRecognisedByTheirFirstLine) {
  const fs::path dir = test_dir();
  std::string why_not;
  // keepassxc_export may be unable to produce a file; the test then skips with the reason it
  // reports in why_not.
  const auto keepassxc =
      keepassxc_export(dir / "scratch", dir / "keepassxc.csv",
                       {{"GitHub", "octo", "https://github.com/login", "2023-05-06T07:08:09Z"}}, why_not);
  if (!keepassxc) GTEST_SKIP() << why_not;
  // The space in this name matters later, where the file is chosen as a file URL that spells the
  // space as %20.
  write_file(dir / "apple export.csv",
             std::string(apple_passwords_header) + "\nGitHub,https://github.com/,octo,pw,,\n");
  // A CSV whose header fits no known export.
  write_file(dir / "other.csv", "name,value\n");
  // An upper-case .CSV name is still recognised as a KeePassXC export.
  write_file(dir / "EXPORT.CSV", keepassxc_csv());
  write_file(dir / "notes.txt", keepassxc_csv());  // the header fits, the name does not
  // An empty file has no first line and is expected to answer null.
  write_file(dir / "empty.csv", "");

  Driver& driver = shared_driver();
  const std::string detect = "vantory_password_manager_detect";
  // Builds {"filePath": path} from the path's string form.
  const auto path_args = [](const fs::path& p) {
    Value args = Value::object();
    args.add("filePath", Value(p.string()));
    return args;
  };
  // Only the three files with a known header and a .csv name are recognised. Unknown headers, a
  // wrong extension, an empty file, a missing file and a directory all answer ok with null rather
  // than an error.
  const struct {
    fs::path path;
    Value expected;
  } dropped[] = {
      {*keepassxc, export_file("keepass_xc", *keepassxc)},
      {dir / "apple export.csv", export_file("apple_passwords", dir / "apple export.csv")},
      {dir / "EXPORT.CSV", export_file("keepass_xc", dir / "EXPORT.CSV")},
      {dir / "other.csv", Value()},
      {dir / "notes.txt", Value()},
      {dir / "empty.csv", Value()},
      {dir / "missing.csv", Value()},
      {dir, Value()},
  };
  // The path is streamed on failure so the failing row is named.
  for (const auto& d : dropped) {
    EXPECT_EQ(driver.answer("main", detect, path_args(d.path)), answer_line(true, d.expected)) << d.path;
  }
  // A missing filePath is refused with the missing-key text inside the usual refusal frame.
  EXPECT_EQ(
      driver.answer("main", detect, json(R"({})")),
      answer_line(false, Value(refusal(detect, "filePath", "command " + detect + " missing required key filePath"))));
  // A number instead of a path string is refused as a type error.
  EXPECT_EQ(driver.answer("main", detect, json(R"({"filePath":5})")),
            answer_line(false, Value(refusal(detect, "filePath", "invalid type: integer `5`, expected path string"))));

  // The chooser: its title in the active language, the page's filters in
  // the map's order, each chosen file recognised.
  const std::string select = "vantory_password_manager_select_files";
  // The arguments list KeePassXC before Apple Passwords, yet chooser_line expects Apple Passwords
  // first.
  const auto select_args = [](bool single) {
    return json(
        std::string(R"~({"formatFilters":{"KeePassXC":["csv"],"Apple Passwords":["csv","CSV"]},"isSingleFile":)~") +
        (single ? "true" : "false") + "}");
  };
  // Its buttons follow the language as its title does.
  const auto chooser_line = [](std::string_view title, bool multiple, Value answer,
                               std::string_view buttons = R"~(["Cancel","Open"])~") {
    // The expected shell line for a file chooser: its title and buttons in the active language,
    // multiple selection, the filters, and the scripted answer echoed back.
    Value line = json(R"~({"kind":"files","window":"main"})~");
    line.add("title", Value(title));
    line.add("multiple", Value(multiple));
    line.add(
        "filters",
        json(R"~([{"name":"Apple Passwords","extensions":["csv","CSV"]},{"name":"KeePassXC","extensions":["csv"]}])~"));
    line.add("buttons", json(buttons));
    line.add("answer", std::move(answer));
    return line;
  };
  // Scripts the shell's next chooser answers. It must run before the call that opens the chooser,
  // and the driver acknowledges it with a single "done" line.
  const auto choose = [&](Value answers) {
    Value line = Value::object();
    line.add("files", std::move(answers));
    EXPECT_EQ(driver.send(line), std::vector<Value>{json(R"~({"kind":"done"})~")});
  };

  // Cancelled: nothing chosen.
  choose(json("[null]"));
  // A cancelled single-file chooser answers ok with an empty object, not null.
  EXPECT_EQ(driver.call("main", select, select_args(true)),
            (std::vector<Value>{chooser_line("Select Password Export File", false, Value()),
                                answer_line(true, Value::object())}));

  // Several files: paths and local file addresses; a file chosen twice
  // appears once.
  const std::string apple_url = "file://" + (dir / "apple%20export.csv").string();
  // Five items: the KeePassXC path, the Apple file as a file URL, two unrecognised files, and the
  // KeePassXC path again.
  Value chosen = Value::array();
  for (const std::string& item : {keepassxc->string(), apple_url, (dir / "other.csv").string(),
                                  (dir / "notes.txt").string(), keepassxc->string()}) {
    chosen.push_back(Value(item));
  }
  Value answers = Value::array();
  answers.push_back(chosen);
  choose(answers);
  // The expected selection is keyed by plain path: the file URL appears under its decoded path
  // with a space, the repeated path only once (four keys from five items), and unrecognised files
  // map to null.
  Value selection = Value::object();
  selection.add(keepassxc->string(), export_file("keepass_xc", *keepassxc));
  selection.add((dir / "apple export.csv").string(), export_file("apple_passwords", dir / "apple export.csv"));
  selection.add((dir / "other.csv").string(), Value());
  selection.add((dir / "notes.txt").string(), Value());
  // With isSingleFile false, the title is plural and multiple is true.
  EXPECT_EQ(
      driver.call("main", select, select_args(false)),
      (std::vector<Value>{chooser_line("Select Password Export Files", true, chosen), answer_line(true, selection)}));

  // An address that is no local file refuses the whole selection.
  for (const std::string_view item : {"https://example.com/export.csv", "file://server/share/export.csv"}) {
    // Each foreign address is paired with a valid path, which shows that one bad entry fails the
    // whole answer.
    Value one = Value::array();
    one.push_back(Value(*keepassxc));
    one.push_back(Value(item));
    Value wrapped = Value::array();
    wrapped.push_back(one);
    choose(wrapped);
    EXPECT_EQ(driver.answer("main", select, select_args(false)),
              answer_line(false, Value("Invalid file path selected")))
        << item;
  }

  // In German.
  EXPECT_EQ(driver.answer("preferences", "app_preferences_set_preference_locale", json(R"~({"value":"de"})~")),
            answer_line(true, Value()));
  // Scripts a cancel for the German chooser, whose title and buttons follow the new locale.
  choose(json("[null]"));
  EXPECT_EQ(driver.call("main", select, select_args(true)).front(),
            chooser_line("Passwort-Exportdatei auswählen", false, Value(), R"~(["Abbrechen","Öffnen"])~"));
  // The locale is set back because the driver is shared, and later tests expect English texts.
  EXPECT_EQ(driver.answer("preferences", "app_preferences_set_preference_locale", json(R"~({"value":"en"})~")),
            answer_line(true, Value()));
}

// Each data source is checked against the files as they are at the moment of the call.
TEST(BootstrapCommand, ASourceIsAnsweredWithItsIdWhenItCanBeReadNow) {
  const fs::path dir = test_dir();
  const fs::path keepassxc = dir / "keepassxc.csv";
  // A fresh KeePassXC export in this test's own directory.
  write_file(keepassxc, keepassxc_csv());
  const fs::path chromium = shared_home() / ".config/chromium";
  // Gives the Default profile in the shared home a History file with one visit, so "Person
  // 1"/Default can be read while "Profile 9" has no history.
  write_chromium_history(chromium, "Default", {{"https://github.com/", *util::DateTime::from_unix(1'700'000'000)}});
  const std::string readable =
      R"~({"browser":"chromium","profile":{"name":"Person 1","id":"Default","is_default":true}})~";
  // A profile no test gives a history.
  const std::string unreadable =
      R"~({"browser":"chromium","profile":{"name":null,"id":"Profile 9","is_default":false}})~";

  Driver& driver = shared_driver();
  // Builds the {dataSource, sourceId} argument object.
  const auto args = [](Value source, Value id) {
    Value a = Value::object();
    a.add("dataSource", std::move(source));
    a.add("sourceId", std::move(id));
    return a;
  };
  // An accepted source answers ok with bootstrapped(source, id), the source carrying the given id.
  const auto accepted = [&](Value source, std::uint64_t id) {
    return answer_line(true, bootstrapped(std::move(source), id));
  };

  // Each case pairs a source with its answer. A missing export answers unknown_format. A KeePassXC
  // file declared as Apple Passwords answers mismatched_format with both expected and found. An
  // empty profile list is accepted. One unreadable profile fails the whole source and is named in
  // the error.
  const struct {
    std::string name;
    Value source;
    Value answer;
  } cases[] = {
      {"a KeePassXC export", export_source("keepass_xc", keepassxc),
       accepted(export_source("keepass_xc", keepassxc), 7)},
      {"an export that is gone", export_source("keepass_xc", dir / "gone.csv"),
       answer_line(false, json(R"~({"type":"data_source_password_manager","details":{"type":"unknown_format"}})~"))},
      {"an export now of the other format", export_source("apple_passwords", keepassxc),
       answer_line(false, json(R"~({"type":"data_source_password_manager","details":{"type":"mismatched_format",)~"
                               R"~("details":{"expected":{"type":"apple_passwords","details":)~" +
                               Value(keepassxc.string()).dump() + R"~(},"found":{"type":"keepass_xc","details":)~" +
                               Value(keepassxc.string()).dump() + "}}}}"))},
      {"no profiles", history_source({}), accepted(history_source({}), 7)},
      {"a readable profile", history_source({readable}), accepted(history_source({readable}), 7)},
      {"a profile without a history", history_source({readable, unreadable}),
       answer_line(false,
                   json(R"~({"type":"data_source_browser_history","details":{"type":"access_history","details":{)~"
                        R"~("reason":{"type":"chromium","details":{"type":"sqlite","details":{"type":"lock_safe",)~"
                        R"~("details":{"type":"io","details":"No such file or directory (os error 2)"}}}},)~"
                        R"~("profile":)~" +
                        unreadable + "}}}"))},
  };
  // Every case uses id 7, the id that accepted() puts into the expected answers.
  for (const auto& c : cases) {
    EXPECT_EQ(driver.answer("main", bootstrap, args(c.source, Value(7))), c.answer) << c.name;
  }
  // Nothing is kept: the same check runs again.
  fs::remove(chromium / "Default/History");
  // Removing the history makes the same source that was accepted above fail now.
  EXPECT_FALSE(driver.answer("main", bootstrap, args(history_source({readable}), Value(7))).find("ok")->as_bool());

  // The id is the page's, read after the source.
  const Value source = history_source({});
  // The largest u64 value, 18446744073709551615 (2^64 - 1), is passed as a JSON number and
  // accepted unchanged.
  EXPECT_EQ(driver.answer("main", bootstrap, args(source, json("18446744073709551615"))),
            accepted(source, 18446744073709551615u));
  // Negative and fractional ids are refused with their type messages. The "cloud" case also
  // carries a bad id, but the refusal names dataSource. A missing dataSource is refused with the
  // missing-key text.
  const struct {
    Value args;
    std::string refusal;
  } refused[] = {
      {args(source, Value(-1)), refusal(bootstrap, "sourceId", "invalid value: integer `-1`, expected u64")},
      {args(source, json("1.5")), refusal(bootstrap, "sourceId", "invalid type: floating point `1.5`, expected u64")},
      {args(json(R"~({"type":"cloud","config":{}})~"), json("1.5")),
       refusal(bootstrap, "dataSource",
               "unknown variant `cloud`, expected one of `email_inbox`, `password_manager`, `browser_history`")},
      {json(R"~({"sourceId":1})~"),
       refusal(bootstrap, "dataSource", "command " + bootstrap + " missing required key dataSource")},
  };
  for (const auto& r : refused) {
    // call() returns every line; each refusal must be the only one, so no shell output comes
    // before it.
    EXPECT_EQ(driver.call("main", bootstrap, r.args), std::vector<Value>{answer_line(false, Value(r.refusal))})
        << r.refusal;
  }
}

}  // namespace
}  // namespace vantory::app::testing
