#include "dialogs.h"

#include "gtk_shell_impl.h"

namespace vantory::shell::gtk {

namespace {

// The chooser's Open button answers with a response id of our own.
// GtkFileChooserDialog takes its stock accept ids (Accept, OK, Yes, Apply) as
// the user's confirmation and then adds the selection to the desktop's list
// of recent files; ours it leaves alone, so a chosen export (which a discovery
// deletes) never shows up there. Turning the list off in GtkSettings instead
// would empty the whole list on the next write, other programs' entries too.
constexpr gint chooser_open = 1;

bool is_folder(GFile* file) {
  return g_file_query_file_type(file, G_FILE_QUERY_INFO_NONE, nullptr) == G_FILE_TYPE_DIRECTORY;
}

// What GtkFileChooserDialog does on its stock accept ids, less the recording:
// Open with a folder chosen goes into it; with nothing chosen, or with several
// items and folders among them, it does nothing.
void chooser_response(GtkDialog* dialog, gint response, gpointer) {
  if (response != chooser_open) return;
  GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
  bool answer = files != nullptr;
  for (GSList* f = files; f && answer; f = f->next) answer = !is_folder(G_FILE(f->data));
  if (files && !files->next && !answer) {
    gtk_file_chooser_set_current_folder_file(GTK_FILE_CHOOSER(dialog), G_FILE(files->data), nullptr);
  }
  g_slist_free_full(files, g_object_unref);
  if (!answer) g_signal_stop_emission_by_name(dialog, "response");
}

// Open is sensitive while something is chosen, as the dialog keeps its stock
// accept button.
void chooser_selection_changed(GtkFileChooser* chooser, gpointer) {
  GtkWidget* open = gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), chooser_open);
  GSList* uris = gtk_file_chooser_get_uris(chooser);
  gtk_widget_set_sensitive(open, uris != nullptr);
  g_slist_free_full(uris, g_free);
}

struct DialogWait {
  std::function<void(std::optional<int>)> done;
  bool answered = false;
};

void dialog_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* wait = static_cast<DialogWait*>(data);
  if (!wait->answered) {
    wait->answered = true;
    wait->done(response);
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void dialog_destroyed(GtkWidget*, gpointer data) {
  auto* wait = static_cast<DialogWait*>(data);
  if (!wait->answered) {
    wait->answered = true;
    wait->done(std::nullopt);  // gone with its window, no answer
  }
  delete wait;
}

}  // namespace

void Dialogs::run_dialog(GtkWidget* dialog, ShownDialog shown, std::function<void(std::optional<int>)> done) {
  auto* wait = new DialogWait{std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(dialog_response), wait);
  g_signal_connect(dialog, "destroy", G_CALLBACK(dialog_destroyed), wait);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_widget_show_all(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
  if (shell_.test.on_dialog_shown) shell_.test.on_dialog_shown(shown, GTK_DIALOG(dialog));
}

GtkWindow* Dialogs::parent_of(const std::string& label) {
  Window* w = shell_.windows.find(label);
  return w ? GTK_WINDOW(w->window) : nullptr;
}

void Dialogs::show_message(const std::string& window, const MessageDialog& d, GtkMessageType type,
                           ShownDialog::Kind kind, std::function<void(std::optional<DialogAnswer>)> done) {
  show_message_raw(window, d, type, kind, [done = std::move(done)](std::optional<int> response) {
    if (!response) return done(std::nullopt);
    // Closing the dialog counts as Cancel.
    done(*response == GTK_RESPONSE_OK ? DialogAnswer::ok : DialogAnswer::cancel);
  });
}

void Dialogs::show_message_raw(const std::string& window, const MessageDialog& d, GtkMessageType type,
                               ShownDialog::Kind kind, std::function<void(std::optional<int>)> done) {
  GtkWindow* parent = parent_of(window);
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, type, GTK_BUTTONS_NONE, "%s", d.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), d.title.c_str());
  ShownDialog shown{kind, parent ? window : std::string(), d.title, d.message, {}};
  if (!d.cancel_label.empty()) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), d.cancel_label.c_str(), GTK_RESPONSE_CANCEL);
    shown.buttons.push_back(d.cancel_label);
  }
  gtk_dialog_add_button(GTK_DIALOG(dialog), d.ok_label.c_str(), GTK_RESPONSE_OK);
  shown.buttons.push_back(d.ok_label);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  run_dialog(dialog, std::move(shown), std::move(done));
}

void Dialogs::show_file_chooser(const std::string& window, const FileDialog& d,
                                std::function<void(std::optional<std::vector<std::string>>)> done) {
  GtkWindow* parent = parent_of(window);
  // The toolkit's own texts follow the process's locale, not the program's language.
  const std::string cancel = d.cancel_label.empty() ? "_Cancel" : d.cancel_label;
  const std::string accept = d.accept_label.empty() ? "_Open" : d.accept_label;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(d.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_OPEN, cancel.c_str(),
                                                  GTK_RESPONSE_CANCEL, accept.c_str(), chooser_open, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), chooser_open);            // a double-click or Enter on a file too
  g_signal_connect(dialog, "response", G_CALLBACK(chooser_response), nullptr);  // before run_dialog's
  g_signal_connect(dialog, "selection-changed", G_CALLBACK(chooser_selection_changed), nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, d.multiple);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  for (const FileFilter& f : d.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& extension : f.extensions) {
      // "*.[cC][sS][vV]": extensions match in any letter case.
      std::string pattern = "*.";
      for (const char ch : extension) {
        if (g_ascii_isalpha(ch)) {
          pattern += {'[', g_ascii_tolower(ch), g_ascii_toupper(ch), ']'};
        } else if (ch == '*' || ch == '?' || ch == '[' || ch == ']') {
          pattern += {'[', ch, ']'};
        } else {
          pattern += ch;
        }
      }
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the filter
  }
  ShownDialog shown{ShownDialog::Kind::file_chooser, parent ? window : std::string(), d.title, {}, {cancel, accept}};
  run_dialog(dialog, std::move(shown), [dialog, done = std::move(done)](std::optional<int> response) {
    if (!response || *response != chooser_open) return done(std::nullopt);
    std::vector<std::string> paths;
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* f = files; f; f = f->next) {
      paths.emplace_back(static_cast<char*>(f->data));
      g_free(f->data);
    }
    g_slist_free(files);
    done(std::move(paths));
  });
}

void Dialogs::show_about(Window& w, const AboutMetadata& about) {
  GtkWidget* dialog = gtk_about_dialog_new();
  auto* a = GTK_ABOUT_DIALOG(dialog);
  gtk_about_dialog_set_program_name(a, about.name.c_str());
  // Without a logo the dialog shows the toolkit's missing-image icon.
  if (shell_.icon) gtk_about_dialog_set_logo(a, shell_.icon);
  gtk_about_dialog_set_version(a, about.version.c_str());
  if (about.copyright) gtk_about_dialog_set_copyright(a, about.copyright->c_str());
  if (!about.authors.empty()) {
    std::vector<const gchar*> authors;
    for (const auto& author : about.authors) authors.push_back(author.c_str());
    authors.push_back(nullptr);
    gtk_about_dialog_set_authors(a, authors.data());
  }
  gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(w.window));
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
  if (shell_.test.on_dialog_shown) {
    shell_.test.on_dialog_shown(ShownDialog{ShownDialog::Kind::about, w.config.label, about.name, about.version, {}},
                                GTK_DIALOG(dialog));
  }
}

}  // namespace vantory::shell::gtk
