// The filter-rule file and its commands: rules written as given, read within
// the limits, and a file that does not read never lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "driver.h"

namespace vantory::app::testing {
namespace {

namespace fs = std::filesystem;

// Every get and set in this file is sent from the filter_rules window; only the open-window test
// at the end calls from main.
const std::string get = "app_filter_rules_get_filter_rules";
const std::string set = "app_filter_rules_set_filter_rules";
const std::string window = "filter_rules";

// Builds one leaf predicate, a contains on browser_history url with `text`; the text goes into the
// JSON literal as is, so callers pass plain words without quotes or backslashes.
Value condition(std::string_view text) {
  return json(R"({"type":"operator","condition":{"field":{"data_source":"browser_history","field":"url"},)"
              R"("operator":{"type":"contains","options":{"type":"string","value":")" +
              std::string(text) + R"("}}}})");
}

// A predicate `depth` deep: nots around a condition.
Value deep(int depth, std::string_view text) {
  Value p = condition(text);
  // The leaf already counts as one level, so the loop runs depth minus one times: deep(5, ...)
  // wraps four nots for five levels, exactly maxDepth, and deep(6, ...) is one level over.
  for (int i = 1; i < depth; ++i) {
    Value n = Value::object();
    n.add("type", Value("not"));
    n.add("condition", std::move(p));
    p = std::move(n);
  }
  return p;
}

// An "or" of `children` conditions.
Value wide(int children, std::string_view text) {
  Value list = Value::array();
  // Each child is its own leaf with the same text: wide(30, ...) sits at maxChildren and wide(31,
  // ...) is one over.
  for (int i = 0; i < children; ++i) list.push_back(condition(text));
  Value p = Value::object();
  p.add("type", Value("or"));
  p.add("condition", std::move(list));
  return p;
}

// Every rule gets an ignore action; the default priority is 10, the tests also use 0 and 255, and
// a file holding 256 does not read at all.
Value rule(Value predicate, int priority = 10) {
  Value r = Value::object();
  r.add("predicate", std::move(predicate));
  r.add("action", json(R"({"type":"ignore","priority":)" + std::to_string(priority) + "}"));
  return r;
}

Value rules(std::vector<Value> list) { return Value(std::move(list)); }

// The set command takes its list under filterRules; the refused-rule test expects that key named
// in the error text.
Value set_args(Value list) {
  Value args = Value::object();
  args.add("filterRules", std::move(list));
  return args;
}

// Built from the home given to the driver, which matches the data directory as long as
// XDG_DATA_HOME is not an absolute path, as the preferences tests show.
fs::path rules_file(const fs::path& home) { return home / ".local/share/app.vantory/filter_rules.json"; }

TEST(FilterRules, WithoutAFileThereAreNoRulesAndNothingIsCreated) {
  TempDir home;
  Driver driver(home.path());
  // With no file, get still succeeds and answers an empty array.
  EXPECT_EQ(driver.answer(window, get), answer_line(true, Value::array()));
  // The limits command reports the caps the reader applies: at most 100 rules, depth 5 and 30
  // children per node.
  EXPECT_EQ(driver.answer(window, "app_filter_rules_get_limits"),
            answer_line(true, json(R"({"maxRules":100,"maxDepth":5,"maxChildren":30})")));
  // Neither command creates the data directory; only a save does.
  EXPECT_FALSE(fs::exists(driver.data_dir()));
}

TEST(FilterRules, SavedRulesAreWrittenCompactAndReadBackInOrder) {
  TempDir home;
  Driver driver(home.path());
  // A save sends nothing but its answer, with no event lines.
  EXPECT_EQ(driver.call(window, set, set_args(Value::array())), std::vector<Value>{answer_line(true, Value())});
  // Even an empty list is written, inside the version envelope and with no whitespace.
  EXPECT_EQ(read_file(rules_file(home.path())), R"({"version":"v1","data":[]})");

  const std::string one =
      R"([{"predicate":{"type":"operator","condition":{"field":{"data_source":"browser_history","field":"url"},)"
      R"("operator":{"type":"contains","options":{"type":"string","value":"login"}}}},)"
      R"("action":{"type":"ignore","priority":10}}])";
  EXPECT_EQ(driver.answer(window, set, set_args(json(one))), answer_line(true, Value()));
  // The file holds the list exactly as sent, wrapped in the envelope.
  EXPECT_EQ(read_file(rules_file(home.path())), R"({"version":"v1","data":)" + one + "}");

  // Keys in another order and of every form come back in the written form.
  const Value several = rules({
      rule(json(R"({"condition":[{"type":"not","condition":{"type":"operator","condition":{)"
                R"("operator":{"type":"equals","options":{"type":"int","value":-3}},)"
                R"("field":{"data_source":"email_inbox","field":"from"}}}}],"type":"and"})"),
           0),
      rule(deep(5, "b"), 255),
      rule(wide(30, "c"), 1),
  });
  EXPECT_EQ(driver.answer(window, set, set_args(several)), answer_line(true, Value()));
  const Value read = driver.answer(window, get);
  ASSERT_TRUE(read.find("ok")->as_bool());
  EXPECT_EQ(read.find("value")->as_array().size(), 3u);
  // The first rule was sent with type after condition and field after operator; dump shows the
  // written order, type before condition and field before operator, and priority 0 kept.
  EXPECT_EQ(read.find("value")->as_array()[0].dump(),
            R"({"predicate":{"type":"and","condition":[{"type":"not","condition":{"type":"operator",)"
            R"("condition":{"field":{"data_source":"email_inbox","field":"from"},)"
            R"("operator":{"type":"equals","options":{"type":"int","value":-3}}}}}]},)"
            R"("action":{"type":"ignore","priority":0}})");
  // The helper-built rules are already in written order, so plain equality holds; deep(5) and
  // wide(30) sit on the limits and still read.
  EXPECT_EQ(read.find("value")->as_array()[1], several.as_array()[1]);
  EXPECT_EQ(read.find("value")->as_array()[2], several.as_array()[2]);
}

TEST(FilterRules, TheReaderAppliesTheLimitsAndTheWriterNone) {
  TempDir home;
  Driver driver(home.path());

  // 150 rules within the limits: all written, the first 100 read.
  std::vector<Value> many;
  // Distinct texts r0 to r149 let a wrong cut or a reordering show.
  for (int i = 0; i < 150; ++i) many.push_back(rule(condition("r" + std::to_string(i))));
  EXPECT_EQ(driver.answer(window, set, set_args(rules(many))), answer_line(true, Value()));
  // The writer applies no limit: all 150 rules reach the file.
  EXPECT_EQ(read_file(rules_file(home.path())), settings_file_text(rules(many)));
  // The reader keeps indices 0 to 99 in their order.
  EXPECT_EQ(driver.answer(window, get), answer_line(true, rules(std::vector<Value>(many.begin(), many.begin() + 100))));

  // Too deep or too wide: written as given, missing from what is read; the
  // rules around keep their order.
  const Value mixed = rules({rule(condition("a")), rule(deep(6, "x")), rule(condition("b")), rule(wide(31, "y")),
                             rule(deep(5, "c")), rule(wide(30, "d"))});
  // deep(6) and wide(31) are one past the limits while deep(5) and wide(30) sit on them.
  EXPECT_EQ(driver.answer(window, set, set_args(mixed)), answer_line(true, Value()));
  EXPECT_EQ(read_file(rules_file(home.path())), settings_file_text(mixed));
  EXPECT_EQ(
      driver.answer(window, get),
      answer_line(true, rules({rule(condition("a")), rule(condition("b")), rule(deep(5, "c")), rule(wide(30, "d"))})));

  // The cut to 100 comes first: a rule beyond the limits among the first
  // 100 leaves 99, although the 101st would have fitted.
  std::vector<Value> cut{rule(deep(6, "x"))};
  // cut has 101 rules: the too-deep one at index 0, then r1 to r100 at indices 1 to 100.
  for (int i = 1; i < 101; ++i) cut.push_back(rule(condition("r" + std::to_string(i))));
  EXPECT_EQ(driver.answer(window, set, set_args(rules(cut))), answer_line(true, Value()));
  // The reader takes indices 0 to 99 and then drops index 0, leaving r1 to r99; r100 at index 100
  // never gets a chance.
  EXPECT_EQ(driver.answer(window, get),
            answer_line(true, rules(std::vector<Value>(cut.begin() + 1, cut.begin() + 100))));
}

TEST(FilterRules, AFileThatDoesNotReadCountsAsNoRules) {
  // A valid rule, placed beside a fault so a file with one bad rule shows it loses every rule, not
  // just the bad one.
  const std::string good = rule(condition("a")).dump();
  // The cases in order: a later version, a priority of 256, a browser_history field other than
  // url, data as an object, an array cut short, a stray byte in a string, and an empty file.
  const std::string cases[] = {
      R"({"version":"v2","data":[)" + good + "]}",
      R"({"version":"v1","data":[)" + good + "," +
          R"({"predicate":{"type":"operator","condition":{"field":{"data_source":"browser_history","field":"url"},)"
          R"("operator":{"type":"contains","options":{"type":"string","value":"x"}}}},"action":{"type":"ignore","priority":256}}]})",
      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one case written over two lines
      R"({"version":"v1","data":[{"predicate":{"type":"operator","condition":{"field":{"data_source":"browser_history","field":"title"},)"
      R"("operator":{"type":"contains","options":{"type":"string","value":"x"}}}},"action":{"type":"ignore","priority":1}}]})",
      R"({"version":"v1","data":{}})",
      R"({"version":"v1","data":[)" + good,
      "{\"version\":\"v1\",\"data\":[],\"x\":\"\xc3\"}",
      "",
  };
  for (const std::string& text : cases) {
    TempDir home;
    write_file(rules_file(home.path()), text);
    Driver driver(home.path());
    EXPECT_EQ(driver.answer(window, get), answer_line(true, Value::array())) << text;
    // Reading leaves the unreadable file exactly as it was.
    EXPECT_EQ(read_file(rules_file(home.path())), text);
  }
}

TEST(FilterRules, AFileThatDoesNotReadIsKeptAsBakBeforeASaveReplacesIt) {
  TempDir home;
  const fs::path file = rules_file(home.path());
  const fs::path backup = file.string() + ".bak";
  const std::string damaged = R"({"version":"v2","data":[{"from":"a later version"}]})";
  write_file(file, damaged);
  Driver driver(home.path());
  // The damaged file reads as no rules, without an error.
  EXPECT_EQ(driver.answer(window, get), answer_line(true, Value::array()));

  const Value first = rules({rule(condition("first"))});
  EXPECT_EQ(driver.answer(window, set, set_args(first)), answer_line(true, Value()));
  // The save kept the damaged text as .bak before writing the new list.
  EXPECT_EQ(read_file(backup), damaged);
  EXPECT_EQ(read_file(file), settings_file_text(first));

  // The file reads now: the next save keeps no copy of it.
  const Value second = rules({rule(condition("second"))});
  EXPECT_EQ(driver.answer(window, set, set_args(second)), answer_line(true, Value()));
  // The second save found a file that reads, so .bak is left alone and no .bak.1 is made.
  EXPECT_EQ(read_file(backup), damaged);
  EXPECT_FALSE(fs::exists(file.string() + ".bak.1"));
  EXPECT_EQ(read_file(file), settings_file_text(second));
}

TEST(FilterRules, ABackupNeverReplacesAnEarlierOneUntilFiveAreKept) {
  TempDir home;
  const fs::path file = rules_file(home.path());
  // backup(0) is .bak and backup(n) is .bak.n.
  const auto backup = [&](int n) { return fs::path(file.string() + ".bak" + (n ? "." + std::to_string(n) : "")); };
  const auto damaged = [](int n) { return R"({"version":"v2","data":"damaged file )" + std::to_string(n) + "\"}"; };
  Driver driver(home.path());
  const Value saved = rules({rule(condition("saved"))});
  // Each save meets another file that does not read: the newest backup is
  // ".bak", the earlier ones move up a name, and only past five does the
  // oldest go.
  for (int n = 1; n <= 7; ++n) {
    // The file is damaged again before every save, so every save makes a backup.
    write_file(file, damaged(n));
    ASSERT_EQ(driver.answer(window, set, set_args(saved)), answer_line(true, Value())) << n;
    EXPECT_EQ(read_file(file), settings_file_text(saved));
    // After save n, backup(k) holds damaged(n - k): after save 3, .bak holds 3, .bak.1 holds 2,
    // .bak.2 holds 1; after save 7, .bak to .bak.4 hold 7 down to 3.
    for (int kept = 0; kept < std::min(n, 5); ++kept) EXPECT_EQ(read_file(backup(kept)), damaged(n - kept)) << n;
    // The name just past the newest kept backup never exists, so no .bak.5 appears even after
    // seven saves.
    EXPECT_FALSE(fs::exists(backup(std::min(n, 5)))) << n;
  }
}

TEST(FilterRules, ARefusedRuleLeavesTheFileAsItWas) {
  TempDir home;
  const Value stored = rules({rule(condition("kept"))});
  write_file(rules_file(home.path()), settings_file_text(stored));
  Driver driver(home.path());
  // xor is not a predicate type the command accepts, so the arguments are refused before anything
  // is written.
  const Value bad = json(R"([{"predicate":{"type":"xor","condition":[]},"action":{"type":"ignore","priority":1}}])");
  const Value answer = driver.answer(window, set, set_args(bad));
  EXPECT_FALSE(answer.find("ok")->as_bool());
  EXPECT_TRUE(answer.find("value")->as_string().starts_with(
      "invalid args `filterRules` for command `app_filter_rules_set_filter_rules`: unknown variant `xor`"))
      << answer.dump();
  EXPECT_EQ(read_file(rules_file(home.path())), settings_file_text(stored));
  // A refused set changes neither the file nor what get returns.
  EXPECT_EQ(driver.answer(window, get), answer_line(true, stored));
}

TEST(FilterRules, AFailedSaveRejectsWithTheSystemsMessage) {
  TempDir home;
  // A plain file where the data directory belongs makes the save fail, and the rejection carries
  // the system's error text.
  write_file(home.path() / ".local/share/app.vantory", "a file where the data directory belongs");
  Driver driver(home.path());
  EXPECT_EQ(driver.answer(window, set, set_args(Value::array())),
            answer_line(false, Value("Not a directory (os error 20)")));
}

TEST(FilterRules, OpeningTheWindowTwiceBringsTheOpenOneToTheFront) {
  TempDir home;
  Driver driver(home.path());
  const Value opened =
      json(R"({"kind":"open","window":"filter_rules","title":"Filter Rules","page":"screen/filter_rules.html"})");
  const Value focused = json(R"({"kind":"focus","window":"filter_rules"})");
  // The first open emits an open line with title and page, then the answer.
  EXPECT_EQ(driver.call("main", "app_filter_rules_open_window"),
            (std::vector<Value>{opened, answer_line(true, Value())}));
  // While the window is open, a second call only focuses it.
  EXPECT_EQ(driver.call("main", "app_filter_rules_open_window"),
            (std::vector<Value>{focused, answer_line(true, Value())}));
  // Closed by the user, it is built again.
  driver.send(json(R"({"close":"filter_rules"})"));
  // After the close sent by the test the window counts as gone, so it is built anew.
  EXPECT_EQ(driver.call("main", "app_filter_rules_open_window"),
            (std::vector<Value>{opened, answer_line(true, Value())}));
  // A window the shell cannot build rejects with the shell's text.
  driver.send(json(R"({"close":"filter_rules"})"));
  driver.send(json(R"({"fail":["open"]})"));
  // A failed build emits no open line, only the rejection.
  EXPECT_EQ(driver.call("main", "app_filter_rules_open_window"),
            std::vector<Value>{answer_line(false, Value("the shell could not carry out open"))});
}

}  // namespace
}  // namespace vantory::app::testing
