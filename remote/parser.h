// The remote command language: the command table with its codes, permission bits and handler groups,
// the parser of one command line, and the description ring that shows the last remote lines.
#pragma once

#include <cstdint>

struct Variable;

// RemoteCommandCode bits.
constexpr int32_t REMOTE_NO_TEST = 0x8000;
constexpr int32_t REMOTE_IN_TEST = 0x4000;
constexpr int32_t REMOTE_LOCAL = 0x2000;
constexpr int32_t REMOTE_REMOTE = 0x1000;
constexpr int32_t REMOTE_GROUP_MASK = 0x0F00;

constexpr int32_t REMOTE_CODE_E = 0xF607;
// RemoteSetDescription code for an answer that goes into the result column.
constexpr int32_t REMOTE_ANSWER = 30000;

constexpr int REMOTE_TEXT_SIZE = 1000;
constexpr int REMOTE_RING_LINES = 15;
constexpr int REMOTE_RING_WIDTH = 40;

struct RemoteRequest {
  int32_t code;
  char argument[REMOTE_TEXT_SIZE];
  char answer[REMOTE_TEXT_SIZE];
  int32_t result;  // RemoteErrorCode character
  Variable* record;
};

// Parses one received line (a 1000-byte buffer, which may be shortened) into its code and argument;
// flags are the context flags (bit 0 remote mode, bit 1 a test runs). Returns the RemoteErrorCode character.
int RemoteReadCommand(char* text, int32_t* code, char* args, uint32_t flags);
int RemoteSetDescription(const char* text, int32_t code);
int RemoteGetDescription(int n, char* dst);
// The mnemonic of a code, or null for a code not in the table.
const char* RemoteGetCommandString(int32_t code);
// The ring text of a RemoteErrorCode character.
const char* RemoteErrorText(int32_t result);
// Fills the ring with its initial lines and resets its index and last code.
void RemoteResetDescriptions();
