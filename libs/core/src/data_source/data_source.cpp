/*
 * Writes and reads a data source as JSON adjacently tagged by kind, choosing the config reader
 * with a switch over the source kinds, and gives the e-mail inbox config its mailbox selection.
 */
#include "vantory/core/data_source.h"

namespace vantory::core {

namespace json = util::json;

json::Written write_data_source(const DataSource& s) {
  return json::write_tagged("type", source_kind_names[s.index()], "config",
                            TRY(std::visit([](const auto& config) { return json::write(config); }, s)));
}

util::Result<DataSource, json::Error> read_data_source(const json::Value& v) {
  static constexpr json::AdjacentlyTagged form{"DataSource", "type", "config", source_kind_names};
  // The callback gets the tag's position in source_kind_names, cast to SourceKind, so the names
  // must keep the enum's order.
  return json::read_adjacently_tagged<DataSource>(
      v, form, [](std::size_t kind, const json::Value& config) -> util::Result<DataSource, json::Error> {
        switch (static_cast<SourceKind>(kind)) {
          case SourceKind::email_inbox:
            return DataSource{TRY(json::read<data_source::email_inbox::Config>(config))};
          case SourceKind::password_manager:
            return DataSource{TRY(json::read<data_source::password_manager::Config>(config))};
          case SourceKind::browser_history:
            return DataSource{TRY(json::read<data_source::browser_history::Config>(config))};
        }
        // This is reached only for a kind that no case covers, and it throws instead of returning
        // an error.
        throw std::logic_error("unknown data source kind");
      });
}

namespace data_source::email_inbox {

// Drafts, sent and junk are always skipped, and trash is skipped too unless include_trash is set.
MailboxSelection Config::mailbox_selection() const {
  MailboxSelection skipped{MailboxKind::drafts, MailboxKind::sent, MailboxKind::junk};
  if (!include_trash) skipped.push_back(MailboxKind::trash);
  return skipped;
}

}  // namespace data_source::email_inbox

}  // namespace vantory::core
