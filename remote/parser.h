// The remote command language: the parser of one command line, and the description ring that shows the
// last remote lines.
#pragma once

#include <cstdint>

#include "core/commands.h"

// RemoteSetDescription code for an answer that goes into the result column.
constexpr int32_t REMOTE_ANSWER = 30000;

constexpr int REMOTE_RING_LINES = 15;
constexpr int REMOTE_RING_WIDTH = 40;

// Parses one received line (a 1000-byte buffer, which may be shortened) into its code and argument;
// flags are the context flags (bit 0 remote mode, bit 1 a test runs). Returns the RemoteErrorCode character.
int RemoteReadCommand(char* text, int32_t* code, char* args, uint32_t flags);
int RemoteSetDescription(const char* text, int32_t code);
int RemoteGetDescription(int n, char* dst);
// Fills the ring with its initial lines and resets its index and last code.
void RemoteResetDescriptions();
