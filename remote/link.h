// The remote command language on the serial remote line: lines collected up to the configured
// terminator (or ";"), answers written with the terminator bytes, and the port's line settings.
#pragma once

#include <cstdint>

#include "remote/parser.h"

struct RemoteInternStruct {
  char firstTerminator;
  char secondTerminator;
  char buffer[REMOTE_TEXT_SIZE];
  int32_t count;  // 0..998 characters held; 999 waiting for the second terminator
  char ring[REMOTE_RING_LINES][REMOTE_RING_WIDTH];
  int32_t ringIndex;
  int32_t lastCode;
  // Beyond the line's own fields: the speed the port was set to (it paces the learn transfer), and 1 when
  // the line RemotePolling delivered last is a learn message too long for the buffer: its text is
  // incomplete, and the learn command must refuse to store it.
  int32_t baud;
  int32_t learnCut;
  // 1 after RemotePolling delivered an empty line, until a character of a line arrives: a run of empty
  // lines is one message, so that terminators alone never cost the main loop more than one pass.
  int32_t emptyRun;
};
extern RemoteInternStruct REMOTE_INTERN;

int RemoteInit();
// 1 a complete line was copied into dst (1000 bytes), 0 nothing more pending, 2 more than 1500 bytes read
// in this call without completing a line. Empty lines that follow an empty line with no character between
// them are read away without a message, up to 16384 bytes a call (then 0, the rest read at the next call).
int RemotePolling(char* dst);
// Writes the answer text and the terminator bytes; an empty text is the empty answer (the terminator
// bytes alone), which a query whose value is empty gets. 0 and nothing written for no text.
int RemoteSend(const char* text);

// The port's parity code for a position of the parity setting "NONE\tEVEN\tODD": each entry gives the parity
// its name says (1 none, 3 even, 2 odd); any other position none.
int RemoteParityCode(int position);

// A file name that arrived from the remote line or the web is used only as a plain name inside its folder:
// 1 for a name of 1 to 63 characters without "/", "..", a leading "-" or control bytes, and not ".";
// 0 for anything else, which the command refuses before any file is touched.
int RemoteIsPlainName(const char* name);
