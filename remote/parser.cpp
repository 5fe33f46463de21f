// The remote command language's vocabulary and parser. Every remote line, from the serial line, the web
// or a setup file, is one header with an optional argument or a trailing "?"; the parser finds its code,
// checks when it is allowed, and notes the line in the description ring. It never executes anything.
#include "remote/parser.h"

#include <array>
#include <cstring>
#include <strings.h>
#include <string_view>

#include "core/context.h"
#include "core/format.h"
#include "remote/link.h"

namespace {

struct RemoteCommandEntry {
  const char* mnemonic;
  int32_t code;
};

// Aliases follow the name that RemoteGetCommandString gives for their code.
constexpr RemoteCommandEntry REMOTE_COMMANDS[] = {
    // setup, learn and identity
    {"TST", 0x9101}, {"DEF", 0x9102}, {"SETS", 0x9104}, {"SETR", 0x9105}, {"SETD", 0x9106},
    {"SETL", 0x9107}, {"SETM", 0x9108}, {"DELP", 0xB10A}, {"LRN", 0xB10C}, {"SUP", 0xB10D},
    {"ID", 0xF103}, {"IDN", 0xF103}, {"SIN", 0xF109}, {"FID", 0xF10B},
    // test parameters
    {"VNOM", 0x9201}, {"POL", 0x9202}, {"REP", 0x9203}, {"NBR", 0x9204}, {"TTM", 0x9205},
    {"TRIG", 0x9206}, {"SYM", 0x9207}, {"SYA", 0x9209}, {"ESF", 0x920A}, {"EBD", 0x920B},
    {"MD", 0x920C}, {"MO", 0x920D}, {"D1B", 0x920E}, {"D1E", 0x920F}, {"D2B", 0x9210},
    {"D2E", 0x9211}, {"VATN", 0x9212}, {"VAMD", 0x9213}, {"VATD", 0x9214}, {"VATS", 0x9215},
    {"VAL", 0x9216}, {"VATI", 0x9217}, {"RAK", 0x9218}, {"RATM", 0x9219}, {"RACA", 0x921A},
    {"SPB", 0x921B}, {"RAST", 0x921C}, {"RAVS", 0x921C}, {"RAFS", 0x921C}, {"RASS", 0x921C},
    {"RADS", 0x921C}, {"RASP", 0x921D}, {"RAVD", 0x921D}, {"RAFD", 0x921D}, {"RASD", 0x921D},
    {"RADD", 0x921D}, {"RASE", 0x921E}, {"D2S", 0x921F}, {"MO2", 0x9220}, {"MO3", 0x9221},
    {"PSCM", 0x9222}, {"MODU", 0x9223}, {"STSZ", 0x9224}, {"DETI", 0x9225}, {"VEXT", 0x9226},
    {"LVL", 0x9227},
    {"SWT1", 0x9228}, {"SWT2", 0x9229}, {"SWT3", 0x922A}, {"SWT4", 0x922B},
    {"SWT5", 0x922C}, {"SWT6", 0x922D}, {"SWT7", 0x922E}, {"SWT8", 0x922F},
    {"SFU1", 0x9230}, {"SFU2", 0x9231}, {"SFU3", 0x9232}, {"SFU4", 0x9233},
    {"SFU5", 0x9234}, {"SFU6", 0x9235}, {"SFU7", 0x9236}, {"SFU8", 0x9237},
    {"SFL1", 0x9238}, {"SFL2", 0x9239}, {"SFL3", 0x923A}, {"SFL4", 0x923B},
    {"SFL5", 0x923C}, {"SFL6", 0x923D}, {"SFL7", 0x923E}, {"SFL8", 0x923F},
    {"SWO1", 0x9240}, {"SWO2", 0x9241}, {"SWO3", 0x9242}, {"SWO4", 0x9243},
    {"SWO5", 0x9244}, {"SWO6", 0x9245}, {"SWO7", 0x9246}, {"SWO8", 0x9247},
    {"SWL1", 0x9248}, {"SWL2", 0x9249}, {"SWL3", 0x924A}, {"SWL4", 0x924B},
    {"SWL5", 0x924C}, {"SWL6", 0x924D}, {"SWL7", 0x924E}, {"SWL8", 0x924F},
    {"SWNO", 0x9250}, {"RAFK", 0x9251},
    // coupling paths
    {"CIO", 0x9301}, {"CL", 0x9302}, {"CN", 0x9303}, {"CP", 0x9304}, {"CLN", 0x9305},
    {"CLP", 0x9306}, {"CNP", 0x9307}, {"CLNP", 0x9308}, {"C3P", 0x9309}, {"CL12", 0x930A},
    {"CL13", 0x930B}, {"CL23", 0x930C}, {"CL2N", 0x930D}, {"CL3N", 0x930E}, {"CL2P", 0x930F},
    {"CL3P", 0x9310}, {"CTO", 0x9311}, {"COAL", 0x9312}, {"CL1N", 0x9313}, {"CL1P", 0x9314},
    {"CN3", 0x9315}, {"CP3", 0x9316}, {"CNP3", 0x9317},
    // EUT power, EUT connection and EUT limits
    {"PONS", 0x9401}, {"POFS", 0x9402}, {"POCL", 0x9403}, {"PO1", 0x9404}, {"PO2", 0x9405},
    {"POA", 0x9406}, {"POAB", 0x9407}, {"POAA", 0x9408}, {"PS1O", 0x9409}, {"PS2O", 0x940A},
    {"PS1V", 0x940B}, {"PS2V", 0x940C}, {"PS1I", 0x940D}, {"PS2I", 0x940E}, {"VAS", 0x940F},
    {"CONA", 0x9501}, {"OPNA", 0x9502}, {"EUTD", 0x9503}, {"EUTS", 0x9504}, {"EUTC", 0x9505},
    {"EUT", 0x9801}, {"VMAX", 0x9802}, {"VMIN", 0x9803}, {"IMAX", 0x9804}, {"IMIN", 0x9805},
    {"BTR", 0x9806}, {"BOF", 0x9807},
    // control
    {"STOP", 0x5601}, {"STRT", 0x9602}, {"IT", 0x5604}, {"REN", 0xA605}, {"GTL", 0x9606},
    {"E", 0xF607}, {"DEB", 0x9608}, {"AUX", 0xD609}, {"PON", 0x960A}, {"PSV", 0x960B},
    {"KILL", 0xB60C},
    // measurements and run state
    {"M", 0xF701}, {"ST", 0xD703}, {"LN", 0xD704}, {"LV", 0x5705}, {"LS", 0x5706},
    {"LC", 0x5707}, {"VPK", 0xD708}, {"IPK", 0xD709}, {"V", 0xD70A}, {"I", 0xD70B},
};

constexpr int HEADER_MAX = 5;
constexpr int RING_TEXT = 38;     // characters of a ring line
constexpr int RING_RESULT_AT = 19;  // index of the result column

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

int32_t FindCode(std::string_view header) {
  for (const auto& e : REMOTE_COMMANDS) {
    if (header.size() == strlen(e.mnemonic) && strncasecmp(header.data(), e.mnemonic, header.size()) == 0)
      return e.code;
  }
  return 0;
}

// Pads the ring line to its full width with blanks from position from.
void PadLine(char* line, int from) {
  for (int i = from; i < RING_TEXT; ++i) line[i] = ' ';
  line[RING_TEXT] = '\0';
}

// Writes text (at most max characters) into the result column of line, padded to the full width.
void SetResultColumn(char* line, const char* text, int max) {
  int n = 0;
  while (n < max && text[n] != '\0') {
    line[RING_RESULT_AT + n] = text[n];
    ++n;
  }
  PadLine(line, RING_RESULT_AT + n);
}

}  // namespace

const char* RemoteErrorText(int32_t result) {
  switch (result) {
    case '0': return "OK";
    case '3': return "Invalid argument";
    case '4': return "Query expected";
    case ':': return "Unknown header";
    case 'N': return "Not in RUN mode";
    case 'R': return "Only on RUN mode";
    case 'l': return "Only on local mode";
    case 'r': return "Only on remote mode";
    case 'e': return "Empty";
    default: return "Command error";
  }
}

const char* RemoteGetCommandString(int32_t code) {
  for (const auto& e : REMOTE_COMMANDS)
    if (e.code == code) return e.mnemonic;
  return nullptr;
}

int RemoteSetDescription(const char* text, int32_t code) {
  RemoteInternStruct& r = REMOTE_INTERN;
  int index = r.ringIndex;
  if (index < 0 || index >= REMOTE_RING_LINES) index = 0;
  char line[REMOTE_RING_WIDTH];
  memcpy(line, r.ring[index], sizeof line);
  line[REMOTE_RING_WIDTH - 1] = '\0';
  // Keep the first 19 characters of the current line (forms 2 and 3); pad in case it was shorter.
  size_t kept = strnlen(line, RING_RESULT_AT);
  for (size_t i = kept; i < RING_RESULT_AT; ++i) line[i] = ' ';

  if (text != nullptr && code != REMOTE_ANSWER) {
    Format(line, sizeof line, "%02dH%02d:", RTC_VALUES[RTC_HOUR] % 100, RTC_VALUES[RTC_MINUTE] % 100);
    const char* cmd = text;
    if (IsLineEnd(*cmd)) ++cmd;
    int count = 0;
    while (count < 14 && cmd[count] != '\0' && !IsLineEnd(cmd[count])) ++count;
    char column[14];
    if (count == 0)
      CopyText(column, "No command");
    else if (count <= 12)
      Format(column, sizeof column, "%.*s", count, cmd);
    else
      Format(column, sizeof column, "%.10s...", cmd);
    int at = 6;
    for (const char* c = column; *c; ++c) line[at++] = *c;
    for (; at < RING_RESULT_AT; ++at) line[at] = ' ';
    SetResultColumn(line, RemoteErrorText(code), 19);
  } else if (code == REMOTE_ANSWER) {
    SetResultColumn(line, text ? text : "", 18);
  } else {
    SetResultColumn(line, RemoteErrorText(code), 19);
  }
  memcpy(r.ring[index], line, sizeof line);
  return 1;
}

int RemoteGetDescription(int n, char* dst) {
  const RemoteInternStruct& r = REMOTE_INTERN;
  int index = ((r.ringIndex - n) % REMOTE_RING_LINES + REMOTE_RING_LINES) % REMOTE_RING_LINES;
  CopyText(dst, REMOTE_RING_WIDTH, r.ring[index]);
  return 1;
}

void RemoteResetDescriptions() {
  RemoteInternStruct& r = REMOTE_INTERN;
  for (int i = 0; i < REMOTE_RING_LINES; ++i) {
    r.ringIndex = i;
    r.ring[i][0] = '\0';
    RemoteSetDescription("", 'e');
  }
  r.ringIndex = 0;
  r.lastCode = 0;
}

int RemoteReadCommand(char* text, int32_t* code, char* args, uint32_t flags) {
  args[0] = '\0';
  text[REMOTE_TEXT_SIZE - 1] = '\0';
  text[999] = '\0';
  *code = 0;

  // The header is the first word; the argument what follows the white space, up to the line's end.
  const char* p = text;
  while (*p && IsBlank(*p)) ++p;
  const char* headerStart = p;
  while (*p && !IsBlank(*p)) ++p;
  std::string_view header(headerStart, static_cast<size_t>(p - headerStart));
  while (*p && IsBlank(*p)) ++p;
  const char* argStart = p;
  while (*p && !IsLineEnd(*p)) ++p;
  if (header.empty()) argStart = p;
  Format(args, REMOTE_TEXT_SIZE, "%.*s", static_cast<int>(p - argStart), argStart);

  int result = ':';
  if (!header.empty() && header.size() <= HEADER_MAX) {
    if (header.back() == '?') {
      header.remove_suffix(1);
      CopyText(args, REMOTE_TEXT_SIZE, "?");
    }
    int32_t found = header.empty() ? 0 : FindCode(header);
    if (found != 0) {
      *code = found;
      result = '0';
      const bool running = (flags & 2u) != 0;
      const bool remote = (flags & 1u) != 0;
      if (!running && !(found & REMOTE_NO_TEST)) result = 'R';
      if (running && !(found & REMOTE_IN_TEST)) result = 'N';
      if (!remote && !(found & REMOTE_LOCAL)) result = 'r';
      if (remote && !(found & REMOTE_REMOTE)) result = 'l';
    }
  }

  REMOTE_INTERN.lastCode = *code;
  if (*code != REMOTE_CODE_E) {
    REMOTE_INTERN.ringIndex = (REMOTE_INTERN.ringIndex + 1) % REMOTE_RING_LINES;
    RemoteSetDescription(text, result);
  }
  return result;
}
