// A running read of an export file: its rows and its task.
#pragma once

#include "vantory/password_manager/error.h"
#include "vantory/password_manager/export_file.h"
#include "vantory/password_manager/row_receiver.h"
#include "vantory/runtime/join_handle.h"
#include "vantory/runtime/join_result.h"
#include "vantory/util/result.h"

namespace vantory::password_manager {

// How the reading task ended: nothing, or the file-level failure (reading,
// or the deletion afterwards).
using ParseOutcome = util::Result<void, ExportFileParseFileError>;

// Made by ExportFile::parse. Take the rows until `recv` answers the end,
// then `join`. A consumer that stops early just calls `join` (or drops the
// run): that closes the rows first, so the reader ends at once and never
// deletes the file.
//
// Joining `task` directly while `rows` is still open and not drained can
// wait forever when the file is to be deleted: the reader waits to learn
// whether every row was taken.
struct ParseRun {
  runtime::JoinHandle<ParseOutcome> task;  // declared first: dropped after `rows`
  RowReceiver rows;

  // Closes the rows (keeping "saw the end" when it was seen) and waits for
  // the task.
  runtime::JoinResult<ParseOutcome> join() {
    rows.close();
    return task.join();
  }
};

}  // namespace vantory::password_manager
