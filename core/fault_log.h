// The log of faults that repeat in every exchange with a module (bad frames, no answer, refused sends,
// no status): one line when a fault starts, one when it ends with the number of failed exchanges in
// between, instead of a line per exchange. One tracker serves the bus link, the drivers and the panel.
#pragma once

#include <cstdint>

// FaultKind: what failed. The frame kinds (up to FAULT_FRAME_LAST) end together when the module gives a
// good answer (FaultClear); every other kind ends when its own operation works again (FaultEnd).
enum FaultKind : int {
  FAULT_TIMEOUT = 0,     // no answer, or not all of it, by the deadline
  FAULT_LENGTH,          // a frame of length 0
  FAULT_CHECKSUM,        // the frame's sum is wrong
  FAULT_END_BYTE,        // neither ETX nor EOT after the sum
  FAULT_END_BYTE_AGAIN,  // and one byte more after it
  FAULT_EMPTY,           // a frame whose address byte is 0
  FAULT_ADDRESS,         // a frame from another address
  FAULT_PORT,            // the bus port is closed
  FAULT_FRAME_LAST = FAULT_PORT,
  FAULT_FIRST_BYTE,      // bytes before the answer's first byte; ends when an answer starts cleanly
  FAULT_FLUSH,           // stray bytes drained before the next request; ends at a clean drain
  FAULT_SEND,            // a SEND not acknowledged
  FAULT_STATUS,          // no status
  FAULT_STATUS_LENGTH,   // a status too short
  FAULT_RECEPTION,       // no reception
  FAULT_KIND_COUNT
};

// At most this many faults are followed at once; one more is logged at every exchange, as without the
// tracker, so nothing is lost when the table is full.
constexpr int FAULT_SLOTS = 48;
constexpr int FAULT_TEXT_SIZE = 96;
// A fault ends after this many good exchanges in a row: a module whose answers come late is now and then
// answered by its own stale reply, which the link takes, and a fault that comes and goes with every few
// exchanges would otherwise write two lines each time.
constexpr int FAULT_END_AFTER = 3;

// One failed exchange of kind with the module at bus address device. The first of a run logs text (level
// 2, with device's address); the following ones are counted. Returns 1 when text was logged (the caller
// may add its detail lines then), 0 when only counted. Device 0 (no module) logs text every time. While
// LOG_VALID is 0 (the silent INIT polls) nothing is noted.
int FaultNote(int device, int kind, const char* text);
// Kind works again with device; the FAULT_END_AFTER-th time in a row a run of it ends with "<endText>
// after N failed exchanges", or without an endText "Answers again after N failed exchanges: <start
// line>". 1 when a run ended.
int FaultEnd(int device, int kind, const char* endText);
// Device gave a good answer: a good exchange for every frame kind of it.
int FaultClear(int device);
// Forgets every fault (the start of the controller, a test).
int FaultInit();
