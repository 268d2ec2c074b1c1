// Owning handles for the mail parser's objects, and its one-time start.
#pragma once

#include <gmime/gmime.h>

#include <memory>
#include <string>
#include <string_view>

namespace vantory::email_inbox::message::gmime {

// Starts the library once per process; every entry into it calls this.
void ensure_initialized();

struct ObjectUnref {
  void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
template <class T>
using Ref = std::unique_ptr<T, ObjectUnref>;

struct OptionsFree {
  void operator()(GMimeParserOptions* options) const noexcept { g_mime_parser_options_free(options); }
};
using Options = std::unique_ptr<GMimeParserOptions, OptionsFree>;

struct GFree {
  void operator()(gpointer p) const noexcept { g_free(p); }
};
using String = std::unique_ptr<char, GFree>;

// The calling thread's parser settings, made once per thread (the parser
// reads them, never changes them): 8-bit text that is not UTF-8 is taken as
// Latin-1, address lists are read in the forgiving mode.
GMimeParserOptions* parser_options();

// Whether the parser has called an address list invalid since the last
// reset, on this thread.
void reset_address_warning();
bool address_warning_seen();

// The bytes as UTF-8 text: unchanged when they are valid UTF-8, else read as
// Latin-1 (every byte is a Latin-1 character, so this never fails).
std::string to_utf8(std::string_view bytes);

}  // namespace vantory::email_inbox::message::gmime
