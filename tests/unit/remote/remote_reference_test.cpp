// The remote command reference against what the tests hold: the committed copy is the one the command
// table gives now, and every header, alias and acceptance of the tests' own list of the language
// (remote_commands.tsv) is in it as that list has it.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/remote_reference.h"
#include "tests/support/support.h"

using namespace nebtest;

namespace {

const std::string GENERATED = BinaryPath("remote-commands.md");
const std::string COMMITTED = SourcePath("docs/remote-commands.md");

// One row of the tests' list: the name, its aliases, and the parse results in the states local idle,
// remote idle, local running and remote running.
struct ListedCommand {
  std::string name;
  std::vector<std::string> aliases;
  std::string results;
};

std::vector<ListedCommand> ReadList() {
  std::vector<ListedCommand> list;
  std::ifstream in(SourcePath("tests/unit/remote/remote_commands.tsv"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string names, code, results;
    row >> names >> code >> results;
    std::istringstream parts(names);
    ListedCommand c;
    std::string name;
    while (std::getline(parts, name, '/')) {
      if (c.name.empty())
        c.name = name;
      else
        c.aliases.push_back(name);
    }
    c.results = results;
    list.push_back(c);
  }
  return list;
}

TEST(RemoteReference, CommittedCopyIsWhatTheTableGives) {
  const std::string generated = ReadFile(GENERATED), committed = ReadFile(COMMITTED);
  ASSERT_FALSE(generated.empty()) << GENERATED << " was not written by the build";
  const auto a = ReadLines(GENERATED), b = ReadLines(COMMITTED);
  size_t first = 0;
  while (first < a.size() && first < b.size() && a[first] == b[first]) ++first;
  EXPECT_TRUE(generated == committed)
      << "docs/remote-commands.md differs from the command table's reference at line " << first + 1
      << ":\n  table:     " << (first < a.size() ? a[first] : "(end)")
      << "\n  committed: " << (first < b.size() ? b[first] : "(end)")
      << "\nRegenerate it: cmake --build <build dir> --target remote_reference_doc && cp <build dir>/"
         "remote-commands.md docs/remote-commands.md";
}

// The acceptance follows from the parse results: a mode is refused in both its states ("r" or "l"); in an
// accepted mode, outside a test is refused with "R" and during a test with "N".
TEST(RemoteReference, EveryListedHeaderAliasAndAcceptance) {
  RemoteReference ref;
  std::string error;
  ASSERT_TRUE(ReadRemoteReference(GENERATED, &ref, &error)) << error;
  const auto list = ReadList();
  ASSERT_GT(list.size(), 150u);
  std::set<std::string> listed;
  for (const ListedCommand& c : list) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.results.size(), 4u);
    listed.insert(c.name);
    const ReferenceCommand* row = ref.Find(c.name);
    ASSERT_NE(row, nullptr) << "not in the reference";
    EXPECT_EQ(row->header, c.name) << "documented under another name";
    EXPECT_EQ(row->aliases, c.aliases);
    const bool local = c.results[0] != 'r', remote = c.results[1] != 'l';
    EXPECT_EQ(row->local, local) << row->accepted;
    EXPECT_EQ(row->remote, remote) << row->accepted;
    const int idle = local ? 0 : 1, running = local ? 2 : 3;
    EXPECT_EQ(row->outside, c.results[idle] != 'R') << row->accepted;
    EXPECT_EQ(row->during, c.results[running] != 'N') << row->accepted;
    EXPECT_FALSE(row->argument.empty());
    EXPECT_FALSE(row->answer.empty());
  }
  for (const ReferenceCommand& row : ref.commands)
    EXPECT_TRUE(listed.count(row.header)) << row.header << " is documented but not in the list";
}

// Every result character a listed command can give, and every one a cell names, is explained with a text.
TEST(RemoteReference, EveryResultCharacterHasItsText) {
  RemoteReference ref;
  std::string error;
  ASSERT_TRUE(ReadRemoteReference(GENERATED, &ref, &error)) << error;
  std::set<std::string> needed = {"0", ":"};  // success, and a header that is not in the list
  for (const ListedCommand& c : ReadList())
    for (char r : c.results) needed.insert(std::string(1, r));
  for (const ReferenceCommand& row : ref.commands)
    for (const std::string* cell : {&row.argument, &row.answer, &row.today})
      if (!RefusedWith(*cell).empty()) needed.insert(RefusedWith(*cell));
  for (const std::string& code : needed) {
    bool found = false;
    for (const ReferenceResult& r : ref.results)
      if (r.code == code) found = !r.text.empty() && !r.meaning.empty();
    EXPECT_TRUE(found) << "result " << code;
  }
}

}  // namespace
