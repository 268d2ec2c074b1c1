#include "vantory/core/data_source/password_manager/adapter.h"

#include "data_source/password_manager/row.h"
#include "element_provider.h"
#include "vantory/password_manager/parse_run.h"
#include "vantory/util/log.h"

namespace vantory::core::data_source::password_manager {

namespace {

Confidence confidence_of(pm::Origin origin) {
  return origin == pm::Origin::explicit_ ? explicit_confidence : inferred_confidence;
}

template <class T>
std::optional<ConfidentValue<T>> confident(std::optional<pm::ExportValue<T>> value) {
  if (!value) return std::nullopt;
  return ConfidentValue<T>{std::move(value->value), confidence_of(value->origin)};
}

}  // namespace

Result<void, BootstrapError> Adapter::bootstrap(const Config& config) {
  const auto found = pm::ExportFile::detect(config.export_file.path);
  if (!found) return Err{BootstrapError{UnknownFormat{}}};
  if (!(*found == config.export_file)) {
    return Err{BootstrapError{MismatchedFormat{{ExportMeta::from(config.export_file), ExportMeta::from(*found)}}}};
  }
  return ok;
}

Result<std::uint64_t, EstimateTaskSizeError> Adapter::estimate_task_size(const Config& config) {
  auto count = config.export_file.count_elements();
  if (!count) return Err{EstimateTaskSizeError{ParseFile{std::move(count).error()}}};
  return *count;
}

Result<AccountSlice, CollectElementError> extract_element(pm::ExportSlice row, const ExportMeta& origin) {
  std::optional<std::string> identity;
  if (const auto id = row.identity()) identity = std::string(*id);

  // The address's domain comes first; the name only when there is none.
  std::optional<ServiceHint> hint;
  if (row.service.url && row.service.url->host_kind() == url::HostKind::Domain) {
    hint = ServiceHint::domain({std::string(row.service.url->hostname()), true});
  } else if (row.service.name) {
    hint = ServiceHint::name(*row.service.name);
  }
  if (!hint) return Err{CollectElementError{NoServiceHint{{std::move(identity)}}}};

  // The service's text is the row's own: its name, else its address, taken
  // over rather than copied.
  std::string service = row.service.name ? std::move(*row.service.name) : std::move(*row.service.url).into_href();
  return AccountSlice{confident(std::move(row.email)), confident(std::move(row.username)), std::move(*hint),
                      Meta{origin, std::move(service), std::move(identity)}, confident(std::move(row.last_used))};
}

Result<AccountSlice, CollectElementError> extract_element(pm::ExportSlice row, const pm::ExportFile& file) {
  return extract_element(std::move(row), ExportMeta::from(file));
}

Result<void, CollectError> Adapter::collect(Config config, ElementProvider provider) {
  pm::ParseRun run = config.export_file.parse(config.delete_afterwards);
  const ExportMeta origin = ExportMeta::from(config.export_file);
  auto convert = [&](pm::ExportSlice row, ElementSink<Adapter>& out) {
    auto result = extract_element(std::move(row), origin);
    if (result) {
      out.slice(std::move(*result));
    } else {
      out.error(std::move(result).error());
    }
  };
  auto wrap_error = [](pm::ExportFileParseElementError e) { return CollectElementError{ParseElement{std::move(e)}}; };
  // The rows a batch at a time, as the reader sends them; each emptied batch
  // goes back to the reader to make its next one in.
  while (auto rows = run.rows.recv_batch()) {
    if (!provider.provide_batch<Adapter>(*rows, convert, wrap_error)) break;
    run.rows.recycle(std::move(*rows));
  }

  // Closes the rows first: a reader still sending stops, and a file whose
  // rows were not all taken is never deleted.
  auto outcome = run.join();
  if (!outcome.has_value()) {
    util::log::warning(std::string("the export's reader did not end normally: ") + outcome.error().what());
    return Err{CollectError{Join{}}};
  }
  auto parsed = std::move(outcome).value();
  if (!parsed) return Err{CollectError{ParseFile{std::move(parsed).error()}}};
  return ok;
}

}  // namespace vantory::core::data_source::password_manager
