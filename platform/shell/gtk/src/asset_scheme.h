// Serves the pages and their files on the `app` scheme of a web context,
// from the assets compiled into the program.
#pragma once

#include <webkit2/webkit2.h>

#include <span>
#include <string>

#include "vantory/shell/assets.h"

namespace vantory::shell::gtk {

class AssetScheme {
 public:
  AssetScheme(std::span<const Asset> assets, std::string content_security_policy);
  AssetScheme(const AssetScheme&) = delete;
  AssetScheme& operator=(const AssetScheme&) = delete;

  // Registers the scheme on the context, secure and CORS-enabled. The
  // scheme must outlive the context.
  void register_on(WebKitWebContext* context);

 private:
  // Each asset decompressed on request, with its MIME type and the content
  // security policy; 404 for an address that names none.
  static void serve(WebKitURISchemeRequest* request, gpointer data);

  std::span<const Asset> assets_;
  std::string content_security_policy_;
};

}  // namespace vantory::shell::gtk
