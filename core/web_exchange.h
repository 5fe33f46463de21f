// Web exchange files, the controller's side: the controller and the web program never talk directly;
// they hand plain files in "/var/tmp/" over by renaming them. This module takes the web program's
// requests over as batches ("vestra.action"), mirrors the front-panel texts into "vestra.send" (a whole
// screen through "vestra.ctrltmp"), appends remote answers to "vestra.remote" and writes "identity".
#pragma once

#include <cstdint>
#include <cstdio>
#include <sys/types.h>

#include "core/exchange_files.h"
#include "core/whole_file.h"

enum WebSendState : int32_t {
  WEB_SEND_LINES = 1,  // append single lines to "vestra.send"
  WEB_SEND_BEGIN = 2,  // a screen update was requested
  WEB_SEND_OPEN = 3,   // a screen update is open in "vestra.ctrltmp"
  WEB_SEND_END = 4,    // the end of the screen update was requested
};

enum WebRequestCode : int32_t {
  WEB_REQUEST_NONE = 0,
  WEB_REQUEST_STAT = 2,
  WEB_REQUEST_RECEI = 3,
  WEB_REQUEST_MENU = 4,
  WEB_REQUEST_REMOTE = 5,
  WEB_REQUEST_EXIT = 6,
};

struct ServerInternRecord {
  int32_t batchLine;     // 0 no batch in work, else 1 + lines of "vestra.action.tmp" consumed
  int32_t sendState;     // WebSendState
  int32_t clientSpoken;  // 1 once a web client sent STAT, RECEI or MENU
  WholeFile screen;      // "vestra.ctrltmp" during a screen update, renamed to "vestra.send" at its end
  pid_t pingChild;       // running ping child, 0 for none
  uint32_t remoteTag;    // tag of the web remote request in work (its answers carry it), 0 for none
};
extern ServerInternRecord ServerIntern;

// Size of the controller's request buffer (INTERFACE_STR's), and so the longest request is 999 characters.
constexpr int SERVER_REQUEST_SIZE = static_cast<int>(EXCHANGE_REQUEST_SIZE);

// Start-up of the exchange: resets the state, writes "/var/tmp/identity", deletes the request and mirror
// files. Returns 1.
int ServerInit();
// Takes one request of the batch into dst (size bytes, normally SERVER_REQUEST_SIZE); returns its
// WebRequestCode (0 when none, or the request was dropped). Tagged requests whose asker has given up are
// passed over in the same call; a request file over EXCHANGE_FILE_MAX is deleted, never taken over.
int ServerGetVestra(char* dst, int size);
// Mirrors one text line (with "prefix " in front when a prefix is given). Returns 1.
int ServerSetVestra(const char* text, const char* prefix);
int ServerSetVestraBegin();
int ServerSetVestraEnd();
// Appends one remote answer line to "/var/tmp/vestra.remote", after the tag line of the request in work
// when it has a tag; 0 when the file cannot be opened.
int ServerSetVestraRemote(const char* text, const char* prefix);
int ServerTalvorIsSpeaking();
