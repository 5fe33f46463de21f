// Web exchange files, the controller's side. Owns ServerIntern: the batch of web requests in work, the
// state of the screen mirror and whether a web client has spoken. The web program appends each request
// line to "/var/tmp/vestra.action" with one write; the controller takes that file over by renaming it to
// "vestra.action.tmp" and reads one request per poll. The take-over is the rename; the one lock (see
// TryEndBatch) only keeps a batch from being deleted while a web program appends to it.
// A remote query is tagged: one web program at a time waits for an answer, holding "vestra.remote.lock",
// which names the tag of its query. A tagged request with any other tag was asked by a program that gave
// up: it is passed over unexecuted, so an answer nobody waits for is never made.
#include "core/web_exchange.h"

#include "core/exchange_files.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/context.h"
#include "core/format.h"
#include "core/log.h"
#include "core/tools.h"
#include "platform/platform.h"

ServerInternRecord ServerIntern = {0, WEB_SEND_LINES, 0, {}, 0, 0};

namespace {

constexpr const char* ACTION = EXCHANGE_ACTION;
constexpr const char* ACTION_TMP = EXCHANGE_ACTION_TMP;
constexpr const char* SEND = EXCHANGE_SEND;
constexpr const char* CTRLTMP = EXCHANGE_CTRLTMP;
constexpr const char* REMOTE = EXCHANGE_REMOTE;
constexpr const char* IDENTITY = EXCHANGE_IDENTITY;
constexpr const char* REMOTE_LOCK = EXCHANGE_REMOTE_LOCK;
constexpr long SEND_MAX = EXCHANGE_FILE_MAX;

// A batch ends at the call after its last request, and the requests appended to "vestra.action"
// meanwhile are taken over at the call after that. Two things could still cost a request there:
// - A web program that opened "vestra.action" just before the take-over appends into the taken batch. It
//   appends under a shared lock and only to a file that is still linked; the batch is deleted only under
//   an exclusive lock with nothing left unread (TryEndBatch). So such a request is either read before the
//   batch ends or, the batch being gone, appended to a new "vestra.action".
// - A request read while it is being written (or written in pieces) lacks its "NEXT_COM" line. It is read
//   again at the next calls for at most BATCH_WAIT_TICKS, then handled as far as it goes. The same bound
//   ends a batch whose appender holds its lock that long (a stopped process).
// Nothing waits on the clock otherwise: a complete batch ends at once.
constexpr int32_t BATCH_WAIT_TICKS = 50;  // 500 ms in ticks of 10 ms

// The bounded wait of the batch in work: whether it is waiting, and since when (PlatformTicks).
struct BatchWaitRecord {
  int32_t waiting;
  uint32_t since;
};
BatchWaitRecord BATCH_WAIT = {0, 0};

// An unfinished screen update is given up: "vestra.send" stays as it was.
void CloseScreen() { WholeFileDrop(&ServerIntern.screen); }

// 1 once the batch has waited longer than BATCH_WAIT_TICKS; the first call starts the wait.
int WaitedTooLong() {
  uint32_t now = PlatformTicks();
  if (!BATCH_WAIT.waiting) {
    BATCH_WAIT = {1, now};
    return 0;
  }
  return static_cast<int32_t>(now - BATCH_WAIT.since) > BATCH_WAIT_TICKS ? 1 : 0;
}

void StopWaiting() { BATCH_WAIT = {0, 0}; }

// Deletes the batch before closing it, so that a lock taken on it is held until it is gone.
void EndBatch(FILE* batch) {
  ToolsDeleteFile(ACTION_TMP);
  fclose(batch);
  ServerIntern.batchLine = 0;
  StopWaiting();
}

enum BatchEndResult : int32_t {
  BATCH_ENDED = 1,  // deleted: nothing more can come into it
  BATCH_GREW = 2,   // a request was appended after the last read: read on
  BATCH_BUSY = 3,   // a web program is appending right now
};

// Ends a batch read to its end, unless a web program is appending to it or has appended since the read.
// Under the exclusive lock no web program appends; one that takes its lock after this finds the file
// deleted and appends to a new "vestra.action". Where the file system has no locks the rename alone
// guards the batch.
int TryEndBatch(FILE* batch) {
  int fd = fileno(batch);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR)) return BATCH_BUSY;
  struct stat st {};
  long readTo = ftell(batch);
  if (fstat(fd, &st) == 0 && readTo >= 0 && st.st_size > readTo) {
    flock(fd, LOCK_UN);
    return BATCH_GREW;
  }
  EndBatch(batch);
  return BATCH_ENDED;
}

long SizeOfMapped(const char* mapped) {
  struct stat st {};
  return stat(mapped, &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// Appends one whole line, after the tag line when tag is not 0, with a single write, so that a reader
// never sees half of it. A file past EXCHANGE_FILE_MAX (nobody collects it) is started again.
int AppendLine(const char* path, uint32_t tag, const char* text, const char* prefix) {
  char line[SERVER_REQUEST_SIZE + 64];
  int at = tag != 0 ? Format(line, sizeof line, "%c%u\n", EXCHANGE_TAG_MARK, static_cast<unsigned>(tag)) : 0;
  char* body = line + at;
  size_t room = sizeof line - static_cast<size_t>(at);
  int n = prefix != nullptr ? Format(body, room, "%s %s\n", prefix, text) : Format(body, room, "%s\n", text);
  if (n > 0 && body[n - 1] != '\n') body[n - 1] = '\n';  // cut to fit: keep the line end
  n += at;
  char mapped[512];
  PlatformPath(path, mapped, sizeof mapped);
  if (mapped[0] == '\0') return 0;
  if (SizeOfMapped(mapped) > EXCHANGE_FILE_MAX) unlink(mapped);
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

// The identity the web program answers its identity queries from: name, packet version, serial number.
int WriteIdentity(FILE* f, void*) {
  return fprintf(f, "%s\n%s %s\n%s\n", DEVICE_FULL_NAME, "NEB-7200", PACKET_VERSION, SERIALNB) > 0 ? 1 : 0;
}

}  // namespace

int ServerInit() {
  CloseScreen();
  ServerIntern = {0, WEB_SEND_LINES, 0, {}, 0, 0};
  StopWaiting();
  FileWriteWhole(IDENTITY, WriteIdentity, nullptr);
  ToolsDeleteFile(ACTION);
  ToolsDeleteFile(ACTION_TMP);
  ToolsDeleteFile(SEND);
  // A screen update left half-written by a stopped controller must not open the next one.
  ToolsDeleteFile(CTRLTMP);
  return 1;
}

namespace {

// The batch in work, opened for reading: the request file is taken over first when no batch is in work.
// Null when there is no request (or the batch cannot be read, which ends it).
FILE* OpenBatch() {
  if (ServerIntern.batchLine == 0) {
    if (!ToolsIsFileExist(ACTION)) return nullptr;
    char mapped[512];
    PlatformPath(ACTION, mapped, sizeof mapped);
    if (SizeOfMapped(mapped) > EXCHANGE_FILE_MAX) {
      // The web program keeps the file within the limit; a larger one holds requests long given up.
      Log("Request file over its limit deleted (ServerGetVestra)", 2);
      ToolsDeleteFile(ACTION);
      return nullptr;
    }
    ToolsMoveFile(ACTION, ACTION_TMP);
    ServerIntern.batchLine = 1;
  }
  FILE* batch = PlatformOpenFile(ACTION_TMP, "re");
  if (batch == nullptr) ServerIntern.batchLine = 0;
  return batch;
}

// Lines are read at most size - 2 characters at a time; a longer line counts as several.
int LineLimit(int size) {
  return size - 1 < SERVER_REQUEST_SIZE ? size - 1 : SERVER_REQUEST_SIZE;
}

// Passes over the lines of the requests already taken; 0 (and the batch ended) when the batch has no more.
int SkipTakenLines(FILE* batch, int limit) {
  char line[SERVER_REQUEST_SIZE];
  for (int i = 1; i < ServerIntern.batchLine; ++i) {
    if (fgets(line, limit, batch) == nullptr) {
      EndBatch(batch);
      return 0;
    }
  }
  return 1;
}

// The request gathered by GatherRequest: its length (0 when there is none to hand on), its tag (0 for
// none) and whether the batch is still open after it (the request ended with its separator line).
struct Gathered {
  size_t length;
  uint32_t tag;
  int open;
};

// Gathers the lines of the next request into dst up to its separator line, and takes a tag line before
// that separator off as the request's tag; at the end of the batch ends it (TryEndBatch). The batch is
// left open after a separator line and closed otherwise. The length is 0 when there is no request to
// hand on: the batch ended, the request is still being written (it is taken at a later call), or it was
// too long.
Gathered GatherRequest(FILE* batch, char* dst, int size, int limit) {
  char line[SERVER_REQUEST_SIZE];
  size_t length = 0;
  size_t lastAt = 0;  // where the last line gathered starts in dst
  int lines = 0;
  bool tooLong = false;
  dst[0] = '\0';
  for (;;) {
    if (fgets(line, limit, batch) == nullptr) {
      // A request without its end is still being written until the wait is over; a batch read to its
      // end ends unless a web program is appending to it.
      int end = lines > 0 && !WaitedTooLong() ? BATCH_BUSY : TryEndBatch(batch);
      if (end == BATCH_GREW) {
        clearerr(batch);
        continue;
      }
      if (end == BATCH_BUSY && !WaitedTooLong()) {
        // The request (or the batch's last one) is still being written: read it again at the next call.
        fclose(batch);
        return {0, 0, 0};
      }
      if (end == BATCH_BUSY) {
        Log("Batch given up while still being written (ServerGetVestra)", 2);
        EndBatch(batch);
      }
      return {lines == 0 || tooLong ? 0 : length, 0, 0};  // the text gathered so far is the request
    }
    ++lines;
    if (EXCHANGE_SEPARATOR_LINE == line) {
      ServerIntern.batchLine += lines;
      StopWaiting();
      if (tooLong) return {0, 0, 1};
      uint32_t tag = lines > 2 ? ExchangeTagOfLine(std::string_view(dst + lastAt, length - lastAt)) : 0;
      if (tag != 0) {
        length = lastAt;
        dst[length] = '\0';
      }
      return {length, tag, 1};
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
    lastAt = length;
    length += n;
  }
}

// The tag of the query whose web program waits for its answer now (the last one given out); 0 when
// there is none.
uint32_t WaitedTag() {
  FILE* lock = PlatformOpenFile(REMOTE_LOCK, "re");
  if (lock == nullptr) return 0;
  char text[24];
  size_t n = fread(text, 1, sizeof text - 1, lock);
  fclose(lock);
  text[n] = '\0';
  uint32_t tag = 0;
  for (size_t i = 0; i < n && text[i] >= '0' && text[i] <= '9' && tag < UINT32_MAX / 10; ++i)
    tag = tag * 10 + static_cast<uint32_t>(text[i] - '0');
  return tag;
}

// The characters of the request as the web program maps them; here a ';' also ends a line.
void MapRequest(char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) text[i] = text[i] == ';' ? '\n' : ExchangeMapChar(text[i]);
}

// Names the request by its first word and moves its data to the front of text.
int TakeRequestWord(char* text, size_t length) {
  ExchangeWord w = ExchangeSplitWord(std::string_view(text, length));
  int code = RequestCode(std::string_view(text + w.begin, w.end - w.begin));
  if (code == WEB_REQUEST_STAT || code == WEB_REQUEST_RECEI || code == WEB_REQUEST_MENU) ServerIntern.clientSpoken = 1;
  if (code == WEB_REQUEST_NONE) {
    text[0] = '\0';
    return WEB_REQUEST_NONE;
  }
  memmove(text, text + w.dataAt, length - w.dataAt + 1);
  return code;
}

}  // namespace

int ServerGetVestra(char* dst, int size) {
  if (dst == nullptr || size <= 0) return WEB_REQUEST_NONE;
  dst[0] = '\0';
  ServerIntern.remoteTag = 0;  // the answers of the request before were given in its pass
  if (size < 3) return WEB_REQUEST_NONE;
  FILE* batch = OpenBatch();
  if (batch == nullptr) return WEB_REQUEST_NONE;
  int limit = LineLimit(size);
  if (!SkipTakenLines(batch, limit)) return WEB_REQUEST_NONE;
  Gathered g = GatherRequest(batch, dst, size, limit);
  // Queries whose web program gave up are passed over unexecuted; the tag waited for is read once.
  uint32_t waited = g.tag != 0 ? WaitedTag() : 0;
  while (g.tag != 0 && g.tag != waited && g.open) g = GatherRequest(batch, dst, size, limit);
  if (g.open) fclose(batch);
  if (g.length < 2 || (g.tag != 0 && g.tag != waited)) {
    dst[0] = '\0';
    return WEB_REQUEST_NONE;
  }
  MapRequest(dst, g.length);
  int code = TakeRequestWord(dst, g.length);
  if (code == WEB_REQUEST_REMOTE) ServerIntern.remoteTag = g.tag;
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
      if (ServerIntern.screen.stream != nullptr) {
        CloseScreen();
        Log("Error in send add: file was open (ServerSetVestra)", 2);
      }
      out = PlatformOpenFile(SEND, "ae");
      single = true;
      break;
    case WEB_SEND_BEGIN:
      if (ServerIntern.screen.stream != nullptr) {
        CloseScreen();
        Log("Error in send begin: file was open (ServerSetVestra)", 2);
      }
      // Opened from empty: nothing left over from an interrupted update comes before "e".
      WholeFileOpen(&ServerIntern.screen, SEND, CTRLTMP);
      ServerIntern.sendState = WEB_SEND_OPEN;
      out = ServerIntern.screen.stream;
      break;
    case WEB_SEND_OPEN:
    case WEB_SEND_END:
      out = ServerIntern.screen.stream;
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
    // The whole screen replaces the mirror in one rename; a web program never reads half of it.
    if (written <= SEND_MAX) WholeFileCommit(&ServerIntern.screen);
    CloseScreen();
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
  return AppendLine(REMOTE, ServerIntern.remoteTag, text != nullptr ? text : "", prefix);
}

int ServerTalvorIsSpeaking() { return ServerIntern.clientSpoken; }
