// The shell's state, one part per concern: the asset scheme, the windows
// with their web views, the page calls and the shell's own commands, menus
// and dialogs. Everything here belongs to the main thread but `main`.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <span>

#include "asset_scheme.h"
#include "dialogs.h"
#include "main_thread.h"
#include "menus.h"
#include "page_calls.h"
#include "vantory/shell/detail/test_seam.h"
#include "vantory/shell/gtk_shell.h"
#include "windows.h"

namespace vantory::shell {

struct GtkShell::Impl {
  Impl(AppConfig app_config, std::span<const Asset> assets)
      : config(std::move(app_config)), scheme(assets, config.content_security_policy) {}

  AppConfig config;
  detail::TestSettings test;  // what a test program sets; the program leaves it as it is
  gtk::MainThread main;
  gtk::AssetScheme scheme;
  WebKitWebContext* context = nullptr;  // shared by every web view; keeps nothing on disk
  GdkPixbuf* icon = nullptr;            // the application's icon; none without one in the configuration
  gtk::Windows windows{*this};
  gtk::PageCalls calls{*this};
  gtk::Menus menus{*this};
  gtk::Dialogs dialogs{*this};
};

struct ImplAccess {
  static GtkShell::Impl& of(GtkShell& shell) { return *shell.impl_; }
};

}  // namespace vantory::shell
