// The command runner and the catalogue inside one process, where a test can
// reach what the driver cannot: a body that stops on a broken invariant,
// state that was never registered, many locale changes at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "driver.h"
#include "fake_shell.h"
#include "vantory/app/app.h"
#include "vantory/app/commands/dispatch.h"
#include "vantory/app/config.h"
#include "vantory/app/localize/manager.h"
#include "vantory/app/setup.h"
#include "vantory/app/setup_localized.h"
#include "vantory/core/service_registry.h"

namespace vantory::app::testing {
namespace {

// A fake shell that keeps the last line of each kind and window.
struct Recorder {
  // Guards last, which the shell's callback fills from whatever thread sends a line while tests
  // read it under the same lock.
  std::mutex mutex;
  // A line without a window gets a key ending in a space, such as "menu " for the menu line.
  std::map<std::string, Value> last;  // "kind window" -> line
  vantory::testing::FakeShell shell{app_config(), [this](const Value& line) {
                                      std::lock_guard lock(mutex);
                                      const Value* window = line.find("window");
                                      last[line.find("kind")->as_string() + " " + (window ? window->as_string() : "")] =
                                          line;
                                    }};
};

// Calls a command as the shell would and waits for its answer.
shell::Answer call(App& app, std::string window, std::string command, Value args = Value::object()) {
  // The responder writes into this local by reference, so the call waits until the app is idle
  // before reading it.
  std::optional<shell::Answer> answer;
  shell::Call c{std::move(window), std::move(command), std::move(args),
                shell::Responder([&](shell::Answer a) { answer = std::move(a); })};
  // The handler's return value tells whether it took the call; the answer itself arrives later
  // through the responder.
  EXPECT_TRUE(commands::command_handler(app)(std::move(c)));
  app.wait_idle();
  // An unanswered call resolves with the text (unanswered), which no expected answer equals, so
  // the assertion fails visibly.
  return answer.value_or(shell::Answer::resolve(Value("(unanswered)")));
}

TEST(CommandRunner, ABrokenInvariantRejectsTheCallWithItsMessageOnStandardError) {
  Recorder recorder;
  // The App is made without setup, so no window titles are stored.
  App app(recorder.shell, app_config());
  // Without the setup step no window title is known.
  ::testing::internal::CaptureStderr();
  const shell::Answer answer = call(app, "main", "app_filter_rules_open_window");
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The broken invariant becomes a rejection carrying its message, and the same message also goes
  // to standard error.
  EXPECT_EQ(answer, shell::Answer::reject(Value("Failed to read window titles")));
  EXPECT_NE(err.find("Failed to read window titles"), std::string::npos) << err;
}

TEST(CommandRunner, StateThatIsNotRegisteredRefusesTheCall) {
  Recorder recorder;
  App app(recorder.shell, app_config());
  // Without setup no state is registered, and each refusal names the parameter field it lacked and
  // the command.
  EXPECT_EQ(call(app, "main", "app_preferences_get_preferences"),
            shell::Answer::reject(
                Value("state not managed for field `manager` on command `app_preferences_get_preferences`")));
  EXPECT_EQ(call(app, "preferences", "app_preferences_set_preference_locale", json(R"({"value":"de"})")),
            shell::Answer::reject(Value("state not managed for field `preferencesManager` on command "
                                        "`app_preferences_set_preference_locale`")));
}

// The registry is shared as const: it is found as const, never as a
// registry one could change, and the first registration stays.
TEST(SharedState, ConstStateIsFoundAsConstOnlyAndKeepsItsFirstValue) {
  Recorder recorder;
  App app(recorder.shell, app_config());
  const auto registry = std::make_shared<const core::ServiceRegistry>(std::vector<core::ServiceInformation>{});
  // The first registration of a type succeeds.
  EXPECT_TRUE(app.manage(registry));
  // A second one for the same type is refused and the first stays, as the next line checks by
  // pointer.
  EXPECT_FALSE(app.manage(std::make_shared<const core::ServiceRegistry>(std::vector<core::ServiceInformation>{})));
  EXPECT_EQ(app.state<const core::ServiceRegistry>(), registry);
  // The shared const registry is not found under the non-const type.
  EXPECT_EQ(app.state<core::ServiceRegistry>(), nullptr);
}

TEST(Localization, AMissingKeyReadsAsTheKeyAndASwitchTakesEffectForLaterLookUps) {
  // Both catalogues answer an unknown key with the key itself.
  for (const char* tag : {"en", "de"}) {
    EXPECT_EQ(localize::LocalizationStore::create(tag).get_message("menu_nothing_here"), "menu_nothing_here");
  }
  localize::LocalizationManager manager(localize::load_localizations("en-US"));
  EXPECT_EQ(manager.get_message("dialog_yes"), "Yes");
  EXPECT_EQ(manager.get_message("menu_quit"), "Quit Vantory");
  // Lookups after the switch read the German store.
  manager.load_messages(localize::LocalizationStore::create("de"));
  EXPECT_EQ(manager.get_message("dialog_yes"), "Ja");
  EXPECT_EQ(manager.get_message("vantory_password_manager_select_title_multiple"), "Passwort-Exportdateien auswählen");
  EXPECT_EQ(manager.current().version, 1u);
}

TEST(Localization, ConcurrentLocaleChangesLeaveTitlesAndMenuInTheLanguageOfTheCatalogue) {
  TempDir home;
  ::setenv("HOME", home.path().c_str(), 1);
  ::unsetenv("XDG_DATA_HOME");
  Recorder recorder;
  App app(recorder.shell, app_config());
  // setup reads its data under the temporary HOME, set above with XDG_DATA_HOME removed so it
  // cannot point elsewhere.
  ASSERT_TRUE(setup(app));
  // The window must be open for a locale change to retitle it.
  ASSERT_EQ(call(app, "main", "app_filter_rules_open_window"), shell::Answer::resolve(Value()));

  const auto handler = commands::command_handler(app);
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 8; ++i) {
      Value args = Value::object();
      // (i + round) % 2 alternates the tag, so each round sends four en and four de changes in one
      // burst, and their finishing order is left to the app.
      args.add("value", Value((i + round) % 2 ? "de" : "en"));
      handler(shell::Call{"preferences", "app_preferences_set_preference_locale", std::move(args),
                          shell::Responder([](shell::Answer) {})});
    }
    // All eight changes finish before the check.
    app.wait_idle();
    // Which catalogue won is read from the manager; the check is that the last title and menu
    // agree with it, not which tag came last.
    const bool german = app.state<localize::LocalizationManager>()->get_message("menu_edit") == "Bearbeiten";
    std::lock_guard lock(recorder.mutex);
    EXPECT_EQ(recorder.last["title filter_rules"].find("title")->as_string(), german ? "Filterregeln" : "Filter Rules");
    EXPECT_EQ(recorder.last["menu "].find("menu")->find("submenus")->as_array()[0].find("text")->as_string(),
              german ? "Bearbeiten" : "Edit");
  }
}

// The recorder's shell, but the first window built runs `before_building`
// first: what happens while a window is being made.
class ShellBuildingSlowly final : public shell::Shell {
 public:
  // Forwards every call to inner_, which must outlive this wrapper; only create_window adds
  // anything.
  explicit ShellBuildingSlowly(shell::Shell& inner) : inner_(inner) {}
  // Run at most once, by the next create_window, then cleared.
  std::function<void()> before_building;

  void emit_all(std::string event, Value payload) override { inner_.emit_all(std::move(event), std::move(payload)); }
  void send_channel(std::string window, std::uint64_t channel, Value message) override {
    inner_.send_channel(std::move(window), channel, std::move(message));
  }
  void request_attention(std::string window) override { inner_.request_attention(std::move(window)); }
  util::Result<void, shell::ShellError> set_title_if_open(std::string window, std::string title) override {
    return inner_.set_title_if_open(std::move(window), std::move(title));
  }
  util::Result<bool, shell::ShellError> focus_if_open(std::string window) override {
    return inner_.focus_if_open(std::move(window));
  }
  util::Result<void, shell::ShellError> create_window(shell::WindowConfig config, std::string title) override {
    // std::exchange clears the hook before it runs, so it fires once, and a window built from
    // inside the hook would not run it again.
    if (auto hook = std::exchange(before_building, nullptr)) hook();
    return inner_.create_window(std::move(config), std::move(title));
  }
  util::Result<void, shell::ShellError> set_background_color(std::string window, shell::Rgba color) override {
    return inner_.set_background_color(std::move(window), color);
  }
  util::Result<void, shell::ShellError> set_menu(shell::Menu menu) override { return inner_.set_menu(std::move(menu)); }
  void on_menu_event(std::function<void(std::string id)> handler) override { inner_.on_menu_event(std::move(handler)); }
  std::optional<shell::DialogAnswer> ask(std::string window, shell::MessageDialog dialog) override {
    return inner_.ask(std::move(window), std::move(dialog));
  }
  std::optional<std::vector<std::string>> choose_files(std::string window, shell::FileDialog dialog) override {
    return inner_.choose_files(std::move(window), std::move(dialog));
  }

 private:
  shell::Shell& inner_;
};

TEST(Localization, AWindowBuiltWhileTheLanguageChangesGetsTheNewTitle) {
  TempDir home;
  ::setenv("HOME", home.path().c_str(), 1);
  ::unsetenv("XDG_DATA_HOME");
  Recorder recorder;
  ShellBuildingSlowly shell(recorder.shell);
  App app(shell, app_config());
  ASSERT_TRUE(setup(app));
  // The change of language stores its titles and retitles the open windows
  // after the new window took its title, before it is open.
  shell.before_building = [&app] {
    // ASSERT inside the lambda only returns from the lambda, so a failure there still lets the
    // call go on and is reported.
    ASSERT_TRUE(setup_localized(
        app, {std::make_shared<const localize::LocalizationStore>(localize::LocalizationStore::create("de")), 100}));
  };
  ASSERT_EQ(call(app, "main", "app_filter_rules_open_window"), shell::Answer::resolve(Value()));
  // The hook was consumed, so create_window really ran it.
  EXPECT_EQ(shell.before_building, nullptr);
  std::lock_guard lock(recorder.mutex);
  // A title line for filter_rules exists only if the window was retitled after it was built.
  const auto retitled = recorder.last.find("title filter_rules");
  ASSERT_NE(retitled, recorder.last.end())
      << "the window kept the title it was built with: " << recorder.last["open filter_rules"].dump();
  EXPECT_EQ(retitled->second.find("title")->as_string(), "Filterregeln");
}

}  // namespace
}  // namespace vantory::app::testing
