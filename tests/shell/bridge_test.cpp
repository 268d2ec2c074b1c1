#include <brotli/encode.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <libdeflate.h>

#include "app_scheme.h"
#include "bridge.h"

namespace vantory::shell::gtk {
namespace {

using util::json::Value;

TEST(AppAssetPath, OnlyPlainPathsOfTheAppOriginAreServed) {
  // The accepted cases show scheme and host matched without regard to case, query and fragment
  // dropped, and percent escapes decoded. The refused cases cover another host or scheme, a port,
  // user info, an empty path, empty, dot and dot-dot segments (also when percent-encoded), an
  // encoded slash, a NUL and a backslash.
  const struct {
    const char* uri;
    std::optional<std::string> path;
  } cases[] = {
      {"app://localhost/screen/main.html", "screen/main.html"},
      {"APP://LocalHost/screen/main.html", "screen/main.html"},
      {"app://localhost/screen/main.html?x=1#top", "screen/main.html"},
      {"app://localhost/a%20b.js", "a b.js"},
      {"app://localhost/", std::nullopt},
      {"app://localhost", std::nullopt},
      {"app://other/screen/main.html", std::nullopt},
      {"app://localhost.evil/screen/main.html", std::nullopt},
      {"app://localhost:80/screen/main.html", std::nullopt},
      {"app://user@localhost/screen/main.html", std::nullopt},
      {"http://localhost/screen/main.html", std::nullopt},
      {"app://localhost/../secret", std::nullopt},
      {"app://localhost/screen/%2e%2e/x", std::nullopt},
      {"app://localhost/screen%2F..%2F..%2Fx", std::nullopt},
      {"app://localhost/screen//main.html", std::nullopt},
      {"app://localhost/./main.html", std::nullopt},
      {"app://localhost/a%00b", std::nullopt},
      {"app://localhost/a\\b", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app_asset_path(c.uri), c.path) << c.uri;
  }
}

std::string compress(std::string_view text) {
  // The buffer is the encoder's worst-case size plus some slack; BrotliEncoderCompress writes the
  // length it used back into size, and the string is cut to that length afterwards.
  std::string out(BrotliEncoderMaxCompressedSize(text.size()) + 16, '\0');
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

TEST(BrotliDecompress, RestoresLargeTextsAndRefusesBrokenStreams) {
  std::string large;
  for (int i = 0; i < 200000; ++i) large += "line " + std::to_string(i) + "\n";  // several output buffers
  const std::string packed = compress(large);
  // Checks that the repetitive text really shrank, so the round trip below decodes a genuinely
  // compressed stream.
  ASSERT_LT(packed.size(), large.size());
  EXPECT_EQ(brotli_decompress(packed).value(), large);
  // Even empty input makes a stream that decodes to an empty string.
  EXPECT_EQ(brotli_decompress(compress("")).value(), "");

  EXPECT_FALSE(brotli_decompress(packed.substr(0, packed.size() / 2)));  // truncated
  EXPECT_FALSE(brotli_decompress(packed + "x"));                         // trailing bytes
  EXPECT_FALSE(brotli_decompress("\xff\xff\xff\xff not brotli"));
}

TEST(DecodePageMessage, ReadsTheCommandAndItsArgumentObject) {
  auto m = decode_page_message(R"({"command":"vantory_discover","args":{"a":1,"a":2}})");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->command, "vantory_discover");
  ASSERT_NE(m->args.find("a"), nullptr);
  EXPECT_EQ(*m->args.find("a"), Value(2));  // repeated keys: the last one counts
  // The repeated key collapses into a single member.
  EXPECT_EQ(m->args.as_object().size(), 1u);

  for (const char* no_args : {R"({"command":"x"})", R"({"command":"x","args":null})"}) {
    auto empty = decode_page_message(no_args);
    ASSERT_TRUE(empty) << no_args;
    // A missing args and a null args both become an empty object.
    EXPECT_EQ(empty->args, Value::object()) << no_args;
  }

  const struct {
    const char* text;
    const char* error_start;
  } refused[] = {
      {"", "Unreadable message"},
      {"[1]", "Unreadable message: not an object"},
      {R"({"args":{}})", "Unreadable message: no command name"},
      {R"({"command":7})", "Unreadable message: no command name"},
      {R"({"command":"x","args":[1]})", "invalid args for command `x`: expected an object"},
      {R"({"command":"x","args":"y"})", "invalid args for command `x`: expected an object"},
  };
  for (const auto& r : refused) {
    auto m2 = decode_page_message(r.text);
    ASSERT_FALSE(m2) << r.text;
    // Only the start of each error is compared, so any text after it may vary.
    EXPECT_TRUE(m2.error().starts_with(r.error_start)) << r.text << " -> " << m2.error();
  }
}

TEST(Delivery, AnAnswerIsItsValuesCompactTextInTheReply) {
  // The reply is an object with ok and value, and the value is written as compact JSON, with the
  // quote in the key escaped.
  EXPECT_EQ(encode_answer(Answer::reject(Value("no"))), R"({"ok":false,"value":"no"})");
  Value tree = Value::object();
  tree.add("a\"", Value(Value::array()));
  tree.add("b", Value(-2));
  EXPECT_EQ(encode_answer(Answer::resolve(tree)), R"({"ok":true,"value":{"a\"":[],"b":-2}})");
  // Text a command wrote itself goes in as it is, however many blocks hold it.
  util::json::TextBuffer written(std::string_view(R"({"accounts":[)"));
  util::json::TextBuffer rest;
  rest.append(std::string(100'000, '1'));
  rest.append("]}");
  // written now holds its text in separate pieces, and encode_answer must put them out in order.
  written.append(std::move(rest));
  EXPECT_EQ(encode_answer(Answer::resolve(std::move(written))),
            R"({"ok":true,"value":{"accounts":[)" + std::string(100'000, '1') + "]}}");
  // A TextBuffer goes in as written, so the already-quoted text becomes a JSON string value.
  EXPECT_EQ(encode_answer(Answer::reject(util::json::TextBuffer(std::string_view("\"text\"")))),
            R"({"ok":false,"value":"text"})");
}

TEST(Delivery, ScriptsCarryTheMessageAsOneStringLiteral) {
  // Quotes, backslashes, line breaks and a closing script tag stay inside the literal.
  const Value hostile(std::string("\"); alert(1); (\"\\\n\u2028</script>"));
  const std::string script = event_delivery_script("a\"b", hostile);
  EXPECT_TRUE(script.starts_with("window.vantoryShell&&window.vantoryShell.__receive(\"")) << script;
  EXPECT_TRUE(script.ends_with("\");")) << script;
  // Exactly two unescaped quotes: the literal's own.
  int unescaped = 0;
  // A backslash skips the character after it, so only quotes that are not escaped get counted.
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] == '\\') {
      ++i;
    } else if (script[i] == '"') {
      ++unescaped;
    }
  }
  EXPECT_EQ(unescaped, 2) << script;
  // A raw line break inside the script would split the string literal.
  EXPECT_EQ(script.find('\n'), std::string::npos);

  // A channel message is wrapped in an object with kind, channel and message, and that JSON
  // appears escaped inside the literal.
  EXPECT_NE(channel_delivery_script(7, Value(1)).find(R"({\"kind\":\"channel\",\"channel\":7,\"message\":1})"),
            std::string::npos);
}

// The text a compressed reply stands for, as the relay inflates it.
std::string inflate_reply(const std::string& base64, std::size_t size) {
  gsize packed_size = 0;
  // Decodes the base64 text and then gunzips it into a buffer of the known reply size; the string
  // is cut to the number of bytes written.
  guchar* packed = g_base64_decode(base64.c_str(), &packed_size);
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  std::string text(size, '\0');
  std::size_t written = 0;
  const auto result = libdeflate_gzip_decompress(decompressor, packed, packed_size, text.data(), size, &written);
  libdeflate_free_decompressor(decompressor);
  g_free(packed);
  EXPECT_EQ(result, LIBDEFLATE_SUCCESS);
  text.resize(written);
  return text;
}

TEST(CompressReply, InflatesToTheReplyText) {
  // A discovery's answer repeats its sources; any character may appear in it.
  std::string accounts = R"({"ok":true,"value":{"accounts":[)";
  for (int i = 0; i < 20000; ++i) {
    accounts += R"({"identifier":{"value":"user)" + std::to_string(i) +
                R"(","sources":[{"type":"password_manager","meta":{"service":"https://example.org/ü€😀\"\n"}}]}},)";
  }
  accounts += "null]}}";
  // The reply is built longer than compressed_reply_size, so the test covers a reply above that
  // size.
  ASSERT_GT(accounts.size(), compressed_reply_size);
  const auto packed = compress_reply(accounts);
  ASSERT_TRUE(packed);
  // The repeated sources compress to less than a tenth of the text.
  EXPECT_LT(packed->size(), accounts.size() / 10);
  EXPECT_EQ(inflate_reply(*packed, accounts.size()), accounts);
  // An empty reply still compresses and inflates back to empty.
  EXPECT_EQ(inflate_reply(compress_reply("").value(), 0), "");
}

}  // namespace
}  // namespace vantory::shell::gtk
