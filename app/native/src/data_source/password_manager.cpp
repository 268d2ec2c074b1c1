/*
 * Serves the password-manager form in two ways: a file dialog whose chosen items become paths
 * tested as export files, and a direct test of one given path. Each chosen item, whether a plain
 * absolute path or a file URL, goes through chosen_path. Each path's detection result becomes the
 * value under that path's JSON text in the answer object, or null when the file is not recognised.
 */
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data_source/commands.h"
#include "vantory/app/localize/manager.h"
#include "vantory/password_manager/export_file.h"
#include "vantory/url/url.h"

namespace vantory::app::data_source::commands {

namespace pm = password_manager;
namespace json = util::json;

using app::commands::reject_text;

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two hex digits after the '%'. A '%' too near the end, or one followed by a
    // non-hex character, is copied unchanged: "a%2Fb" becomes "a/b", while "50%" stays "50%".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

app::commands::Rejection reject_write(json::WriteError e) { return reject_text(e.message); }

json::Written export_file_or_null(const std::optional<pm::ExportFile>& file) {
  if (!file) return json::Value();
  return pm::to_json(*file);
}

}  // namespace

std::optional<std::filesystem::path> chosen_path(std::string_view item) {
  if (item.starts_with('/')) return std::filesystem::path(item);
  const auto address = url::Url::parse(item);
  if (!address || address->scheme() != "file" || address->has_opaque_path()) return std::nullopt;
  // A file URL that names any other host is refused rather than read as a local path.
  if (!address->hostname().empty() && address->hostname() != "localhost") return std::nullopt;
  return std::filesystem::path(percent_decode(address->pathname()));
}

CommandResult password_manager_select_files(Invocation& call) {
  const auto localization = TRY(call.state<localize::LocalizationManager>("localizationManager"));
  const auto filters = TRY(call.arg<std::map<std::string, std::vector<std::string>>>("formatFilters"));
  const bool single = TRY(call.arg<bool>("isSingleFile"));

  shell::FileDialog dialog;
  dialog.title = localization->get_message(single ? "vantory_password_manager_select_title_single"
                                                  : "vantory_password_manager_select_title_multiple");
  dialog.multiple = !single;
  dialog.accept_label = localization->get_message("dialog_open");
  dialog.cancel_label = localization->get_message("dialog_cancel");
  for (const auto& [name, extensions] : filters) dialog.filters.push_back({name, extensions});

  const auto chosen = call.app().shell().choose_files(call.window(), std::move(dialog));
  // When choose_files gives no selection, the answer is an empty object rather than a rejection.
  if (!chosen) return json::Value::object();

  // Path text -> result, in the order of first choice; a path chosen twice
  // keeps its later result.
  std::vector<std::pair<std::filesystem::path, std::optional<pm::ExportFile>>> selection;
  for (const std::string& item : *chosen) {
    auto path = chosen_path(item);
    // A single item that cannot be made into a path rejects the whole selection, and nothing is
    // answered for the other items.
    if (!path) return Err{reject_text(invalid_file_path_text)};
    auto detected = pm::ExportFile::detect(*path);
    const auto same = std::find_if(selection.begin(), selection.end(),
                                   [&](const auto& s) { return s.first.native() == path->native(); });
    if (same != selection.end()) {
      same->second = std::move(detected);
    } else {
      selection.emplace_back(std::move(*path), std::move(detected));
    }
  }

  json::Value answer = json::Value::object();
  for (const auto& [path, file] : selection) {
    // A path or a detection result that cannot be written rejects the call with the writer's
    // message.
    const json::Value key = TRY(json::write_path(path).map_error(reject_write));
    answer.add(key.as_string(), TRY(export_file_or_null(file).map_error(reject_write)));
  }
  return answer;
}

CommandResult password_manager_detect(Invocation& call) {
  const auto path = TRY(call.arg<std::filesystem::path>("filePath"));
  auto answer = export_file_or_null(pm::ExportFile::detect(path));
  if (!answer) return Err{reject_text(answer.error().message)};
  return std::move(answer).value();
}

}  // namespace vantory::app::data_source::commands
