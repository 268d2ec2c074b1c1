#pragma once

#include "vantory/url/url.h"
#include "vantory/util/date_time.h"

namespace vantory::browser_history {

// One visit, as the history reader delivers it.
struct HistoryEntry {
  url::Url url;  // the stored address as the URL parser parsed it
  util::DateTime date;
};

}  // namespace vantory::browser_history
