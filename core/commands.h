// The vocabulary of the remote command language, shared by every layer that names a command: the command
// table (headers, aliases and codes with their permission bits and handler group, and each command's
// documentation), the request record a command travels in, and the result characters with their texts.
// The parser and the dispatch above read it; the settings lines and setup files below them name a
// record's command through it; the build writes the PC users' command reference from it.
#pragma once

#include <cstdint>
#include <string_view>

struct Variable;

// RemoteCommandCode bits: when a command is accepted, and its handler group.
constexpr int32_t REMOTE_NO_TEST = 0x8000;
constexpr int32_t REMOTE_IN_TEST = 0x4000;
constexpr int32_t REMOTE_LOCAL = 0x2000;
constexpr int32_t REMOTE_REMOTE = 0x1000;
constexpr int32_t REMOTE_GROUP_MASK = 0x0F00;

constexpr int32_t REMOTE_CODE_E = 0xF607;

constexpr int REMOTE_TEXT_SIZE = 1000;

// RemoteErrorCode: the result character of a command, which "E?" answers.
enum RemoteResult : char {
  REMOTE_OK = '0',
  REMOTE_COMMAND_ERROR = '1',
  REMOTE_INVALID_ARGUMENT = '3',
  REMOTE_QUERY_EXPECTED = '4',
  REMOTE_UNKNOWN_HEADER = ':',
  REMOTE_NOT_IN_RUN = 'N',
  REMOTE_ONLY_IN_RUN = 'R',
  REMOTE_ONLY_LOCAL = 'l',
  REMOTE_ONLY_REMOTE = 'r',
  REMOTE_EMPTY = 'e',  // marks an empty line of the description ring
};

struct RemoteRequest {
  int32_t code;
  char argument[REMOTE_TEXT_SIZE];
  char answer[REMOTE_TEXT_SIZE];
  int32_t result;  // RemoteResult character
  Variable* record;
};

// One header of the language. The entry that names a code documents it, in English, for the command
// reference: what follows the header, what a query answers ("none": the PC asks "E?" for the result), and,
// for a command that reaches a part not built yet, what the unit does until then. An alias leaves its
// documentation to the name.
struct RemoteCommandEntry {
  const char* mnemonic;
  int32_t code;
  const char* argument = nullptr;
  const char* answer = nullptr;
  const char* today = nullptr;  // null: the command works as documented
};
// Every header of the language, aliases after the name RemoteGetCommandString gives for their code.
extern const RemoteCommandEntry REMOTE_COMMANDS[];
extern const int REMOTE_COMMAND_COUNT;

// The code of a header (any case, without "?"), or 0 for a header not in the table.
int32_t RemoteFindCode(std::string_view header);
// The mnemonic of a code, or null for a code not in the table.
const char* RemoteGetCommandString(int32_t code);
// The text of a result character; null for a character that has none of its own.
const char* RemoteResultText(int32_t result);
// When a result character is given, for the command reference; null as for RemoteResultText.
const char* RemoteResultMeaning(int32_t result);
// The text of a result character as the description ring shows it: "Command error" for any character
// without a text of its own.
const char* RemoteErrorText(int32_t result);
