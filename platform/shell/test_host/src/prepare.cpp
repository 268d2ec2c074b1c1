/*
 * Moves the scripts and dialog callback out of options into the shell's test settings through the
 * detail seam; the two flags are copied.
 */
#include <utility>

#include "vantory/shell/detail/test_seam.h"
#include "vantory/shell/test_host.h"

namespace vantory::shell::test_host {

void prepare(GtkShell& shell, Options options) {
  detail::set_test_settings(
      shell, detail::TestSettings{std::move(options.start_script), std::move(options.relay_script),
                                  options.console_to_stdout, options.automation, std::move(options.on_dialog_shown)});
}

}  // namespace vantory::shell::test_host
