/*
 * Answers `app` requests from the compiled assets. The request's address is mapped to an asset
 * path, and the asset is looked up and Brotli-decompressed. The body goes back through a memory
 * stream, with a status and headers. `register_on` passes `this` as the handler's data and `serve`
 * casts it back, so the object must stay alive as long as the context can call it.
 */
#include "asset_scheme.h"

#include <utility>

#include "app_scheme.h"
#include "gobject_ref.h"

namespace vantory::shell::gtk {

AssetScheme::AssetScheme(std::span<const Asset> assets, std::string content_security_policy)
    : assets_(assets), content_security_policy_(std::move(content_security_policy)) {}

void AssetScheme::register_on(WebKitWebContext* context) {
  const std::string scheme(app_scheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &AssetScheme::serve, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

void AssetScheme::serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* self = static_cast<const AssetScheme*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const auto path = app_asset_path(uri ? uri : "");
  // No path, or a path naming no asset, gives 404 with an empty body; a decompression failure
  // gives 500 with an empty body.
  const Asset* asset = path ? find_asset(self->assets_, *path) : nullptr;
  std::string body;
  int status = 200;
  if (!asset) {
    status = 404;
  } else if (auto bytes = brotli_decompress(asset->brotli)) {
    body = std::move(*bytes);
  } else {
    g_warning("asset %s cannot be decompressed: %s", path->c_str(), bytes.error().c_str());
    status = 500;
  }
  const gsize size = body.size();
  // The body is copied into a GBytes that the memory stream takes its own reference to, so
  // dropping ours right after leaves the stream as the owner.
  GBytes* bytes = g_bytes_new_take(g_memdup2(body.data(), size), size);
  Ref<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  Ref<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (asset) {
    // In the header set too: setting the headers replaces the content type.
    const std::string mime(asset->mime);
    webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
    soup_message_headers_append(headers, "Content-Type", mime.c_str());
    if (!self->content_security_policy_.empty()) {
      soup_message_headers_append(headers, "Content-Security-Policy", self->content_security_policy_.c_str());
    }
  }
  // Sent on every response, errors included, so the engine keeps to the declared type.
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace vantory::shell::gtk
