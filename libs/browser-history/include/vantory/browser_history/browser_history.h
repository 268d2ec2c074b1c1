// The browser-history library: the profiles of installed browsers and
// their visits, read from private copies of the history databases.
//
// For the profile commands (listing.h):
//   get_profiles(Browser)         Result<vector<Profile>, BrowserGetProfilesError>
//   is_installed(Browser)         bool
// For the browser-history data source (history.h):
//   try_access_history(Profile)   Result<void, BrowserAccessHistoryError>
//   count_history(Profile)        Result<uint64_t, BrowserCountHistoryError>
//   collect_history(Profile, Sender<HistoryResult>, stop_token)
//                                 Result<void, BrowserCollectHistoryError>
//     HistoryResult = Result<HistoryEntry, BrowserCollectHistoryEntryError>
//   collect_history_batches(Profile, Sender<HistoryBatch>, stop_token, expected visits)
//                                 the same stream, history_batch_size at a time
//
// Every call blocks its thread; errors are values whose JSON forms are the
// records' own (error.h, chromium/error.h, firefox/error.h, sqlite/error.h).
// The paths, the INI reader, the SQLite access layer and the private copies
// are internal (src/).
#pragma once

#include "vantory/browser_history/browser.h"
#include "vantory/browser_history/browser_profile.h"
#include "vantory/browser_history/error.h"
#include "vantory/browser_history/history.h"
#include "vantory/browser_history/listing.h"
#include "vantory/browser_history/profile.h"
