// The task runtime: plain threads and blocking primitives, no coroutines.
//
// - A task that may block (channel, socket, file, database) runs on a thread
//   of its own: `spawn` / `spawn_blocking` give a JoinHandle, a TaskSet
//   holds many. CPU-only fan-out runs on a bounded ThreadPool;
//   `run_ordered` returns its results in input order.
// - A join tells a value, an escaped exception (kept, with its text) and a
//   cancellation apart (JoinResult / JoinError).
// - Cancellation is cooperative: a task body may take a std::stop_token;
//   it ends cancelled by throwing Cancelled (throw_if_stop_requested), and
//   closing its channels or sockets is what wakes it. Dropping a handle or a
//   set requests the stop and waits: no task outlives its owner.
// - Channels (bounded, unbounded, one-shot) close when the last sender
//   goes; a closed or dropped receiver makes every send fail at once, which
//   is how producers learn to stop.
#pragma once

#include "vantory/runtime/channel.h"
#include "vantory/runtime/join_error.h"
#include "vantory/runtime/join_handle.h"
#include "vantory/runtime/join_result.h"
#include "vantory/runtime/oneshot.h"
#include "vantory/runtime/run_ordered.h"
#include "vantory/runtime/rw_lock.h"
#include "vantory/runtime/signals.h"
#include "vantory/runtime/task_set.h"
#include "vantory/runtime/thread_pool.h"
