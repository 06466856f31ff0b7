// The documentation's links: every relative link of README.md and docs/**/*.md names a
// file of the repository, and every #anchor a heading of the page it points to (the
// anchors a Markdown renderer makes: lower case, punctuation dropped, blanks as '-').
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text without its fenced code blocks (``` lines and what lies between them).
std::string without_code_blocks(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  bool code = false;
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) == 0) {
      code = !code;
      continue;
    }
    if (!code) out += line + '\n';
  }
  return out;
}

// The anchor of a heading's text: ASCII letters and digits lower-cased, '-' and '_'
// kept, blanks turned into '-', everything else (punctuation, backticks) dropped.
std::string anchor_of(const std::string& heading) {
  std::string a;
  for (const char c : heading) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) && u < 128) {
      a += static_cast<char>(std::tolower(u));
    } else if (c == '-' || c == '_') {
      a += c;
    } else if (c == ' ') {
      a += '-';
    }
  }
  return a;
}

std::set<std::string> anchors_of(const std::string& text) {
  static const std::regex heading(R"(^#{1,6} +(.*)$)");
  std::set<std::string> anchors;
  std::istringstream in(without_code_blocks(text));
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_match(line, m, heading)) anchors.insert(anchor_of(m[1].str()));
  return anchors;
}

// "PAGE: LINK: what is wrong" for each relative link of `page` (its text `text`) that
// names no file, or a heading its target page does not have.
std::vector<std::string> broken_links(const fs::path& page, const std::string& text) {
  static const std::regex link(R"(\]\(([^)\s]+)\))");
  static const std::regex scheme(R"(^[a-z]+:.*)");
  std::vector<std::string> broken;
  const std::string body = without_code_blocks(text);
  for (auto it = std::sregex_iterator(body.begin(), body.end(), link);
       it != std::sregex_iterator(); ++it) {
    const std::string target = (*it)[1].str();
    if (std::regex_match(target, scheme)) continue;
    const std::size_t hash = target.find('#');
    const std::string file = target.substr(0, hash);
    const fs::path path = file.empty() ? page : page.parent_path() / file;
    const std::string where = page.string() + ": " + target + ": ";
    if (!file.empty() && !fs::exists(path)) {
      broken.push_back(where + "no such file");
      continue;
    }
    if (hash == std::string::npos || path.extension() != ".md") continue;
    const std::string anchor = target.substr(hash + 1);
    const std::string target_text = file.empty() ? text : read_text(path);
    if (!anchors_of(target_text).count(anchor)) broken.push_back(where + "no such heading");
  }
  return broken;
}

std::vector<fs::path> documentation_pages() {
  const fs::path root = VELMO_SOURCE_DIR;
  std::vector<fs::path> pages = {root / "README.md"};
  for (const auto& e : fs::recursive_directory_iterator(root / "docs"))
    if (e.is_regular_file() && e.path().extension() == ".md") pages.push_back(e.path());
  std::sort(pages.begin() + 1, pages.end());
  return pages;
}

TEST(DocsLinks, EveryRelativeLinkNamesAFileAndAHeading) {
  const std::vector<fs::path> pages = documentation_pages();
  ASSERT_GT(pages.size(), 1u) << "no page under docs/";
  std::vector<std::string> broken;
  for (const fs::path& page : pages) {
    const std::vector<std::string> b = broken_links(page, read_text(page));
    broken.insert(broken.end(), b.begin(), b.end());
  }
  std::string list;
  for (const std::string& b : broken) list += b + '\n';
  EXPECT_TRUE(broken.empty()) << list;
}

// The check itself finds what it is there for, and takes headings as a renderer does.
TEST(DocsLinks, FindsAMissingFileAndAMissingHeading) {
  const fs::path page = fs::path(VELMO_SOURCE_DIR) / "docs" / "page.md";
  const std::string text =
      "# The run: `run.json` and exports\n"
      "```\n# not a heading\n```\n"
      "[ok](#the-run-runjson-and-exports) [ok](../README.md) [web](https://example.org/x)\n"
      "[gone](no-such-page.md) [bad](#not-a-heading) [bad](../README.md#no-such-heading)\n";
  const std::vector<std::string> broken = broken_links(page, text);
  ASSERT_EQ(broken.size(), 3u);
  EXPECT_NE(broken[0].find("no-such-page.md: no such file"), std::string::npos);
  EXPECT_NE(broken[1].find("#not-a-heading: no such heading"), std::string::npos);
  EXPECT_NE(broken[2].find("#no-such-heading: no such heading"), std::string::npos);
}

}  // namespace
