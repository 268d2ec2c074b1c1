// The pages as the program embeds them: every file decodes, the five pages
// are there, everything a page loads is embedded, and the German catalogue
// is a module of its own that no page loads up front.
#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <string_view>

#include "vantory/web/assets.h"

namespace {

// Inflates a whole Brotli stream in 64 KiB rounds, and fails the current test if the stream does
// not end in success.
std::string decode(std::string_view compressed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  std::string out;
  auto available_in = compressed.size();
  auto next_in = reinterpret_cast<const std::uint8_t*>(compressed.data());
  // Starting as needs-more-output makes the loop run at least once. It stops on success, on error,
  // or on needs-more-input, which means truncated data here because all input is given at once.
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t buffer[65536];
    std::size_t available_out = sizeof buffer;
    std::uint8_t* next_out = buffer;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    // Only the bytes written this round are kept: sizeof buffer minus what is left of it.
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  EXPECT_EQ(result, BROTLI_DECODER_RESULT_SUCCESS);
  return out;
}

std::map<std::string, std::string> decoded_files() {
  std::map<std::string, std::string> files;
  for (const auto& asset : vantory::web::assets()) files[std::string(asset.path)] = decode(asset.brotli);
  return files;
}

// Takes everything from the last dot on, so "screen/main.html" gives ".html"; a path without a dot
// makes substr throw.
std::string_view extension(std::string_view path) { return path.substr(path.rfind('.')); }

TEST(WebAssets, EveryFileDecodesWithTheMimeTypeOfItsKind) {
  const std::map<std::string_view, std::string_view> mime = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
  };
  auto assets = vantory::web::assets();
  ASSERT_FALSE(assets.empty());
  EXPECT_TRUE(
      std::is_sorted(assets.begin(), assets.end(), [](const auto& a, const auto& b) { return a.path < b.path; }));
  for (const auto& asset : assets) {
    SCOPED_TRACE(std::string(asset.path));
    EXPECT_NE(asset.path.front(), '/');
    // at throws for any extension outside the three listed, so every asset must be HTML,
    // JavaScript or CSS.
    EXPECT_EQ(asset.mime, mime.at(extension(asset.path)));
    EXPECT_FALSE(decode(asset.brotli).empty());
  }
}

TEST(WebAssets, EachPageHoldsItsElementAndEverythingItLoadsIsEmbedded) {
  const auto files = decoded_files();
  const std::map<std::string, std::string> pages = {
      {"screen/main.html", "vantory-main"},
      {"screen/notices.html", "vantory-notices"},
      {"screen/preferences.html", "vantory-preferences"},
      {"screen/filter_rules.html", "vantory-filter-rules"},
      {"screen/discovery_errors.html", "vantory-discovery-errors"},
  };
  // Captures what follows "../" in a src or href, so src="../a/b.js" yields "a/b.js", a path from
  // the asset root because the pages sit in screen/.
  const std::regex reference(R"re((?:src|href)="\.\./([^"]+)")re");
  for (const auto& [path, element] : pages) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(files.contains(path));
    const std::string& html = files.at(path);
    EXPECT_NE(html.find("<html lang=\"en\">"), std::string::npos);
    // Matches the exact indentation and newlines, so the body must hold only the page's element,
    // and that element must be empty.
    EXPECT_NE(html.find("<body>\n    <" + element + "></" + element + ">\n  </body>"), std::string::npos);
    int references = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), reference); it != std::sregex_iterator(); ++it) {
      ++references;
      EXPECT_TRUE(files.contains((*it)[1].str())) << (*it)[1].str();
    }
    EXPECT_GE(references, 2);  // the design tokens and the page's module
  }
}

TEST(WebAssets, TheGermanCatalogueIsLoadedOnlyOnDemand) {
  const auto files = decoded_files();
  std::vector<std::string> catalogues;
  for (const auto& [path, content] : files) {
    // The German catalogue is found by a word only it is expected to contain, and exactly one file
    // may match.
    if (content.find("Standardprofil") != std::string::npos) catalogues.push_back(path);
  }
  ASSERT_EQ(catalogues.size(), 1u);
  // Only the file name after the last slash is kept, so a page that names the catalogue with any
  // directory prefix still counts as loading it up front.
  const std::string name = catalogues.front().substr(catalogues.front().rfind('/') + 1);
  for (const auto& [path, content] : files) {
    if (extension(path) == ".html") {
      EXPECT_EQ(content.find(name), std::string::npos) << path;
    }
  }
}

}  // namespace
