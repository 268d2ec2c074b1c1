// The start-up's registry: what the program ends with when the compiled-in
// document does not read (the program cannot be given another document, so
// this is tested here rather than by running it), and how the registry is
// shared with the commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_shell.h"
#include "vantory/app/app.h"
#include "vantory/app/config.h"
#include "vantory/app/registry.h"

namespace vantory::app {
namespace {

std::string entry(std::string_view id, std::string_view name) {
  return std::string(R"({"id":")") + std::string(id) + R"(","name":")" + std::string(name) +
         R"(","color":{"r":1,"g":2,"b":3},"account_deletion":"x","platforms":{"domains":[],"names":[]}})";
}

TEST(StartUpRegistry, DocumentThatDoesNotReadGivesTheFatalMessageWithTheReadersError) {
  const std::vector<std::string> documents{"", "[", "{}", "[" + entry("com/a", "A") + "] trailing", R"([{"id": 5}])"};
  for (const std::string& document : documents) {
    const auto created = create_service_registry(document);
    ASSERT_FALSE(created) << document;
    const auto reader = core::load_service_registry(document);
    ASSERT_FALSE(reader) << document;
    EXPECT_EQ(created.error(), "Expected pre-filled service registry. " + reader.error().to_string()) << document;
  }
}

TEST(StartUpRegistry, LaterEntryWithTheSameIdIsTheOneStored) {
  const auto created = create_service_registry("[" + entry("com/a", "First") + "," + entry("com/b", "B") + "," +
                                               entry("com/a", "Second") + "]");
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ((*created)->size(), 2u);
  const core::ServiceInformation* a = (*created)->get_service("com/a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::get<std::string>(a->name), "Second");
}

TEST(StartUpRegistry, CompiledInRegistryIsSharedWithTheCommandsReadOnly) {
  const auto created = create_service_registry();
  ASSERT_TRUE(created) << created.error();
  EXPECT_GT((*created)->size(), 4000u);

  vantory::testing::FakeShell shell(app_config(), [](const util::json::Value&) {});
  App app(shell, app_config());
  ASSERT_TRUE(app.manage(*created));
  EXPECT_EQ(app.state<const core::ServiceRegistry>(), *created);
  // Registered read-only, it is never handed out writable.
  EXPECT_EQ(app.state<core::ServiceRegistry>(), nullptr);
  EXPECT_FALSE(app.manage(*created));
}

}  // namespace
}  // namespace vantory::app
