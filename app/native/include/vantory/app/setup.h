// The setup step: run once by the shell on its main thread when the event
// loop is ready and the main window exists, before any command can start.
#pragma once

#include <string>

#include "vantory/app/app.h"
#include "vantory/app/error.h"
#include "vantory/util/result.h"

namespace vantory::app {

// Loads the preferences (the defaults when the file does not read), removes
// what ended runs left behind (temporary files of interrupted saves, private
// copies of browser databases whose process is gone), loads the native
// catalogue of the preferences' locale, sets the window titles and the menu, and
// registers the filter-rules manager, the discovery errors store, the
// localization manager and the preferences manager as shared state. Fails
// when there is no data directory, or when the shell cannot set a title or
// the menu.
Result<void, Error> setup(App& app);

// What the process says on standard error before it ends after a failed
// setup step.
std::string setup_failure_message(const Error& error);

}  // namespace vantory::app
