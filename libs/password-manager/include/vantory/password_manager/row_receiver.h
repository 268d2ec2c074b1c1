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
  RowReceiver(runtime::Receiver<ExportRow> receiver, std::shared_ptr<detail::ConsumerProgress> progress);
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

  // Takes no more rows: the reader stops at its next send.
  void close();

 private:
  void stopped_early() noexcept;

  runtime::Receiver<ExportRow> receiver_;
  std::shared_ptr<detail::ConsumerProgress> progress_;
};

}  // namespace vantory::password_manager
