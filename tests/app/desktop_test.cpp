// What the commands ask of the desktop: titles and menu in the user's
// language, windows opened or brought to the front, external addresses
// after a confirmation, the window's background colour.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "driver.h"

namespace vantory::app::testing {
namespace {

namespace fs = std::filesystem;

// The preference command used throughout these tests to change the locale.
const std::string set_locale = "app_preferences_set_preference_locale";

// Builds {"value": tag} for the locale command.
Value locale_args(std::string_view tag) {
  Value args = Value::object();
  args.add("value", Value(tag));
  return args;
}

// Reads the text of the submenu at the given index. at() throws when the index is past the end, so
// a missing submenu errors the test instead of reading out of bounds.
std::string menu_text(const Value& menu_line, std::size_t submenu) {
  return menu_line.find("menu")->find("submenus")->as_array().at(submenu).find("text")->as_string();
}

// Collects each item's text in order; separators have no "text" and come out as "---", the marker
// used in the expectations below.
std::vector<std::string> item_texts(const Value& menu_line, std::size_t submenu) {
  std::vector<std::string> out;
  for (const Value& item : menu_line.find("menu")->find("submenus")->as_array().at(submenu).find("items")->as_array()) {
    const Value* text = item.find("text");
    out.push_back(text ? text->as_string() : "---");
  }
  return out;
}

// The fake launcher runs on its own; wait for its line (the watchdog bounds
// the wait).
std::string wait_for_launch(const fs::path& log) {
  // Polls the launch log every 10 ms. A log that is empty or ends without a newline keeps the loop
  // waiting, so a half-written line is never returned.
  for (;;) {
    const std::string text = read_file(log);
    if (!text.empty() && text.back() == '\n') return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Only an exact lower-case "de" as the first part picks German. "DE" is case-different, "-de" has
// an empty first part, "de_DE" uses the wrong separator, and "" is empty; all of them stay
// English.
TEST(Localization, TheLocaleTagChoosesTheCatalogueByItsFirstPart) {
  const struct {
    std::string tag;
    bool german;
  } cases[] = {
      {"de", true},     {"de-DE", true}, {"de-AT-1996", true}, {"DE", false},  {"en", false},
      {"en-GB", false}, {"fr", false},   {"", false},          {"-de", false}, {"de_DE", false},
  };
  // One driver serves every case. Each call must produce exactly one menu line and end with an ok
  // answer of null.
  TempDir home;
  Driver driver(home.path());
  for (const auto& c : cases) {
    const auto lines = driver.call("preferences", set_locale, locale_args(c.tag));
    const auto menus = of_kind(lines, "menu");
    ASSERT_EQ(menus.size(), 1u) << c.tag;
    EXPECT_EQ(menu_text(menus[0], 0), c.german ? "Bearbeiten" : "Edit") << c.tag;
    EXPECT_EQ(lines.back(), answer_line(true, Value())) << c.tag;
  }
}

TEST(Localization, TheMenuHoldsTheOwnItemsBesideTheStandardOnesInEitherLanguage) {
  TempDir home;
  Driver driver(home.path());
  // The start-up menu is compared as a whole dump, so the order of items, the accelerator and the
  // about block all have to match.
  const auto english = of_kind(driver.startup(), "menu");
  ASSERT_EQ(english.size(), 1u);
  EXPECT_EQ(
      english[0].find("menu")->dump(),
      R"({"submenus":[{"text":"Edit","items":[{"standard":"undo","text":"Undo"},{"standard":"redo","text":"Redo"},)"
      R"({"separator":true},{"standard":"cut","text":"Cut"},{"standard":"copy","text":"Copy"},)"
      R"({"standard":"paste","text":"Paste"},{"standard":"select_all","text":"Select All"},{"separator":true},)"
      R"({"id":"preferences","text":"Preferences ...","accelerator":"<Super>comma"},)"
      R"({"id":"filter_rules","text":"Filters ..."}]},)"
      R"({"text":"Window","items":[{"id":"discovery_errors","text":"Discovery Errors ..."},{"separator":true},)"
      R"({"standard":"minimize","text":"Minimize"},{"standard":"maximize","text":"Maximize"},)"
      R"({"standard":"close_window","text":"Close"}]},)"
      R"({"text":"Help","items":[{"standard":"about","text":"About"},{"id":"notices","text":"Notices ..."},)"
      R"({"separator":true},{"id":"website","text":"Visit Website"}]}],)"
      R"("about":{"name":"Vantory","version":"1.0.1"}})");

  // After switching to German, the menu is checked submenu by submenu rather than as a whole dump.
  const auto german = of_kind(driver.call("preferences", set_locale, locale_args("de")), "menu");
  ASSERT_EQ(german.size(), 1u);
  EXPECT_EQ(menu_text(german[0], 0), "Bearbeiten");
  EXPECT_EQ(menu_text(german[0], 1), "Fenster");
  EXPECT_EQ(menu_text(german[0], 2), "Hilfe");
  // Separators keep their places, and the app's own items are translated like the standard ones.
  EXPECT_EQ(item_texts(german[0], 0),
            (std::vector<std::string>{"Widerrufen", "Wiederholen", "---", "Ausschneiden", "Kopieren", "Einfügen",
                                      "Alles auswählen", "---", "Einstellungen ...", "Filter ..."}));
  EXPECT_EQ(item_texts(german[0], 1),
            (std::vector<std::string>{"Fehler während Suche ...", "---", "Minimieren", "Maximieren", "Schließen"}));
  EXPECT_EQ(item_texts(german[0], 2), (std::vector<std::string>{"Über", "Anmerkungen ...", "---", "Website besuchen"}));
}

TEST(Localization, ALocaleChangeRetitlesOpenWindowsAndThoseOpenedLater) {
  TempDir home;
  Driver driver(home.path());
  // The main window is retitled at start-up from the catalogue.
  EXPECT_EQ(of_kind(driver.startup(), "title"),
            std::vector<Value>{json(R"({"kind":"title","window":"main","title":"Vantory"})")});
  // Opens filter_rules by command and preferences by menu, so three windows are open when the
  // locale changes.
  driver.call("main", "app_filter_rules_open_window");
  driver.send(json(R"({"menu":"preferences"})"));

  // One title line per open window; main keeps "Vantory" in German too.
  const auto lines = driver.call("preferences", set_locale, locale_args("de"));
  EXPECT_EQ(of_kind(lines, "title"),
            (std::vector<Value>{json(R"({"kind":"title","window":"main","title":"Vantory"})"),
                                json(R"({"kind":"title","window":"preferences","title":"Einstellungen"})"),
                                json(R"({"kind":"title","window":"filter_rules","title":"Filterregeln"})")}));
  // Titles and menu come first, then the event, then the answer.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.end()[-3].find("kind")->as_string(), "menu");
  EXPECT_EQ(lines.end()[-2].find("kind")->as_string(), "event");

  // A window opened after the change takes its German title.
  const auto opened = of_kind(driver.send(json(R"({"menu":"discovery_errors"})")), "open");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].find("title")->as_string(), "Fehler während Suche");

  // A language without a catalogue of its own reads as English, and is kept.
  const auto french = driver.call("preferences", set_locale, locale_args("fr"));
  // Index 1 is the preferences window's title line, which falls back to English for "fr".
  EXPECT_EQ(of_kind(french, "title")[1], json(R"({"kind":"title","window":"preferences","title":"Preferences"})"));
  // The event's payload carries the tag exactly as given, even without a French catalogue.
  EXPECT_EQ(of_kind(french, "event")[0].find("payload")->find("locale")->as_string(), "fr");
}

TEST(Localization, AFailedLocaleSaveSwitchesOnlyTheCatalogue) {
  TempDir home;
  Driver driver(home.path());
  // A directory where preferences.json should be makes the save fail with the OS error text "Is a
  // directory (os error 21)".
  fs::create_directories(driver.data_dir() / "preferences.json");
  // The failed save answers with that single line: no title, menu or event lines come before it.
  EXPECT_EQ(driver.call("preferences", set_locale, locale_args("de")),
            std::vector<Value>{answer_line(false, Value("Is a directory (os error 21)"))});
  // Native texts looked up from now on are German; the locale is in memory.
  driver.send(json(R"({"dialogs":["cancel"]})"));
  const auto dialogs = of_kind(driver.call("main", "app_open_url", json(R"({"url":"https://example.com"})")), "dialog");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].find("title")->as_string(), "Externe Website öffnen");
  // get_preferences reports "de" although the file could not be written.
  EXPECT_EQ(driver.answer("main", "app_preferences_get_preferences").find("value")->find("locale")->as_string(), "de");
}

TEST(Localization, AWindowThatCannotBeRetitledStopsTheChangeThereForLaterViewsAndTheMenu) {
  TempDir home;
  Driver driver(home.path());
  driver.startup();
  driver.send(json(R"({"menu":"preferences"})"));
  // Makes the shell fail the retitling of the preferences window.
  driver.send(json(R"({"fail":["title preferences"]})"));

  const auto lines = driver.call("preferences", set_locale, locale_args("de"));
  // The call answers the shell's failure text and sends neither a menu nor an event.
  EXPECT_EQ(lines.back(), answer_line(false, Value("the shell could not carry out title preferences")));
  EXPECT_TRUE(of_kind(lines, "menu").empty());
  EXPECT_TRUE(of_kind(lines, "event").empty());

  // The views before the one that failed took the new titles, the others
  // kept theirs: windows opened later show each as it was left.
  driver.send(json(R"({"fail":[]})"));
  // Notices was retitled before the preferences window failed; filter_rules and discovery_errors
  // were not, so they open with their English titles.
  const struct {
    std::string item, title;
  } later[] = {{"notices", "Anmerkungen"}, {"filter_rules", "Filter Rules"}, {"discovery_errors", "Discovery Errors"}};
  for (const auto& c : later) {
    const auto opened = of_kind(driver.send(json(R"({"menu":")" + c.item + R"("})")), "open");
    ASSERT_EQ(opened.size(), 1u) << c.item;
    EXPECT_EQ(opened[0].find("title")->as_string(), c.title) << c.item;
  }

  // Tried again, the change goes through to the end.
  const auto again = driver.call("preferences", set_locale, locale_args("de"));
  // The last title line is discovery_errors in German, which shows that the whole pass ran.
  EXPECT_EQ(of_kind(again, "title").back(),
            json(R"({"kind":"title","window":"discovery_errors","title":"Fehler während Suche"})"));
  // The menu, absent after the failed attempt, is set this time.
  EXPECT_EQ(of_kind(again, "menu").size(), 1u);
}

TEST(Localization, AShellThatCannotSetTheMenuRejectsTheLocaleChangeWithoutAnEvent) {
  TempDir home;
  Driver driver(home.path());
  // Makes the shell fail the next menu update before the locale is changed.
  driver.send(json(R"({"fail":["menu"]})"));
  const auto lines = driver.call("preferences", set_locale, locale_args("de"));
  EXPECT_TRUE(of_kind(lines, "event").empty());
  // The answer carries the shell's failure text, yet the saved file already holds "de".
  EXPECT_EQ(lines.back(), answer_line(false, Value("the shell could not carry out menu")));
  // The change itself was saved.
  EXPECT_NE(read_file(driver.data_dir() / "preferences.json").find(R"("locale":"de")"), std::string::npos);
}

// The first menu event opens the window; the second, for the same item, only focuses it.
TEST(Windows, MenuItemsOpenTheirWindowOnceAndThenBringItToTheFront) {
  TempDir home;
  Driver driver(home.path());
  const struct {
    std::string item, title, page;
  } cases[] = {
      {"notices", "Notices", "screen/notices.html"},
      {"preferences", "Preferences", "screen/preferences.html"},
      {"filter_rules", "Filter Rules", "screen/filter_rules.html"},
      {"discovery_errors", "Discovery Errors", "screen/discovery_errors.html"},
  };
  // Builds the expected open line (window, title, page) and focus line for this item.
  for (const auto& c : cases) {
    Value opened = json(R"({"kind":"open"})");
    opened.add("window", Value(c.item));
    opened.add("title", Value(c.title));
    opened.add("page", Value(c.page));
    Value focused = json(R"({"kind":"focus"})");
    focused.add("window", Value(c.item));
    const Value menu = json(R"({"menu":")" + c.item + R"("})");
    // Each send ends with a "done" line after the shell lines it caused.
    EXPECT_EQ(driver.send(menu), (std::vector<Value>{opened, json(R"({"kind":"done"})")})) << c.item;
    EXPECT_EQ(driver.send(menu), (std::vector<Value>{focused, json(R"({"kind":"done"})")})) << c.item;
  }
  // Events of other items are ignored; the locale changes do not make the
  // handler run twice.
  driver.call("preferences", set_locale, locale_args("de"));
  driver.call("preferences", set_locale, locale_args("en"));
  // An unknown item yields only "done".
  EXPECT_EQ(driver.send(json(R"({"menu":"quit"})")), std::vector<Value>{json(R"({"kind":"done"})")});
  // Notices, opened earlier, is still only focused: no second open line follows the locale
  // changes.
  EXPECT_EQ(driver.send(json(R"({"menu":"notices"})")),
            (std::vector<Value>{json(R"({"kind":"focus","window":"notices"})"), json(R"({"kind":"done"})")}));
}

// No dialog is scripted; the launcher is asked directly.
TEST(Windows, TheWebsiteItemOpensTheProductsSiteWithoutAsking) {
  TempDir home;
  Driver driver(home.path());
  EXPECT_EQ(driver.send(json(R"({"menu":"website"})")), std::vector<Value>{json(R"({"kind":"done"})")});
  // The launcher log shows the address with a trailing slash added.
  EXPECT_EQ(wait_for_launch(driver.launch_log()), "xdg-open https://vantory.app/\n");
}

TEST(OpenUrl, OnlySecureAddressesAreOpenedAndOnlyAfterTheUserSaidYes) {
  const struct {
    std::string url;
    std::string dialog;  // the scripted answer; empty: no dialog expected
    Value answer;
    std::string launched;  // the launcher's line, empty when none
  } cases[] = {
      {"HTTPS://EXAMPLE.COM", "ok", Value(), "xdg-open https://example.com/\n"},
      {"https://example.com/a b?q=1#f", "ok", Value(), "xdg-open https://example.com/a%20b?q=1#f\n"},
      {"https://example.com", "cancel", Value(), ""},
      {"https://example.com", "null", Value("channel closed"), ""},
      {"http://example.com", "", Value("Refusing to open non-HTTPS URL"), ""},
      {"mailto:someone@example.com", "", Value("Refusing to open non-HTTPS URL"), ""},
      {"file:///etc/passwd", "", Value("Refusing to open non-HTTPS URL"), ""},
      {"javascript:alert(1)", "", Value("Refusing to open non-HTTPS URL"), ""},
      {"example.com", "", Value("invalid url: relative URL without a base"), ""},
      {"https://exa mple.com", "", Value("invalid url: invalid domain character"), ""},
  };
  // Each case gets its own driver and home, so a launch log left by one case cannot satisfy
  // another.
  for (const auto& c : cases) {
    TempDir home;
    Driver driver(home.path());
    if (!c.dialog.empty())
      driver.send(json(R"({"dialogs":[)" + (c.dialog == "null" ? "null" : "\"" + c.dialog + "\"") + "]}"));
    Value args = Value::object();
    args.add("url", Value(c.url));
    const auto lines = driver.call("main", "app_open_url", args);
    // Success is expected exactly when the expected value is null; otherwise that value is the
    // error text.
    EXPECT_EQ(lines.back(), answer_line(c.answer.is_null(), c.answer)) << c.url;
    const auto dialogs = of_kind(lines, "dialog");
    EXPECT_EQ(dialogs.size(), c.dialog.empty() ? 0u : 1u) << c.url;
    // When a launch is expected, the test waits for the logged line. Otherwise the driver is
    // finished first and the log must not exist.
    if (!c.launched.empty()) {
      EXPECT_EQ(wait_for_launch(driver.launch_log()), c.launched) << c.url;
    } else {
      driver.finish();
      EXPECT_FALSE(fs::exists(driver.launch_log())) << c.url;
    }
  }
}

TEST(OpenUrl, TheDialogShowsTheAddressAsItWillBeOpenedInTheUsersLanguage) {
  TempDir home;
  Driver driver(home.path());
  // Two cancels are scripted, one for each call below.
  driver.send(json(R"({"dialogs":["cancel","cancel"]})"));
  const Value args = json(R"({"url":"HTTPS://Example.COM"})");
  EXPECT_EQ(of_kind(driver.call("main", "app_open_url", args), "dialog"),
            std::vector<Value>{
                json(R"({"kind":"dialog","window":"main","title":"Open External Website",)"
                     R"("message":"Do you want Vantory to open the external website?\n\nhttps://example.com/",)"
                     R"("okLabel":"Yes","cancelLabel":"Cancel","answer":"cancel"})")});
  // "de-DE" picks the German catalogue, as "de" does.
  driver.call("preferences", set_locale, locale_args("de-DE"));
  EXPECT_EQ(of_kind(driver.call("main", "app_open_url", args), "dialog"),
            std::vector<Value>{
                json(R"({"kind":"dialog","window":"main","title":"Externe Website öffnen",)"
                     R"("message":"Möchtest du, dass Vantory die externe Website öffnet?\n\nhttps://example.com/",)"
                     R"("okLabel":"Ja","cancelLabel":"Abbrechen","answer":"cancel"})")});
}

TEST(OpenUrl, WithoutALauncherTheAddressCannotBeOpened) {
  TempDir home;
  // Without a launcher, an OK in the dialog still ends in the error "Could not open url".
  Driver driver(home.path(), {.launcher = false});
  driver.send(json(R"({"dialogs":["ok"]})"));
  EXPECT_EQ(driver.answer("main", "app_open_url", json(R"({"url":"https://example.com"})")),
            answer_line(false, Value("Could not open url")));
}

// Hex strings of 3, 6 or 8 digits, with "#" optional and surrounding spaces ignored, arrays of 3
// or 4 bytes, and objects with red/green/blue plus optional alpha all set the background. Alpha
// defaults to 255. "#abc" doubles each digit (aa=170, bb=187, cc=204), and "11223344" reads
// 0x11=17, 0x22=34, 0x33=51, 0x44=68.
TEST(BackgroundColor, EveryFormOfAColourSetsTheCallingWindowsBackground) {
  const std::string command = "app_window_set_background_color";
  const auto refusal = [&](std::string_view reason) {
    return Value("invalid args `color` for command `" + command + "`: " + std::string(reason));
  };
  // The length refusal covers "#ffff" (4 digits) and a bare "#".
  const std::string length =
      "Invalid hex color length, must be either 3, 6 or 8, for example: #fff, #ffffff, or #ffffffff";
  // Any shape that fits none of the forms gets this text, including an out-of-range byte such as
  // 256, a wrong array length, a missing channel, a number, and null.
  const std::string no_form = "data did not match any variant of untagged enum InnerColor";
  const struct {
    std::string color;
    Value expected;  // [r,g,b,a], or the refusal
  } cases[] = {
      {R"("#fff")", json("[255,255,255,255]")},
      {R"("  FFFFFF  ")", json("[255,255,255,255]")},
      {R"([255,255,255])", json("[255,255,255,255]")},
      {R"({"red":255,"green":255,"blue":255})", json("[255,255,255,255]")},
      {R"("#abc")", json("[170,187,204,255]")},
      {R"("11223344")", json("[17,34,51,68]")},
      {R"([1,2,3,4])", json("[1,2,3,4]")},
      {R"({"alpha":4,"blue":3,"green":2,"red":1})", json("[1,2,3,4]")},
      {R"("#ffff")", refusal(length)},
      {R"("#")", refusal(length)},
      {R"("#ggg")", refusal("invalid digit found in string")},
      {R"(5)", refusal(no_form)},
      {R"([1,2])", refusal(no_form)},
      {R"([256,0,0])", refusal(no_form)},
      {R"([1,2,3,4,5])", refusal(no_form)},
      {R"({"red":1,"green":2})", refusal(no_form)},
      {R"(null)", refusal(no_form)},
  };
  // One driver for all cases; the calls come from the notices window without opening it.
  TempDir home;
  Driver driver(home.path());
  for (const auto& c : cases) {
    Value args = Value::object();
    args.add("color", json(c.color));
    const auto lines = driver.call("notices", command, args);
    // An array expectation means success: exactly one background line naming the calling window,
    // then ok.
    if (c.expected.is_array()) {
      Value background = json(R"({"kind":"background","window":"notices"})");
      background.add("color", c.expected);
      EXPECT_EQ(lines, (std::vector<Value>{background, answer_line(true, Value())})) << c.color;
    } else {
      // A refusal is the only line, so no background line is sent first.
      EXPECT_EQ(lines, std::vector<Value>{answer_line(false, c.expected)}) << c.color;
    }
  }
  // Makes the shell fail the background change; the valid color is then answered with the shell's
  // failure text.
  driver.send(json(R"({"fail":["background"]})"));
  EXPECT_EQ(driver.answer("main", command, json(R"({"color":[0,0,0]})")),
            answer_line(false, Value("the shell could not carry out background")));
}

}  // namespace
}  // namespace vantory::app::testing
