// Reading a profile's visit history.
//
// Each operation works on a fresh private copy of the profile's history
// database (Chromium family "<user data dir>/<id>/History", Firefox
// "<data dir>/<id>/places.sqlite") opened on a thread of its own, and
// removes the copy before it returns. All three block the calling thread:
// run them in a task of their own.
//
//   count_history(p)        the number of rows of the visits table
//   try_access_history(p)   whether the database can be copied and opened
//   collect_history(p, tx)  every visit joined with its address, sent
//                           through `tx` one result at a time (an entry, or
//                           the error of one unreadable row); rows travel
//                           from the connection thread history_batch_size
//                           at a time, and the next batch is read only once
//                           the channel has taken the current one. The
//                           sender is released when the call returns, which
//                           ends the stream for the receiver.
//
// A reader on its own task, as the data source runs it:
//
//   auto [tx, rx] = runtime::Channel<HistoryResult>::bounded(10);
//   auto reader = runtime::spawn([p, tx = std::move(tx)](std::stop_token stop) mutable {
//     return collect_history(p, std::move(tx), stop);
//   });
//   while (auto item = rx.recv()) { ... }
//   rx = {};                       // a reader still sending stops, with success
//   auto outcome = reader.join();  // Result<void, BrowserCollectHistoryError>
#pragma once

#include <cstddef>
#include <cstdint>
#include <stop_token>

#include "vantory/browser_history/error.h"
#include "vantory/browser_history/profile.h"
#include "vantory/runtime/channel.h"
#include "vantory/url/url.h"
#include "vantory/util/date_time.h"
#include "vantory/util/result.h"

namespace vantory::browser_history {

// One visit, as the history reader delivers it.
struct HistoryEntry {
  url::Url url;  // the stored address as the URL parser parsed it
  util::DateTime date;
};

// Rows per trip from the connection thread to the reader.
inline constexpr std::size_t history_batch_size = 50;

// One element of the history stream.
using HistoryResult = Result<HistoryEntry, BrowserCollectHistoryEntryError>;

// Failures: missing_home_directory, or sqlite (the copy, the open, the
// statement, or a vanished connection thread), wrapped by the browser.
Result<std::uint64_t, BrowserCountHistoryError> count_history(const Profile& profile);
Result<void, BrowserAccessHistoryError> try_access_history(const Profile& profile);

// Ends with success also when the receiver goes away or `stop` is
// requested; what was sent stays sent. A row whose address is not an
// absolute web address, whose time is not an integer or lies outside the
// date-time range, or whose step fails, is an entry error in the stream
// (a failed step is the last result).
Result<void, BrowserCollectHistoryError> collect_history(const Profile& profile,
                                                         runtime::Sender<HistoryResult> sender,
                                                         std::stop_token stop = {});

}  // namespace vantory::browser_history
