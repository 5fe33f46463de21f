// The remote command reference for PC users, written as Markdown from the command table and the result
// texts: the build runs it into <build>/remote-commands.md, and docs/remote-commands.md is its committed
// copy. Usage: remote_reference OUTPUT.md
#include <cstdio>
#include <cstdlib>

#include "core/commands.h"

namespace {

struct GroupTitle {
  int32_t group;
  const char* title;
  const char* note;  // null: none
};
// The handler groups in the order of the table, with what a PC user needs to know about all of them.
constexpr GroupTitle GROUPS[] = {
    {0x100, "Setup, learn and identity", nullptr},
    {0x200, "Test parameters",
     "The current test mode (`TST`) decides which of these it takes; a header it does not take is refused "
     "with `1`."},
    {0x300, "Coupling paths", "As the test parameters: the current test mode decides which it takes."},
    {0x400, "EUT power", nullptr},
    {0x500, "EUT connection", nullptr},
    {0x800, "EUT limits", nullptr},
    {0x600, "Control", nullptr},
    {0x700, "Measurements and run state", nullptr},
};

constexpr const char* INTRODUCTION =
    "A command is one line: a header of 1 to 5 letters in any case, then a blank and an argument, or a "
    "`?` right after the header for a query. The line ends with the terminator set on the unit (CR by "
    "default, or LF, or LF CR for `CR+LF`); `;` also ends a command, so several can go in one "
    "transmission.\n\n"
    "Every answer is followed by the terminator and then a NUL byte (with `CR+LF`: LF, then CR). A command "
    "that sets something answers nothing, and neither does a command that is refused or a header that is "
    "not known: the PC asks for the result of the last command with `E?` (see Result codes).\n\n"
    "The unit starts in local mode, where only the commands accepted in local mode pass: `REN` enters "
    "remote mode, `GTL` or the panel's RUN key leaves it.\n\n"
    "A setting takes a number, a text, or an entry of its list, by its text or by its position `0` to `4` "
    "(`0` the first); an empty argument sets `-` on a list or text and `0` on a number. A number is "
    "written in decimal, with an optional sign, point and exponent (`230`, `1.5`, `-0`, `1e4`); it is "
    "rounded to the setting's decimals and a number outside the setting's range is set to the nearest "
    "limit. Anything else on a number (`0x10`, `12abc`, `nan`) is refused with `3` and changes nothing, "
    "as does a value the setting refuses. A query answers the value in force; an accepted query always "
    "gets an answer, and a value that is empty (a text never set) is the empty answer: the terminator "
    "and the NUL byte alone.\n\n"
    "The column Today says what the unit does until the part a command reaches is built; an empty cell "
    "means the command works as described.\n";

// Writes text as a table cell: a "|" would end the cell.
void PutCell(FILE* out, const char* text) {
  fputs("| ", out);
  for (const char* c = text != nullptr ? text : ""; *c; ++c) {
    if (*c == '|') fputc('\\', out);
    fputc(*c, out);
  }
  fputc(' ', out);
}

void PutAcceptance(FILE* out, int32_t code) {
  const bool local = code & REMOTE_LOCAL, remote = code & REMOTE_REMOTE;
  const bool outside = code & REMOTE_NO_TEST, during = code & REMOTE_IN_TEST;
  fprintf(out, "| %s, %s ", local && remote ? "local and remote mode" : local ? "local mode" : "remote mode",
          outside && during ? "outside and during a test" : outside ? "outside a test" : "during a test");
}

// One row per code: its name, the aliases that follow it in the table, and the name's documentation.
void PutCommand(FILE* out, const RemoteCommandEntry& e) {
  fprintf(out, "| `%s` | ", e.mnemonic);
  const char* separator = "";
  for (int i = 0; i < REMOTE_COMMAND_COUNT; ++i) {
    const RemoteCommandEntry& alias = REMOTE_COMMANDS[i];
    if (alias.code != e.code || &alias == &e) continue;
    fprintf(out, "%s`%s`", separator, alias.mnemonic);
    separator = ", ";
  }
  fputc(' ', out);
  PutAcceptance(out, e.code);
  PutCell(out, e.argument);
  PutCell(out, e.answer);
  PutCell(out, e.today);
  fputs("|\n", out);
}

void PutGroup(FILE* out, const GroupTitle& g) {
  fprintf(out, "\n### %s\n\n", g.title);
  if (g.note != nullptr) fprintf(out, "%s\n\n", g.note);
  fputs("| Header | Aliases | Accepted | Argument | Answer | Today |\n|---|---|---|---|---|---|\n", out);
  for (int i = 0; i < REMOTE_COMMAND_COUNT; ++i) {
    const RemoteCommandEntry& e = REMOTE_COMMANDS[i];
    if ((e.code & REMOTE_GROUP_MASK) == g.group && RemoteGetCommandString(e.code) == e.mnemonic)
      PutCommand(out, e);
  }
}

// The result characters in their character order; the ring's mark of an empty line is never an answer.
void PutResults(FILE* out) {
  fputs("\n## Result codes\n\n`E?` answers one of these characters for the last command other than `E`.\n\n"
        "| Result | Text | Given when |\n|---|---|---|\n",
        out);
  for (int c = 1; c < 128; ++c) {
    if (c == REMOTE_EMPTY || RemoteResultText(c) == nullptr) continue;
    fprintf(out, "| `%c` ", c);
    PutCell(out, RemoteResultText(c));
    PutCell(out, RemoteResultMeaning(c));
    fputs("|\n", out);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s OUTPUT.md\n", argv[0]);
    return EXIT_FAILURE;
  }
  FILE* out = fopen(argv[1], "w");
  if (out == nullptr) {
    perror(argv[1]);
    return EXIT_FAILURE;
  }
  fputs("# Remote commands\n\n"
        "<!-- Written by the build from the command table (core/commands.cpp): change the table, not this "
        "file. -->\n\n",
        out);
  fputs(INTRODUCTION, out);
  fputs("\n## Commands\n", out);
  for (const GroupTitle& g : GROUPS) PutGroup(out, g);
  PutResults(out);
  return fclose(out) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
