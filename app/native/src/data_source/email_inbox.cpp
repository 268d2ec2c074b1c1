#include "data_source/commands.h"
#include "json.h"
#include "vantory/llm/availability.h"

namespace vantory::app::data_source::commands {

// Nothing to ask: the model never runs on this platform.
CommandResult email_inbox_llm_get_availability(Invocation&) { return json_of(llm::availability()); }

}  // namespace vantory::app::data_source::commands
