// The command pages (docs/commands/*.md, also the man pages) and the commands' --help
// say the same: every option of a command's help is documented on its page, and every
// option the page documents exists. An option is documented where an inline code span
// starts with it (`--out DIR`, `-o`); code blocks are examples and do not count.
// -h/--help is every command's and is documented once, on velmo.md.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace velmo {
namespace {

namespace fs = std::filesystem;

const fs::path kPages = fs::path(VELMO_SOURCE_DIR) / "docs" / "commands";

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Standard output of `velmo ARGS`.
std::string velmo_output(const std::string& args) {
  std::string out;
  FILE* p = ::popen(("'" VELMO_BINARY "' " + args + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  ::pclose(p);
  return out;
}

// The options of a help text: the names at the start of its option lines
// ("  -o,--out DIR   the ..." gives -o and --out).
std::set<std::string> help_options(const std::string& help) {
  std::set<std::string> names;
  std::istringstream in(help);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("  -", 0) != 0) continue;
    std::string first = line.substr(2, line.find(' ', 2) - 2);
    for (std::size_t at = 0; at != std::string::npos;) {
      const std::size_t comma = first.find(',', at);
      names.insert(first.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
      at = comma == std::string::npos ? comma : comma + 1;
    }
  }
  return names;
}

// The options a page documents: inline code spans (which may run over a line's end)
// that start with an option name, outside code blocks (fenced, or indented by four
// spaces).
std::set<std::string> page_options(const std::string& page) {
  std::string prose;
  std::istringstream in(page);
  bool fenced = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("```", 0) == 0) fenced = !fenced;
    const bool code = fenced || line.rfind("    ", 0) == 0 || line.rfind("\t", 0) == 0;
    prose += (code ? std::string() : line) + "\n";
  }
  std::set<std::string> names;
  for (std::size_t open = prose.find('`'); open != std::string::npos;) {
    const std::size_t close = prose.find('`', open + 1);
    if (close == std::string::npos) break;
    const std::string span = prose.substr(open + 1, close - open - 1);
    const std::size_t dashes = span.rfind("--", 0) == 0 ? 2 : 1;
    if (span.size() > dashes && span[0] == '-' &&
        std::isalpha(static_cast<unsigned char>(span[dashes])))
      names.insert(span.substr(0, span.find_first_of(" =[\n")));
    open = prose.find('`', close + 1);
  }
  return names;
}

struct Page {
  std::string file;                    // in docs/commands
  std::vector<std::string> commands;   // after "velmo"
};

void PrintTo(const Page& p, std::ostream* os) { *os << p.file; }

const Page kPagesOfCommands[] = {
    {"run.md", {"run"}},
    {"vary.md", {"vary"}},
    {"batch.md", {"batch", "batch run", "batch summarize"}},
    {"scenario-from-legacy.md", {"scenario-from-legacy"}},
    {"source-model.md", {"source-model"}},
    {"gmpe.md", {"gmpe"}},
    {"import-records.md", {"import-records"}},
    {"import-amplification.md", {"import-amplification"}},
    {"export-records.md", {"export-records"}},
    {"velmo-report.md", {"report"}},
    {"amplification.md", {"amplification"}},
    {"sites.md", {"sites grid"}},
};

class CommandPage : public testing::TestWithParam<Page> {};

TEST_P(CommandPage, DocumentsEveryOptionOfTheHelpAndNoOther) {
  const Page& p = GetParam();
  const std::set<std::string> documented = page_options(read_text(kPages / p.file));
  std::set<std::string> existing = {"-h", "--help"};
  for (const std::string& command : p.commands) {
    const std::set<std::string> options = help_options(velmo_output(command + " --help"));
    EXPECT_GT(options.size(), 1u) << "velmo " << command << " --help";
    for (const std::string& o : options) {
      existing.insert(o);
      if (o == "-h" || o == "--help") continue;
      EXPECT_TRUE(documented.count(o)) << "velmo " << command << ": " << o << " is not on the page";
    }
  }
  for (const std::string& o : documented) EXPECT_TRUE(existing.count(o)) << p.file << ": " << o << " is no option of the command";
}

std::string page_name(const testing::TestParamInfo<Page>& info) {
  std::string name = info.param.file.substr(0, info.param.file.size() - 3);
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryPage, CommandPage, testing::ValuesIn(kPagesOfCommands), page_name);

// velmo.md, the overview (the man page velmo.1): every command of `velmo --help`,
// help, --version, the exit statuses and VELMO_THREADS; every page a top-level heading.
TEST(CommandPages, OverviewNamesEveryCommand) {
  const std::string page = read_text(kPages / "velmo.md");
  const std::string overview = velmo_output("--help");
  std::istringstream in(overview.substr(overview.find("Commands:")));
  std::string line;
  std::getline(in, line);
  int commands = 0;
  while (std::getline(in, line) && line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ') {
    const std::string name = line.substr(2, line.find(' ', 2) - 2);
    if (name == "velmo") break;
    ++commands;
    EXPECT_NE(page.find("velmo " + name), std::string::npos) << name;
  }
  EXPECT_GE(commands, 10);
  for (const char* text : {"velmo help", "--version", "VELMO_THREADS", "128"})
    EXPECT_NE(page.find(text), std::string::npos) << text;
  for (const auto& e : fs::directory_iterator(kPages))
    EXPECT_EQ(read_text(e.path()).rfind("# ", 0), 0u) << e.path().filename() << ": no top-level heading";
}

}  // namespace
}  // namespace velmo
