// The web program, run by the web server once per HTTP request. It reads one request (the body of a
// POST or the query string), hands screen-mirror requests, key and value messages and remote commands to
// the controller through the exchange files in "/var/tmp/", returns the mirrored screen and the remote
// answers, answers the identity queries itself and serves three small pages of its own: the remote box,
// the statistics frame and the diagnostic command page. All state lives in the exchange files; every run
// ends with exit status 0.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/format.h"
#include "core/commands.h"
#include "core/exchange_files.h"
#include "core/html_primitives.h"
#include "platform/platform.h"

namespace {

constexpr size_t REQUEST_SIZE = EXCHANGE_REQUEST_SIZE;
constexpr const char* ACTION = EXCHANGE_ACTION;
constexpr const char* FOLLOW = EXCHANGE_FOLLOW;
constexpr const char* SEND = EXCHANGE_SEND;
constexpr const char* SEND_TMP = "/var/tmp/vestra.send.tmp";
constexpr const char* REMOTE = EXCHANGE_REMOTE;
constexpr const char* REMOTE_TMP = "/var/tmp/vestra.remote.tmp";
constexpr const char* REMOTE_LOCK = EXCHANGE_REMOTE_LOCK;
constexpr const char* IDENTITY = EXCHANGE_IDENTITY;
constexpr const char* BUSYBOX = "/bin/busybox";

// Request files are RAM on the board: when the controller is not taking them over, requests are refused
// rather than grown without end (the controller's mirror has the same limit).
constexpr long REQUEST_FILE_MAX = EXCHANGE_FILE_MAX;

// A query waits this long for the answer lock (the queries of other clients before it) and then this
// long for its answer, looking for it every few milliseconds.
constexpr int ANSWER_LOCK_WAIT_MS = 5000;
constexpr int ANSWER_WAIT_MS = 2000;
constexpr int ANSWER_POLL_MS = 2;

// How often an append opens its file anew when the controller ended the batch it had opened (each time
// a new take-over must have come between the open and the lock, so one more is already rare).
constexpr int APPEND_ATTEMPTS = 5;

// The diagnostic page: what a program may run for and how much of its output reaches the page.
constexpr int DIAGNOSTIC_TIME_MS = 5000;
constexpr size_t DIAGNOSTIC_OUTPUT_MAX = 64 * 1024;

const char* Mapped(const char* path, char* out, size_t size) { return PlatformPath(path, out, size); }

int Exists(const char* path) {
  FILE* f = PlatformOpenFile(path, "re");
  if (f == nullptr) return 0;
  fclose(f);
  return 1;
}

// Files are deleted only when they exist (tested by opening them for reading).
void Delete(const char* path) {
  if (!Exists(path)) return;
  char mapped[512];
  unlink(Mapped(path, mapped, sizeof mapped));
}

// Hands a file over to its new name with busybox "mv" in a child that is waited for.
void Move(const char* source, const char* destination) {
  char from[512];
  char to[512];
  Mapped(source, from, sizeof from);
  Mapped(destination, to, sizeof to);
  if (from[0] == '\0' || to[0] == '\0') return;
  const char* argv[] = {"busybox", "mv", from, to, nullptr};
  PlatformRunChild(BUSYBOX, argv, 1);
}

// Appends data with one write on an appending descriptor, so that concurrent runs never interleave
// their lines and the controller never takes over half a line. The write is made under an exclusive lock
// and only into a file that is still linked: the controller deletes a request file it took over only
// under an exclusive lock with nothing left unread, so a run that opened "vestra.action" just before the
// take-over either writes into that batch before it ends or finds it deleted and opens the file anew.
// Under the lock the size is known, so no append takes the file past REQUEST_FILE_MAX. Returns 1 when
// the data was written, 0 when it was refused (the file is full) or could not be written.
int Append(const char* path, const char* data, size_t size) {
  char mapped[512];
  Mapped(path, mapped, sizeof mapped);
  if (mapped[0] == '\0') return 0;
  for (int attempt = 0; attempt < APPEND_ATTEMPTS; ++attempt) {
    int fd = open(mapped, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    int locked;
    do {
      locked = flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    struct stat st {};
    if (locked == 0 && fstat(fd, &st) == 0 && st.st_nlink == 0) {
      close(fd);  // taken over and ended meanwhile: nobody reads this file any more
      continue;
    }
    if (st.st_size + static_cast<long>(size) > REQUEST_FILE_MAX) {
      close(fd);
      return 0;
    }
    ssize_t w;
    do {
      w = write(fd, data, size);
    } while (w < 0 && errno == EINTR);
    close(fd);
    return w == static_cast<ssize_t>(size) ? 1 : 0;
  }
  return 0;
}

void Out(const char* text) { fputs(text, HTML_FD); }
void OutEscaped(const char* text) { HtmlEscapedWrite(HTML_FD, text); }

// An answer, escaped for the page, with every tab as " [TAB] " and every line feed as "<BR>".
// NUL bytes (in a program's output) are left out, so the page stays text.
void OutPageBytes(const char* text, size_t size) {
  char one[2] = {0, 0};
  for (size_t i = 0; i < size; ++i) {
    if (text[i] == '\t') {
      Out(" [TAB] ");
    } else if (text[i] == '\n') {
      Out("<BR>");
    } else if (text[i] != '\0') {
      one[0] = text[i];
      OutEscaped(one);
    }
  }
}
void OutPageText(const char* text) { OutPageBytes(text, strlen(text)); }

}  // namespace

void VestraInitText() { Out("Content-type: text/plain\n\n"); }
void VestraInitHtml() { Out("Content-type: text/html\n\n"); }

// Reads the request into buffer (REQUEST_SIZE bytes) and maps its characters; returns its length.
size_t VestraGetRequest(char* buffer) {
  memset(buffer, 0, REQUEST_SIZE);
  size_t n = 0;
  const char* length = getenv("CONTENT_LENGTH");
  if (length != nullptr) {
    long announced = 0;
    if (sscanf(length, "%ld", &announced) != 1) announced = 0;
    if (announced > static_cast<long>(REQUEST_SIZE - 1)) announced = REQUEST_SIZE - 1;
    while (n < static_cast<size_t>(announced > 0 ? announced : 0)) {
      char c;
      ssize_t r = read(0, &c, 1);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;  // a body shorter than announced is taken as far as it goes
      buffer[n++] = c;
      if (c == '\n') break;
    }
    buffer[n] = '\0';
    n = strlen(buffer);
  }
  if (n == 0) {
    const char* query = getenv("QUERY_STRING");
    if (query != nullptr) n = CopyText(buffer, REQUEST_SIZE, query);
  }
  for (size_t i = 0; i < n; ++i) buffer[i] = ExchangeMapChar(buffer[i]);
  // A request is one line: nothing after its first line end reaches the controller, so a request
  // cannot smuggle further requests (or the separator line) into the request file.
  char* end = static_cast<char*>(memchr(buffer, '\n', n));
  if (end != nullptr) {
    end[1] = '\0';
    n = static_cast<size_t>(end + 1 - buffer);
  }
  return n;
}

// 0 when the first word of text is an identity query, answered here (also when it cannot be); 1 when
// the text is to be forwarded. In a page the line is escaped.
int VestraGetId(const char* text, int page = 0) {
  std::string_view word = ExchangeFirstWord(text);
  int wanted = 0;
  if (word.find("FID") != std::string_view::npos) {
    wanted = 1;
  } else if (word.find("ID") != std::string_view::npos) {
    wanted = 2;
  } else if (word.find("SIN") != std::string_view::npos) {
    wanted = 3;
  }
  if (wanted == 0) return 1;
  FILE* id = PlatformOpenFile(IDENTITY, "re");
  if (id == nullptr) return 0;
  char line[200];
  for (int i = 1; i <= wanted; ++i) {
    if (fgets(line, sizeof line, id) == nullptr) {
      fclose(id);
      return 0;
    }
  }
  fclose(id);
  if (page) {
    OutEscaped(line);
  } else {
    Out(line);
  }
  return 0;
}

// Appends the request line to the request file; 1 when it was, 0 when it was refused.
int VestraTransmitRequest(const char* request) {
  char line[REQUEST_SIZE + 16];
  int n = ExchangeFormatRequest(line, sizeof line, request);
  return Append(ACTION, line, static_cast<size_t>(n));
}

// The remote answer wait. One run at a time asks a query and waits for its answer: it holds the answer
// lock from before it appends its request until it has its answer or gives up, and takes the answer file
// over under a name of its own. Each query carries a new tag, written into the lock file, and only the
// lines after its own tag line are its answer: the late answer of a run that gave up is left out, and
// the controller does not even execute a query whose tag is no longer the lock file's.
struct AskerRecord {
  int lockFd;    // the lock file while the lock is held, -1 otherwise
  uint32_t tag;  // the tag of the query asked last
};
AskerRecord ASKER = {-1, 0};

volatile sig_atomic_t LOCK_WAIT_OVER = 0;
void EndLockWait(int) { LOCK_WAIT_OVER = 1; }

// Takes the answer lock, waiting at most ANSWER_LOCK_WAIT_MS; 1 when it is held. The interval timer
// interrupts the wait; it repeats, so that an expiry just before the wait began still ends it.
int VestraLockAnswer() {
  if (ASKER.lockFd >= 0) return 1;
  char mapped[512];
  Mapped(REMOTE_LOCK, mapped, sizeof mapped);
  if (mapped[0] == '\0') return 0;
  int fd = open(mapped, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  struct sigaction action {};
  action.sa_handler = EndLockWait;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);  // no SA_RESTART: the timer ends the flock
  LOCK_WAIT_OVER = 0;
  itimerval timer{};
  timer.it_value.tv_sec = ANSWER_LOCK_WAIT_MS / 1000;
  timer.it_value.tv_usec = (ANSWER_LOCK_WAIT_MS % 1000) * 1000;
  timer.it_interval.tv_usec = 20 * 1000;
  setitimer(ITIMER_REAL, &timer, nullptr);
  int locked;
  do {
    locked = flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR && !LOCK_WAIT_OVER);
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  if (locked != 0) {
    close(fd);
    return 0;
  }
  ASKER.lockFd = fd;
  return 1;
}

// Gives the answer lock up. An answer file left now holds only answers nobody waits for: it is cleared
// first, so the next run starts without it.
void VestraUnlockAnswer() {
  if (ASKER.lockFd < 0) return;
  Delete(REMOTE);
  close(ASKER.lockFd);
  ASKER.lockFd = -1;
}

// The next tag, kept in the lock file (the lock is held): one more than the last, never 0.
uint32_t VestraNextTag() {
  char text[24] = "";
  ssize_t n = pread(ASKER.lockFd, text, sizeof text - 1, 0);
  text[n > 0 ? n : 0] = '\0';
  uint32_t tag = static_cast<uint32_t>(strtoul(text, nullptr, 10)) + 1;
  if (tag == 0) tag = 1;
  // Fixed width, so that the controller never reads a shorter number's rest.
  int length = Format(text, sizeof text, "%010u\n", static_cast<unsigned>(tag));
  if (pwrite(ASKER.lockFd, text, static_cast<size_t>(length), 0) != length) return 0;
  return tag;
}

// Takes the answer file over under this run's own name and adds the lines after this run's tag lines to
// destination (holding total characters, at most REQUEST_SIZE - 1); 1 when any was added.
int VestraTakeAnswer(char* destination, size_t* total) {
  char own[64];
  Format(own, sizeof own, "%s.%u", REMOTE_TMP, static_cast<unsigned>(ASKER.tag));
  Move(REMOTE, own);
  FILE* answer = PlatformOpenFile(own, "re");
  if (answer == nullptr) return 0;
  char line[999];
  bool mine = false;
  bool any = false;
  while (fgets(line, sizeof line, answer) != nullptr) {
    size_t n = strlen(line);
    uint32_t tag = ExchangeTagOfLine(std::string_view(line, n));
    if (tag != 0) {
      mine = tag == ASKER.tag;
      continue;
    }
    if (!mine || *total + n > REQUEST_SIZE - 1) continue;
    memcpy(destination + *total, line, n + 1);
    *total += n;
    any = any || n > 0;
  }
  fclose(answer);
  Delete(own);
  return any ? 1 : 0;
}

enum AskResult : int32_t {
  ASK_ANSWERED = 1,  // the answer is in the destination
  ASK_NO_ANSWER = 2, // the request went out, no answer came within the wait
  ASK_REFUSED = 3,   // the request was not sent (the request file is full, or the lock was not had)
};

// Sends a query under the answer lock (taken here when not yet held; the caller gives it up) and waits
// for its answer.
int VestraAsk(const char* request, char* destination) {
  destination[0] = '\0';
  if (!VestraLockAnswer()) return ASK_REFUSED;
  ASKER.tag = VestraNextTag();
  if (ASKER.tag == 0) return ASK_REFUSED;
  Delete(REMOTE);  // answers nobody waits for
  char line[REQUEST_SIZE + 32];
  int n = ExchangeFormatTaggedRequest(line, sizeof line, request, ASKER.tag);
  if (!Append(ACTION, line, static_cast<size_t>(n))) return ASK_REFUSED;
  size_t total = 0;
  uint32_t start = PlatformTicks();
  while (static_cast<int>(PlatformTicks() - start) * 10 <= ANSWER_WAIT_MS) {
    if (Exists(REMOTE) && VestraTakeAnswer(destination, &total)) return ASK_ANSWERED;
    PlatformSleepMs(ANSWER_POLL_MS);
  }
  return ASK_NO_ANSWER;
}

void VestraSend() {
  Delete(SEND_TMP);
  if (Exists(SEND)) Move(SEND, SEND_TMP);
  FILE* mirror = PlatformOpenFile(SEND_TMP, "re");
  if (mirror == nullptr) return;
  char block[4096];
  size_t n;
  while ((n = fread(block, 1, sizeof block, mirror)) > 0) fwrite(block, 1, n, HTML_FD);
  fclose(mirror);
  Out("\r");
}

void VestraMove() {
  if (Exists(SEND)) Move(SEND, SEND_TMP);
}
void VestraRemove() { Delete(SEND_TMP); }
void VestraErase() {
  Delete(SEND);
  Delete(SEND_TMP);
}

// FOLLOW appends a piece of a long request; ENDF appends the last piece and the separator and hands the
// whole request to the controller. It is appended to the request file with one write, so requests that
// other clients appended meanwhile are kept; an assembled request holding a separator line of its own
// is refused, since it would be taken as several requests.
void VestraFollow(const char* text, std::string_view word) {
  if (word == "FOLLOW") {
    if (!Append(FOLLOW, text, strlen(text))) Out(EXCHANGE_REFUSED_ANSWER);
    return;
  }
  char line[REQUEST_SIZE + 16];
  int n = ExchangeFormatRequest(line, sizeof line, text);
  if (!Append(FOLLOW, line, static_cast<size_t>(n))) Out(EXCHANGE_REFUSED_ANSWER);
  FILE* follow = PlatformOpenFile(FOLLOW, "re");
  if (follow == nullptr) return;
  static char whole[REQUEST_FILE_MAX + 2 * REQUEST_SIZE];
  size_t size = fread(whole, 1, sizeof whole - 1, follow);
  bool fits = fgetc(follow) == EOF;
  fclose(follow);
  Delete(FOLLOW);
  whole[size] = '\0';
  // The first separator line must be the one that ends the request, after a request line (the text is
  // taken up to a NUL byte, so a request holding one is refused).
  const size_t at = ExchangeFindSeparatorLine(std::string_view(whole));
  bool single = at != std::string_view::npos && at > 0 && at + EXCHANGE_SEPARATOR_LINE.size() == size;
  // A tag line is the web program's own: a client's would take another client's answers.
  bool tagged = false;
  for (size_t line = 0; single && line < at; line = std::string_view(whole).find('\n', line) + 1) {
    size_t end = std::string_view(whole).find('\n', line);
    tagged = tagged || ExchangeTagOfLine(std::string_view(whole + line, end - line)) != 0;
  }
  if (fits && single && !tagged && !Append(ACTION, whole, size)) Out(EXCHANGE_REFUSED_ANSWER);
}

// Runs one program of the diagnostic page through busybox, without a shell, with standard input from
// /dev/null, and copies its output into the page (bounded in time and in size).
void VestraRunDiagnostic(const char* const argv[]) {
  char program[512];
  char folder[512];
  Mapped(BUSYBOX, program, sizeof program);
  PlatformDiagnosticFolder(folder, sizeof folder);
  if (program[0] == '\0') return;
  int pipes[2];
  if (pipe2(pipes, O_CLOEXEC) != 0) return;
  pid_t pid = fork();
  if (pid < 0) {
    close(pipes[0]);
    close(pipes[1]);
    return;
  }
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) dup2(null, 0);
    dup2(pipes[1], 1);
    if (folder[0] != '\0' && chdir(folder) != 0) _exit(127);
    execv(program, const_cast<char* const*>(argv));
    _exit(127);
  }
  close(pipes[1]);
  uint32_t start = PlatformTicks();
  size_t copied = 0;
  char block[1024];
  for (;;) {
    int left = DIAGNOSTIC_TIME_MS - static_cast<int>(PlatformTicks() - start) * 10;
    if (left <= 0) break;
    pollfd p{pipes[0], POLLIN, 0};
    int ready = poll(&p, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    ssize_t n = read(pipes[0], block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (copied + static_cast<size_t>(n) > DIAGNOSTIC_OUTPUT_MAX) n = static_cast<ssize_t>(DIAGNOSTIC_OUTPUT_MAX - copied);
    OutPageBytes(block, static_cast<size_t>(n));
    copied += static_cast<size_t>(n);
    if (copied >= DIAGNOSTIC_OUTPUT_MAX) break;
  }
  close(pipes[0]);
  kill(pid, SIGKILL);  // a program still running at the limit is stopped; one that ended is not there
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// The operands of the programs that read files name files of the unit (the words of the others, echo's
// text, kill's numbers and ps's columns, are no paths): each is replaced by the form the platform gives
// it. A word the platform refuses is named on the page and nothing runs; 0 then.
int VestraDiagnosticPaths(std::string_view program, const char* argv[], size_t argc) {
  static constexpr std::string_view READ_FILES[] = {"ls", "cat", "du", "df"};
  bool reads = false;
  for (std::string_view p : READ_FILES) reads = reads || program == p;
  if (!reads) return 1;
  static char given[(REQUEST_SIZE / 2 + 3) * 512];
  size_t used = 0;
  bool operands = false;  // after "--" every word is an operand
  int ok = 1;
  for (size_t i = 2; i < argc; ++i) {
    std::string_view a = argv[i];
    const bool option = !operands && a.size() > 1 && a[0] == '-';
    operands = operands || (option && a == "--");
    char* out = given + used;
    if (PlatformDiagnosticArgument(argv[i], option, out, sizeof given - used)) {
      argv[i] = out;
      used += strlen(out) + 1;
    } else {
      Out("Refused: ");
      OutEscaped(argv[i]);
      Out(" (it would reach outside the unit)<BR>");
      ok = 0;
    }
  }
  return ok;
}

// The head of the diagnostic and remote box pages: the title, a one-field form and the echo of the request.
void OutFormPage(const char* title, const char* field, const char* value, const char* text) {
  Out("<BODY>\n");
  Out("<BR>\n");
  Out(title);
  HtmlFormBeg("vestra.cgi", nullptr);
  HtmlFormInput(field, "text", value, nullptr, 0);
  HtmlFormInput(nullptr, "submit", "Send", nullptr, 0);
  Out("</FORM>\n");
  Out("<BR>\n");
  Out(">");
  OutEscaped(text);
  Out("< <BR>");
}

void VestraInterface(const char* text) {
  static constexpr std::string_view ALLOWED[] = {"ls", "cat", "echo", "ps", "du", "df", "cd", "kill"};
  char head[20];
  CopyText(head, sizeof head, text);
  std::string_view word = ExchangeFirstWord(head);
  bool allowed = false;
  for (std::string_view a : ALLOWED) allowed = allowed || word == a;

  OutFormPage("VSKL Gate <BR>", "INTERDIT", "", text);
  if (!allowed) {
    Out("Invalid command.");
  } else if (word != "cd") {
    // Every word of the text is one argument; the first is the program's name (busybox's applet).
    static char words[REQUEST_SIZE];
    CopyText(words, sizeof words, text);
    const char* argv[REQUEST_SIZE / 2 + 3];
    size_t argc = 0;
    argv[argc++] = "busybox";
    char* p = words;
    while (*p != '\0' && argc < sizeof argv / sizeof argv[0] - 1) {
      while (*p != '\0' && ExchangeIsSpace(*p)) *p++ = '\0';
      if (*p == '\0') break;
      argv[argc++] = p;
      while (*p != '\0' && !ExchangeIsSpace(*p)) ++p;
    }
    argv[argc] = nullptr;
    if (VestraDiagnosticPaths(word, argv, argc)) {
      fflush(HTML_FD);
      VestraRunDiagnostic(argv);
    }
  }
  Out("</BODY>\n");
}

void VestraGo(const char* text) {
  Out("<BODY>\n");
  if (ExchangeFirstWord(text) == "STATS") {
    HtmlFile(100, 80, "home/statistics/stat.html", "center");
  } else {
    Out("Where?\r\n");
  }
  Out("</BODY>\n");
}

// The text of a result character of the remote language as the remote box shows it: the command error
// and every character without a text of its own share one text.
const char* VestraErrorText(char code) {
  const char* text = code == REMOTE_COMMAND_ERROR ? nullptr : RemoteResultText(code);
  return text != nullptr ? text : "Unknow command error";
}

// request holds "REMBOX" and the text; the word becomes "REMOTE" and "%3F" in the text becomes "?".
void VestraRemoteBox(char* request, size_t wordAt, size_t textAt) {
  memcpy(request + wordAt, "REMOTE", 6);
  char* text = request + textAt;
  char* w = text;
  for (const char* r = text; *r != '\0';) {
    if (r[0] == '%' && r[1] == '3' && r[2] == 'F') {
      *w++ = '?';
      r += 3;
    } else {
      *w++ = *r++;
    }
  }
  *w = '\0';

  char value[REQUEST_SIZE * 6];
  HtmlEscape(value, sizeof value, text);
  OutFormPage("VSKL Remote Box <BR>", "REMBOX", value, text);
  if (VestraGetId(text, 1) == 0) {
    Out("</BODY>\n");
    return;
  }
  if (strchr(text, '?') == nullptr) {
    if (!VestraTransmitRequest(request)) OutPageText(EXCHANGE_REFUSED_ANSWER);
    Out("</BODY>\n");
    return;
  }
  fflush(HTML_FD);
  static char answer[REQUEST_SIZE];
  int asked = VestraAsk(request, answer);
  if (asked == ASK_NO_ANSWER) {
    // The result code of the query, under the same lock: a late answer to the query carries its own
    // tag and is left out.
    static char code[REQUEST_SIZE];
    char errorQuery[16];
    CopyText(errorQuery, sizeof errorQuery, "REMOTE E?");
    asked = VestraAsk(errorQuery, code);
    if (asked != ASK_REFUSED) {
      if (code[0] == '0') {
        Out("<BR> OK: No error");
      } else {
        Out("<BR> ERROR: ");
        Out(VestraErrorText(code[0]));
        Out("<BR> ERROR code: >");
        OutEscaped(code);
        Out("<");
      }
    }
  } else if (asked == ASK_ANSWERED) {
    OutPageText(answer);
  }
  if (asked == ASK_REFUSED) OutPageText(EXCHANGE_REFUSED_ANSWER);
  VestraUnlockAnswer();
  Out("</BODY>\n");
}

// The build date as dd.mm.yyyy.
void VestraVersion() {
  static constexpr const char* MONTHS = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const char* date = __DATE__;  // "Mmm dd yyyy"
  int month = 0;
  for (int i = 0; i < 12; ++i)
    if (strncmp(MONTHS + 3 * i, date, 3) == 0) month = i + 1;
  int day = atoi(date + 4);
  int year = atoi(date + 7);
  char text[16];
  Format(text, sizeof text, "%02d.%02d.%04d", day, month, year);
  Out(text);
}

int main() {
  HTML_FD = stdout;  // every page of the web program is its answer
  if (!PlatformInit()) {
    // Without its platform the program touches no file; it still answers.
    VestraInitText();
    return 0;
  }
  static char request[REQUEST_SIZE];
  size_t length = VestraGetRequest(request);

  const ExchangeWord split = ExchangeSplitWord(std::string_view(request, length));
  char word[REQUEST_SIZE];
  CopyText(word, sizeof word, "");
  memcpy(word, request + split.begin, split.end - split.begin);
  word[split.end - split.begin] = '\0';
  const char* text = request + split.dataAt;
  std::string_view w(word);

  if (length == 0) {
    VestraInitText();
    Out("No command!\r\n");
  } else if (w == "R") {
    VestraInitText();
    VestraSend();
  } else if (w == "REMOTE") {
    VestraInitText();
    if (VestraGetId(text) == 0) {
      // answered from the identity file
    } else if (strchr(text, '?') == nullptr) {
      if (!VestraTransmitRequest(request)) Out(EXCHANGE_REFUSED_ANSWER);
    } else {
      static char answer[REQUEST_SIZE];
      int asked = VestraAsk(request, answer);
      VestraUnlockAnswer();
      if (asked == ASK_ANSWERED) Out(answer);
      if (asked == ASK_REFUSED) Out(EXCHANGE_REFUSED_ANSWER);
    }
  } else if (w == "ERASE") {
    VestraInitText();
    VestraErase();
  } else if (w == "INTERDIT") {
    VestraInitHtml();
    VestraInterface(text);
  } else if (w == "MOVE") {
    VestraInitText();
    VestraMove();
  } else if (w == "REMOVE") {
    VestraInitText();
    VestraRemove();
  } else if (w == "STAT" || w == "RECEI" || w == "MENU") {
    VestraInitText();
    if (!VestraTransmitRequest(request)) Out(EXCHANGE_REFUSED_ANSWER);
  } else if (w == "GO") {
    VestraInitHtml();
    VestraGo(text);
  } else if (w == "REMBOX") {
    VestraInitHtml();
    VestraRemoteBox(request, split.begin, split.dataAt);
  } else if (w == "FOLLOW" || w == "ENDF") {
    VestraInitText();
    VestraFollow(text, w);
  } else if (w == "VERSION") {
    VestraInitText();
    VestraVersion();
  } else {
    VestraInitText();
    char line[REQUEST_SIZE + 40];
    Format(line, sizeof line, "This is not a command: %s\r\n", word);
    Out(line);
    if (!VestraTransmitRequest(request)) Out(EXCHANGE_REFUSED_ANSWER);
  }
  fflush(HTML_FD);
  return 0;
}
