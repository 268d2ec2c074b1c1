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
//   collect_history_batches(p, tx, stop, expected visits)
//                           every visit joined with its address, sent
//                           through `tx` in batches of history_batch_size
//                           results (an entry, or the error of one
//                           unreadable row) straight from the connection
//                           thread, which reads the next batch while the
//                           receiver works on the last one. The sender is
//                           released when the call returns, which ends the
//                           stream for the receiver.
//   collect_history(p, tx)  the same stream one result at a time, for
//                           readers that take few rows.
//
// A reader on its own task, as the data source runs it:
//
//   auto [tx, rx] = runtime::Channel<HistoryBatch>::bounded(4);
//   auto reader = runtime::spawn([p, tx = std::move(tx)](std::stop_token stop) mutable {
//     return collect_history_batches(p, std::move(tx), stop);
//   });
//   while (auto batch = rx.recv()) { for (auto& item : *batch) ... }
//   rx = {};                       // a reader still sending stops, with success
//   auto outcome = reader.join();  // Result<void, BrowserCollectHistoryError>
#pragma once

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <vector>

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
  // The address's number in one read: entries with one number have one
  // address, and the visits of an address mostly share one, so a consumer
  // can work on each address once. Numbers count up from 0.
  std::int64_t address_id = 0;
};

// Rows per trip from the connection thread to the reader: one hand-off
// per batch, never per row.
inline constexpr std::size_t history_batch_size = 1024;

// One element of the history stream.
using HistoryResult = Result<HistoryEntry, BrowserCollectHistoryEntryError>;
// Consecutive elements of the stream, in order.
using HistoryBatch = std::vector<HistoryResult>;

// Failures: missing_home_directory, or sqlite (the copy, the open, the
// statement, or a vanished connection thread), wrapped by the browser.
// `stop` ends a wait of the copy for room in the temporary directory.
Result<std::uint64_t, BrowserCountHistoryError> count_history(const Profile& profile, const std::stop_token& stop = {});
Result<void, BrowserAccessHistoryError> try_access_history(const Profile& profile, const std::stop_token& stop = {});

// Ends with success also when the receiver goes away or `stop` is
// requested; what was sent stays sent. A row whose address is not an
// absolute web address, whose time is not an integer or lies outside the
// date-time range, or whose step fails, is an entry error in the stream
// (a failed step is the last result).
Result<void, BrowserCollectHistoryError> collect_history(const Profile& profile, runtime::Sender<HistoryResult> sender,
                                                         std::stop_token stop = {});
// The same, a batch at a time; no batch is empty. `expected_visits`, the
// caller's count_history when it has one (0: none), bounds the database's
// page cache.
Result<void, BrowserCollectHistoryError> collect_history_batches(const Profile& profile,
                                                                 runtime::Sender<HistoryBatch> sender,
                                                                 std::stop_token stop = {},
                                                                 std::uint64_t expected_visits = 0);

}  // namespace vantory::browser_history
