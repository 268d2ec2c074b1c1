/*
 * Checks a data source from the page before it takes part in a discovery. On success the answer is
 * the source with the page's sourceId attached. A failed check is rejected with its error written
 * as JSON, or with the writer's message when that error cannot be written.
 */
#include <utility>

#include "data_source/commands.h"
#include "vantory/core/data_source.h"

namespace vantory::app::data_source::commands {

using app::commands::reject_text;
using app::commands::Rejection;

CommandResult bootstrap_data_source(Invocation& call) {
  core::DataSource source = TRY(call.arg<core::DataSource>("dataSource", core::read_data_source));
  const auto source_id = TRY(call.arg<std::uint64_t>("sourceId"));

  if (auto checked = core::bootstrap(source); !checked) {
    auto error = util::json::write(checked.error());
    if (!error) return Err{reject_text(error.error().message)};
    return Err{Rejection(std::move(error).value())};
  }
  auto answer = util::json::write(core::BootstrappedDataSource{std::move(source), source_id});
  if (!answer) return Err{reject_text(answer.error().message)};
  return std::move(answer).value();
}

}  // namespace vantory::app::data_source::commands
