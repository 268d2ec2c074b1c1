/*
 * Checks how pages are painted: the choice table of choose_painting_mode, which GL driver and
 * renderer names is_software_driver counts as software, and what choose_page_painting leaves in
 * the engine's environment variable. EngineVariable unsets that variable for the length of a test
 * and puts back what it found, so tests that call choose_page_painting don't leak their setting
 * into one another.
 */
#include "painting_mode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace vantory::shell::gtk {
namespace {

TEST(PaintingMode, PagesArePaintedOnTheCpuOnlyWhereTheGlIsSoftwareAndTheUserSetNothing) {
  struct Case {
    GlKind gl;
    bool set_by_user;
    PaintingMode expected;
  };
  // Only a software-only GL with nothing set by the user picks the CPU; every other pair,
  // including an unknown GL, keeps the engine's default.
  const Case cases[] = {
      {GlKind::software_only, false, PaintingMode::cpu},
      {GlKind::software_only, true, PaintingMode::engine_default},
      {GlKind::hardware, false, PaintingMode::engine_default},
      {GlKind::hardware, true, PaintingMode::engine_default},
      {GlKind::unknown, false, PaintingMode::engine_default},
      {GlKind::unknown, true, PaintingMode::engine_default},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_painting_mode(c.gl, c.set_by_user), c.expected)
        << "gl " << static_cast<int>(c.gl) << ", set by the user " << c.set_by_user;
  }
}

TEST(PaintingMode, MesasSoftwareDriversAndRenderersAreKnownByName) {
  // A renderer string counts when it starts with a software name followed by a description, as the
  // llvmpipe version string does, but "llvmpipes" shows that a longer name starting with one does
  // not.
  const std::pair<const char*, bool> cases[] = {
      {"swrast", true},
      {"kms_swrast", true},
      {"llvmpipe", true},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"iris", false},
      {"radeonsi", false},
      {"virtio_gpu", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"llvmpipes", false},
      {"", false},
  };
  for (const auto& [name, software] : cases) EXPECT_EQ(is_software_driver(name), software) << name;
}

bool has_render_node() {
  std::error_code failed;
  // Passing the error code makes a missing or unreadable /dev/dri end the loop at once instead of
  // throwing, so such a machine reports no render node.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", failed)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

// The variable as the test found it, back after the test.
class EngineVariable {
 public:
  // Saves any value found and then unsets the variable, so each test starts as if the user had set
  // nothing.
  EngineVariable() {
    if (const char* value = std::getenv(cpu_painting_variable)) saved_ = value;
    unsetenv(cpu_painting_variable);
  }
  ~EngineVariable() {
    if (saved_) {
      setenv(cpu_painting_variable, saved_->c_str(), 1);
    } else {
      unsetenv(cpu_painting_variable);
    }
  }
  EngineVariable(const EngineVariable&) = delete;
  EngineVariable& operator=(const EngineVariable&) = delete;

 private:
  std::optional<std::string> saved_;
};

// A virtual display on a machine without a graphics card (CI's kind): the
// only GL is Mesa's software rasterizer, so pages are painted on the CPU.
TEST(PaintingMode, AMachineWithoutRenderNodesPaintsPagesOnTheCpu) {
  if (has_render_node()) GTEST_SKIP() << "this machine has a DRM render node";
  EXPECT_EQ(probe_gl(), GlKind::software_only);
  const EngineVariable restored;
  choose_page_painting();
  const char* value = std::getenv(cpu_painting_variable);
  EXPECT_STREQ(value ? value : "(unset)", "1");
}

TEST(PaintingMode, TheUsersOwnSettingOfTheVariableWins) {
  // The empty string is included because getenv returns it as a non-null value, and
  // choose_page_painting must treat even an empty setting as the user's and leave it alone.
  for (const char* value : {"0", "1", ""}) {
    const EngineVariable restored;
    setenv(cpu_painting_variable, value, 1);
    choose_page_painting();
    const char* after = std::getenv(cpu_painting_variable);
    EXPECT_STREQ(after ? after : "(unset)", value);
  }
}

}  // namespace
}  // namespace vantory::shell::gtk
