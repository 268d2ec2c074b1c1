#include "vantory/password_manager/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "csv/file.h"
#include "detail/consumer_progress.h"
#include "format.h"
#include "vantory/password_manager/error.h"
#include "vantory/password_manager/parse_run.h"
#include "vantory/runtime/join_error.h"
#include "vantory/util/io_error.h"

namespace vantory::password_manager {

namespace json = util::json;

namespace {

// The components that make a path: "." inside the path and empty names
// (a trailing separator) are dropped; a leading "." stays.
std::vector<std::filesystem::path> components(const std::filesystem::path& p) {
  std::vector<std::filesystem::path> out;
  for (const auto& part : p) {
    if (part.empty()) continue;
    if (part == "." && !out.empty()) continue;
    out.push_back(part);
  }
  return out;
}

}  // namespace

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return components(a) == components(b);
}

namespace {

struct PathDetails {
  std::filesystem::path path;
  static constexpr std::string_view json_name = "ExportFileDetails";
  static constexpr auto json_fields() { return std::tuple{json::field("path", &PathDetails::path)}; }
};

}  // namespace

json::Written to_json(const ExportFile& f) {
  return json::write_tagged("type", name_of(f.format), "details", TRY(json::write(PathDetails{f.path})));
}

util::Result<ExportFile, json::Error> from_json(const json::Value& v, json::Tag<ExportFile>) {
  static constexpr json::AdjacentlyTagged form{"ExportFile", "type", "details", export_format_names};
  return json::read_adjacently_tagged<ExportFile>(
      v, form, [](std::size_t format, const json::Value& content) -> util::Result<ExportFile, json::Error> {
        PathDetails details = TRY(json::read<PathDetails>(content));
        return ExportFile{static_cast<ExportFormat>(format), std::move(details.path)};
      });
}

ParseFileError parse_file_error(const std::error_code& ec) {
  std::string text = util::io_error_text(ec);
  if (ec == std::errc::no_such_file_or_directory) return FileNotFound{std::move(text)};
  if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted) {
    return FilePermissionDenied{std::move(text)};
  }
  return FileIo{std::move(text)};
}

namespace {

std::span<const std::string_view> columns_of(ExportFormat format) {
  return std::visit([](auto adapter) { return std::span<const std::string_view>(decltype(adapter)::columns); },
                    adapter_of(format));
}

std::string_view display_name(ExportFormat format) {
  return std::visit([](auto adapter) { return decltype(adapter)::display_name; }, adapter_of(format));
}

ExportFileParseFileError wrap(ExportFormat format, ParseFileError error) {
  return std::visit(
      [&](auto adapter) -> ExportFileParseFileError { return typename decltype(adapter)::FileError{std::move(error)}; },
      adapter_of(format));
}

// Every record after the header becomes a row of the file's format.
util::Result<csv::ReadOutcome, ParseFileError> read_rows(const ExportFile& file,
                                                         const runtime::Sender<ExportRows>& sender,
                                                         runtime::Receiver<ExportRows>& spares, std::stop_token stop) {
  const csv::RowParser parse_row = std::visit(
      [](auto adapter) -> csv::RowParser {
        using F = decltype(adapter);
        return [](const csv::Record& record) -> ExportRow {
          // Only the reader knows a record was too long to keep.
          if (record.too_long) return util::Err{typename F::ElementError{RecordTooLong{{record.line}}}};
          return F::parse_line(record.text).map_error([](auto e) -> ExportFileParseElementError {
            return typename F::ElementError{std::move(e)};
          });
        };
      },
      adapter_of(file.format));
  return csv::parse_file(file.path, sender, parse_row, row_batch_size, std::move(stop), &spares);
}

DeleteFile refused(std::string_view why) { return DeleteFile{"the export file was not deleted: " + std::string(why)}; }

// Removes the export once it was read to its end, but only when the path
// still names what was read: the same regular file (not a link to it), whose
// header is still the format's. The export is the user's data; when in
// doubt it stays.
util::Result<void, DeleteFile> delete_export(const ExportFile& file, const csv::FileIdentity& read) {
  auto opened = csv::open_for_reading(file.path, O_NOFOLLOW);
  if (!opened) {
    if (opened.error() == std::errc::too_many_symbolic_link_levels) {
      return util::Err{refused("the path is a symbolic link, not a regular file")};
    }
    return util::Err{refused(util::io_error_text(opened.error()))};
  }
  const util::RegularFile current = std::move(opened).value();
  const struct stat& st = current.status;
  if (csv::FileIdentity{st.st_dev, st.st_ino} != read) {
    return util::Err{refused("the path names another file than the one that was read")};
  }
  const auto header = csv::read_header(current.descriptor.get());
  if (!header || !csv::header_matches(*header, columns_of(file.format))) {
    return util::Err{refused("the file is no longer a " + std::string(display_name(file.format)) + " export")};
  }
  if (::unlink(file.path.c_str()) != 0) return util::Err{DeleteFile{util::io_error_text(errno)}};
  return util::ok;
}

}  // namespace

std::optional<ExportFile> ExportFile::detect(const std::filesystem::path& path) {
  if (!csv::is_csv_file(path)) return std::nullopt;
  // One read of the header answers for every format, tried in order.
  const auto header = csv::get_header(path);
  if (!header) return std::nullopt;
  for (std::size_t i = 0; i < export_format_names.size(); ++i) {
    const auto format = static_cast<ExportFormat>(i);
    if (csv::header_matches(*header, columns_of(format))) return ExportFile{format, path};
  }
  return std::nullopt;
}

util::Result<std::uint64_t, ExportFileParseFileError> ExportFile::count_elements() const {
  auto count = csv::count_rows(path);
  if (!count) return util::Err{wrap(format, std::move(count).error())};
  return *count;
}

ParseRun ExportFile::parse(bool delete_afterwards) const {
  auto [sender, receiver] = runtime::Channel<ExportRows>::bounded(row_queue_capacity);
  // Emptied batches on their way back; at most as many as can be on the way.
  auto [spare_sender, spare_receiver] = runtime::Channel<ExportRows>::bounded(row_queue_capacity + 2);
  auto progress = std::make_shared<detail::ConsumerProgress>();
  auto task = runtime::spawn([file = *this, sender = std::move(sender), spares = std::move(spare_receiver), progress,
                              delete_afterwards](std::stop_token stop) mutable -> ParseOutcome {
    csv::ReadOutcome outcome;
    {
      // The consumer sees the end only once the sender is gone.
      const runtime::Sender<ExportRows> rows = std::move(sender);
      auto read = read_rows(file, rows, spares, stop);
      if (!read) return util::Err{wrap(file.format, std::move(read).error())};
      outcome = *read;
    }
    runtime::throw_if_stop_requested(stop);
    if (!outcome.reached_end || !delete_afterwards) return util::ok;
    // Sent is not taken: rows may still wait in the queue of a consumer that
    // is about to stop.
    const auto consumer = progress->wait(stop);
    runtime::throw_if_stop_requested(stop);
    if (consumer != detail::ConsumerProgress::State::saw_end) return util::ok;
    auto deleted = delete_export(file, outcome.file);
    if (!deleted) return util::Err{std::move(deleted).error()};
    return util::ok;
  });
  return ParseRun{std::move(task), RowReceiver(std::move(receiver), std::move(progress), std::move(spare_sender))};
}

}  // namespace vantory::password_manager
