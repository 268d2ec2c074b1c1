// The browser-history library: the profiles of installed browsers and
// their visits, read from private copies of the history databases.
//
// For the profile commands (browser/listing.h):
//   get_profiles(Browser)         Result<vector<Profile>, BrowserGetProfilesError>
//   is_installed(Browser)         bool
// For the browser-history data source (browser/profile.h):
//   try_access_history(Profile)   Result<void, BrowserAccessHistoryError>
//   count_history(Profile)        Result<uint64_t, BrowserCountHistoryError>
//   collect_history(Profile, Sender<HistoryResult>, stop_token)
//                                 Result<void, BrowserCollectHistoryError>
//     HistoryResult = Result<HistoryEntry, BrowserCollectHistoryEntryError>
// Paths (browser/paths.h): chromium::user_data_dir, firefox::data_dir and
// each family's history_database_path, which refuse profile ids that would
// lead elsewhere.
// Building blocks (util/): IniParser, the SQLite access layer (Database,
// Statement, AccessError), LockSafeSqlitePath (the private copy) and
// AsyncReadonlyConnection (a connection on a thread of its own).
//
// Every call blocks its thread; errors are values whose JSON forms are the
// records' own (browser/error.h, util/sqlite/error.h).
#pragma once

#include "vantory/browser_history/browser.h"
#include "vantory/browser_history/browser/error.h"
#include "vantory/browser_history/browser/listing.h"
#include "vantory/browser_history/browser/paths.h"
#include "vantory/browser_history/browser/profile.h"
#include "vantory/browser_history/model/history.h"
#include "vantory/browser_history/model/profile.h"
