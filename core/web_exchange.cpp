// Web exchange files, the controller's side. Owns ServerIntern: the batch of web requests in work, the
// state of the screen mirror and whether a web client has spoken. The web program appends each request
// line to "/var/tmp/vestra.action" with one write; the controller takes that file over by renaming it to
// "vestra.action.tmp" and reads one request per poll. Nothing is locked: both sides rely on the rename.
#include "core/web_exchange.h"

#include "core/exchange_files.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "core/context.h"
#include "core/format.h"
#include "core/log.h"
#include "core/tools.h"
#include "platform/platform.h"

ServerInternRecord ServerIntern = {0, WEB_SEND_LINES, 0, nullptr, 0};

namespace {

constexpr const char* ACTION = EXCHANGE_ACTION;
constexpr const char* ACTION_TMP = EXCHANGE_ACTION_TMP;
constexpr const char* SEND = EXCHANGE_SEND;
constexpr const char* CTRLTMP = EXCHANGE_CTRLTMP;
constexpr const char* REMOTE = EXCHANGE_REMOTE;
constexpr const char* IDENTITY = EXCHANGE_IDENTITY;
constexpr long SEND_MAX = EXCHANGE_FILE_MAX;

// A web program that opened "vestra.action" just before the take-over writes its line into the batch
// file a moment later. The batch is therefore given up only once its file has been quiet this long, and
// a request still missing its "NEXT_COM" line is waited for meanwhile instead of being cut.
constexpr long BATCH_QUIET_MS = 200;

void CloseScreen() {
  if (ServerIntern.screen != nullptr) fclose(ServerIntern.screen);
  ServerIntern.screen = nullptr;
}

// 1 when the batch file has not been written to for BATCH_QUIET_MS (or the clock was set back).
int BatchQuiet(FILE* batch) {
  struct stat st {};
  if (fstat(fileno(batch), &st) != 0) return 1;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  long long ageMs = (static_cast<long long>(now.tv_sec) - st.st_mtim.tv_sec) * 1000 +
                    (now.tv_nsec - st.st_mtim.tv_nsec) / 1000000;
  return ageMs >= BATCH_QUIET_MS || ageMs < -2000 ? 1 : 0;
}

void EndBatch(FILE* batch) {
  fclose(batch);
  ToolsDeleteFile(ACTION_TMP);
  ServerIntern.batchLine = 0;
}

// Appends one whole line with a single write, so that a reader never sees half of it.
int AppendLine(const char* path, const char* text, const char* prefix) {
  char line[SERVER_REQUEST_SIZE + 64];
  int n = prefix != nullptr ? Format(line, sizeof line, "%s %s\n", prefix, text) : Format(line, sizeof line, "%s\n", text);
  if (n > 0 && line[n - 1] != '\n') line[n - 1] = '\n';  // cut to fit: keep the line end
  char mapped[512];
  PlatformPath(path, mapped, sizeof mapped);
  if (mapped[0] == '\0') return 0;
  int fd = open(mapped, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  ssize_t w = write(fd, line, static_cast<size_t>(n));
  close(fd);
  return w == n ? 1 : 0;
}

int RequestCode(std::string_view word) {
  if (word == "STAT") return WEB_REQUEST_STAT;
  if (word == "RECEI") return WEB_REQUEST_RECEI;
  if (word == "MENU") return WEB_REQUEST_MENU;
  if (word == "REMOTE") return WEB_REQUEST_REMOTE;
  if (word == "exit") return WEB_REQUEST_EXIT;
  return WEB_REQUEST_NONE;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

int ServerInit() {
  CloseScreen();
  ServerIntern = {0, WEB_SEND_LINES, 0, nullptr, 0};
  FILE* id = PlatformOpenFile(IDENTITY, "w+e");
  if (id != nullptr) {
    fprintf(id, "%s\n%s %s\n%s\n", DEVICE_FULL_NAME, "NEB-7200", PACKET_VERSION, SERIALNB);
    fclose(id);
  }
  ToolsDeleteFile(ACTION);
  ToolsDeleteFile(ACTION_TMP);
  ToolsDeleteFile(SEND);
  // A screen update left half-written by a stopped controller must not open the next one.
  ToolsDeleteFile(CTRLTMP);
  return 1;
}

int ServerGetVestra(char* dst, int size) {
  if (dst == nullptr || size <= 0) return WEB_REQUEST_NONE;
  dst[0] = '\0';
  if (size < 3) return WEB_REQUEST_NONE;

  if (ServerIntern.batchLine == 0) {
    if (!ToolsIsFileExist(ACTION)) return WEB_REQUEST_NONE;
    ToolsMoveFile(ACTION, ACTION_TMP);
    ServerIntern.batchLine = 1;
  }
  FILE* batch = PlatformOpenFile(ACTION_TMP, "re");
  if (batch == nullptr) {
    ServerIntern.batchLine = 0;
    return WEB_REQUEST_NONE;
  }

  // Lines are read at most size - 2 characters at a time; a longer line counts as several.
  char line[SERVER_REQUEST_SIZE];
  int limit = size - 1 < static_cast<int>(sizeof line) ? size - 1 : static_cast<int>(sizeof line);
  for (int i = 1; i < ServerIntern.batchLine; ++i) {
    if (fgets(line, limit, batch) == nullptr) {
      EndBatch(batch);
      return WEB_REQUEST_NONE;
    }
  }

  size_t length = 0;
  int lines = 0;
  bool tooLong = false;
  for (;;) {
    if (fgets(line, limit, batch) == nullptr) {
      if (!BatchQuiet(batch)) {
        // A web program may still be writing into the batch: come back to this request at the next poll.
        fclose(batch);
        dst[0] = '\0';
        return WEB_REQUEST_NONE;
      }
      EndBatch(batch);
      if (lines == 0 || tooLong) {
        dst[0] = '\0';
        return WEB_REQUEST_NONE;
      }
      break;  // the text gathered so far is the request
    }
    ++lines;
    if (strcmp(line, "NEXT_COM\n") == 0) {
      ServerIntern.batchLine += lines;
      fclose(batch);
      if (tooLong) {
        dst[0] = '\0';
        return WEB_REQUEST_NONE;
      }
      break;
    }
    if (tooLong) continue;
    size_t n = strlen(line);
    if (length + n >= static_cast<size_t>(size)) {
      // Refused whole: a cut request could store a cut file; the rest of the batch is still taken.
      LogF(2, "%s %d", "Message is too long (ServerGetVestra), max:", size - 1);
      tooLong = true;
      continue;
    }
    memcpy(dst + length, line, n + 1);
    length += n;
  }

  if (length < 2) {
    dst[0] = '\0';
    return WEB_REQUEST_NONE;
  }
  for (size_t i = 0; i < length; ++i) {
    char& c = dst[i];
    if (c == '\r' || c == ';') c = '\n';
    if (c == '&' || c == '+' || c == '=') c = ' ';
  }
  size_t begin = 0;
  while (begin < length && IsSpace(dst[begin])) ++begin;
  size_t end = begin;
  while (end < length && !IsSpace(dst[end])) ++end;
  int code = RequestCode(std::string_view(dst + begin, end - begin));
  if (code == WEB_REQUEST_STAT || code == WEB_REQUEST_RECEI || code == WEB_REQUEST_MENU) ServerIntern.clientSpoken = 1;
  if (code == WEB_REQUEST_NONE) {
    dst[0] = '\0';
    return WEB_REQUEST_NONE;
  }
  // The data starts one separator after the word.
  size_t data = end < length ? end + 1 : length;
  memmove(dst, dst + data, length - data + 1);
  return code;
}

int ServerSetVestraBegin() {
  if (ServerIntern.sendState == WEB_SEND_LINES) ServerIntern.sendState = WEB_SEND_BEGIN;
  return 1;
}

int ServerSetVestraEnd() {
  if (ServerIntern.sendState != WEB_SEND_LINES) ServerIntern.sendState = WEB_SEND_END;
  return 1;
}

int ServerSetVestra(const char* text, const char* prefix) {
  if (text == nullptr) text = "";
  if (!ServerIntern.clientSpoken) {
    CloseScreen();
    ServerIntern.sendState = WEB_SEND_LINES;
    return 1;
  }
  FILE* out = nullptr;
  bool single = false;  // the file is "vestra.send", closed again after the line
  switch (ServerIntern.sendState) {
    case WEB_SEND_LINES:
      if (ServerIntern.screen != nullptr) {
        CloseScreen();
        Log("Error in send add: file was open (ServerSetVestra)", 2);
      }
      out = PlatformOpenFile(SEND, "ae");
      single = true;
      break;
    case WEB_SEND_BEGIN:
      if (ServerIntern.screen != nullptr) {
        CloseScreen();
        Log("Error in send begin: file was open (ServerSetVestra)", 2);
      }
      // Opened from empty: nothing left over from an interrupted update comes before "e".
      ServerIntern.screen = PlatformOpenFile(CTRLTMP, "we");
      ServerIntern.sendState = WEB_SEND_OPEN;
      out = ServerIntern.screen;
      break;
    case WEB_SEND_OPEN:
    case WEB_SEND_END:
      out = ServerIntern.screen;
      break;
    default:
      CloseScreen();
      Log("Bad send state, init it (ServerSetVestra)", 2);
      ServerIntern.sendState = WEB_SEND_LINES;
      return 1;
  }
  if (out == nullptr) {
    Log("Error in file opening (ServerSetVestra)", 2);
    if (ServerIntern.sendState != WEB_SEND_LINES) {
      CloseScreen();
      ToolsMoveFile(CTRLTMP, SEND);
      ServerIntern.sendState = WEB_SEND_LINES;
    }
    out = PlatformOpenFile(SEND, "ae");
    single = true;
    if (out == nullptr) return 1;
  }

  if (prefix != nullptr) {
    fprintf(out, "%s %s\n", prefix, text);
  } else {
    fprintf(out, "%s\n", text);
  }
  fflush(out);
  struct stat st {};
  long written = fstat(fileno(out), &st) == 0 ? static_cast<long>(st.st_size) : 0;

  if (single) {
    fclose(out);
  } else if (ServerIntern.sendState == WEB_SEND_END) {
    CloseScreen();
    if (written <= SEND_MAX) ToolsMoveFile(CTRLTMP, SEND);
    ServerIntern.sendState = WEB_SEND_LINES;
  }
  if (written > SEND_MAX) {
    // Nobody collects the mirror: start it again rather than fill the RAM disk.
    CloseScreen();
    ToolsDeleteFile(SEND);
    ToolsDeleteFile(CTRLTMP);
    Log("Reset buffer (ServerSetVestra)", 2);
    ServerIntern.sendState = WEB_SEND_LINES;
  }
  return 1;
}

int ServerSetVestraRemote(const char* text, const char* prefix) {
  return AppendLine(REMOTE, text != nullptr ? text : "", prefix);
}

int ServerTalvorIsSpeaking() { return ServerIntern.clientSpoken; }
