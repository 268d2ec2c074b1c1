// The Debian runtime packages of the libraries the native program links
// (vantory_app's own link line: SQLite, OpenSSL, ICU, GMime, GTK with GDK and
// GdkPixbuf, GLib, WebKitGTK with its JavaScriptCore, libsoup, Brotli,
// libdeflate). The C/C++ runtime that comes with the compiler is not listed,
// nor are the libraries only the tests link.
//
// Version and licence text are read from the installed package when the pages
// are built; `license` is used only when the package's copyright file is not
// in the machine-readable format or is missing.
export const NATIVE_PACKAGES = [
  { name: 'libbrotli1', license: 'MIT' },
  { name: 'libdeflate0', license: 'MIT' },
  { name: 'libgdk-pixbuf-2.0-0', license: 'LGPL-2.1-or-later' },
  { name: 'libglib2.0-0', license: 'LGPL-2.1-or-later' },
  { name: 'libgmime-3.0-0', license: 'LGPL-2.1-or-later' },
  { name: 'libgtk-3-0', license: 'LGPL-2.1-or-later' },
  // The ICU package carries its major version; it follows find_package(ICU) in platform/url.
  { name: 'libicu72', license: 'Unicode-DFS-2016' },
  { name: 'libjavascriptcoregtk-4.1-0', license: 'LGPL-2.0-or-later AND BSD-2-Clause' },
  { name: 'libsoup-3.0-0', license: 'LGPL-2.0-or-later' },
  { name: 'libsqlite3-0', license: 'public-domain' },
  { name: 'libssl3', license: 'Apache-2.0' },
  { name: 'libwebkit2gtk-4.1-0', license: 'LGPL-2.0-or-later AND BSD-2-Clause' },
];
