// The receiving end of an export's rows.
#pragma once

#include <memory>
#include <optional>
#include <stop_token>

#include "vantory/password_manager/export_row.h"
#include "vantory/runtime/channel.h"

namespace vantory::password_manager {

namespace detail {
// Whether the consumer took every row; shared with the reader, which may
// delete the file only then.
struct ConsumerProgress;
}  // namespace detail

// A runtime::Receiver of rows that also tells the reader whether its
// consumer saw the end: the export may be deleted only when every row was
// taken, not merely sent into the queue. Closing or dropping it before the
// end means "stopped early".
class RowReceiver {
 public:
  RowReceiver() = default;  // connected to nothing; recv answers the end
  RowReceiver(runtime::Receiver<ExportRows> receiver, std::shared_ptr<detail::ConsumerProgress> progress,
              runtime::Sender<ExportRows> spares = {});
  RowReceiver(RowReceiver&&) noexcept = default;
  RowReceiver& operator=(RowReceiver&& other) noexcept;
  RowReceiver(const RowReceiver&) = delete;
  RowReceiver& operator=(const RowReceiver&) = delete;
  ~RowReceiver();

  // The next row, waiting for one; nullopt once the reader has ended and
  // every row was taken.
  std::optional<ExportRow> recv();
  // As above; also nullopt when `stop` is requested while waiting (which
  // does not count as having seen the end).
  std::optional<ExportRow> recv(std::stop_token stop);
  // The next rows, as many as have arrived (never none); nullopt at the end
  // as for recv. For consumers that work on many rows at a time.
  std::optional<ExportRows> recv_batch();

  // Hands a batch that recv_batch gave, its rows taken, back to the reader
  // to make its next batch in; dropped when the reader has no use for it.
  void recycle(ExportRows rows);

  // Takes no more rows: the reader stops at its next send.
  void close();

 private:
  void stopped_early() noexcept;

  // The next row of `batch_`, or its end.
  std::optional<ExportRow> take();

  runtime::Receiver<ExportRows> receiver_;
  std::shared_ptr<detail::ConsumerProgress> progress_;
  runtime::Sender<ExportRows> spares_;
  ExportRows batch_;  // the batch being handed out row by row
  std::size_t next_ = 0;
};

}  // namespace vantory::password_manager
