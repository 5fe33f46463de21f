// The remote command reference (docs/remote-commands.md, written by the build) read back for tests: its
// command rows and result codes, and the few phrases of its cells that a test holds the unit to.
#pragma once

#include <string>
#include <vector>

namespace nebtest {

struct ReferenceCommand {
  std::string header;
  std::vector<std::string> aliases;
  std::string accepted, argument, answer, today;
  // The acceptance cell read back: in which mode and when the command passes.
  bool local = false, remote = false, outside = false, during = false;
};

struct ReferenceResult {
  std::string code;  // the character "E?" answers
  std::string text, meaning;
};

struct RemoteReference {
  std::vector<ReferenceCommand> commands;
  std::vector<ReferenceResult> results;

  // The row of a header or one of its aliases, any case; null when the reference has none.
  const ReferenceCommand* Find(const std::string& header) const;
  // The result character whose text is text; "" when none has it.
  std::string ResultWithText(const std::string& text) const;
};

// Reads a reference file; false with error when it is missing or has no command or result rows.
bool ReadRemoteReference(const std::string& path, RemoteReference* reference, std::string* error);

// The texts quoted as `text` in a cell, in their order.
std::vector<std::string> QuotedTexts(const std::string& cell);
// The result a cell names with "refused with `X`"; "" when it names none.
std::string RefusedWith(const std::string& cell);

}  // namespace nebtest
