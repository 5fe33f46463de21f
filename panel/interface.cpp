// Front-panel link and message polling: one message per call from the remote line, the web and the front
// panel into INTERFACE_STR, and every text sent to the front panel and the web mirror.
#include "panel/interface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "bus/link.h"
#include "bus/slaves.h"
#include "core/fault_log.h"
#include "core/format.h"
#include "core/general.h"
#include "core/log.h"
#include "core/screen.h"
#include "core/test_mode.h"
#include "core/tools.h"
#include "core/variable.h"
#include "core/web_exchange.h"
#include "panel/menu.h"
#include "panel/popup.h"
#include "core/whole_file.h"
#include "platform/platform.h"

// Takes one message per call from the remote line, the web page or the front panel, turns it into
// a key, edited values or a remote command, and sends screens, fields, cursor and LEDs back to the
// panel and the web. The message being handled, its source and the display settings live in this
// shared record, which the getters near the end read. InterfaceGetMessage clears the message, lets
// TakeMessage choose a source and passes the text to the handler for its kind. Hardware, web and
// remote access go largely through the INTERFACE_CALLS table. InterfaceInitFirstFront shows the
// welcome menu before InterfaceInit starts the server and the mode.
InterfaceStruct INTERFACE_STR = {};

namespace {

constexpr size_t SEND_BUFFER = LCD_ITEM_SIZE;

// Anything other than 1 from the link layer is turned into 0, so callers have just two outcomes to
// handle.
int DefaultPanelStatus(char* dst) { return P3Status(SlaveGetId(PANEL_FAMILY), dst) == 1 ? 1 : 0; }
int DefaultPanelReceive(char* dst) {
  uint8_t length = 0;
  return P3Receive(SlaveGetId(PANEL_FAMILY), dst, &length) == 1 ? 1 : 0;
}
// The panel's faults are noted under its own bus address, also while it is absent: its status is asked
// in every pass and every screen is many texts, so a failure is logged when it starts and when it ends.
int PanelDevice() { return SlaveCreateId(PANEL_FAMILY); }

// With no panel address there is nothing to send to, so the text is reported as a failed send
// under the address PanelDevice makes for the family, and 0 is returned.
int DefaultPanelSend(const char* text) {
  const int address = SlaveGetId(PANEL_FAMILY);
  if (address != 0) return P3Send(address, text);
  P3LogSendFailure(PanelDevice(), reinterpret_cast<const uint8_t*>(text), static_cast<int>(strlen(text)));
  return 0;
}
int DefaultWebSend(const char* text) { return ServerSetVestra(text, nullptr); }

// Stand-ins for what lies above the panel, until the controller connects it.
int NoRemoteLine(char*) { return 0; }
// Code and argument are emptied before the refusal, so InterfaceRemoteProcess takes its error path
// without reading leftovers from an earlier command.
int NoRemoteRead(char*, int32_t* code, char* args, uint32_t) {
  *code = 0;
  args[0] = '\0';
  return REMOTE_UNKNOWN_HEADER;
}
int NoOperation() { return 0; }
int NoRemoteSend(const char*) { return 0; }
int NoDescription(int, char* dst) {
  dst[0] = '\0';
  return 0;
}
int NoStop(ControllerContext*) {
  Log("Shut-down not connected (INTERFACE_CALLS)", 2);
  return 0;
}

// Until the firmware upload is connected there is no upload to continue.
int NoUploadToContinue(ControllerContext*) { return 1; }

int Clamp100(int v) { return v < 0 ? 0 : v > 100 ? 100 : v; }

bool FieldHidden(const Lcdvar* f) { return LcdvarIsHide(f) != 0; }
// Kinds a, b and c are the ones the cursor count and the new-value update treat as editable; other
// kinds are only drawn.
bool FieldEditable(const Lcdvar* f) { return f->kind == 'a' || f->kind == 'b' || f->kind == 'c'; }

// The record of a panel status keeps what a short status does not carry; the clock is taken only when
// all six values are a real date and time.
bool ClockInRange(const int v[6]) {
  // The order is day, month, two-digit year, hour, minute, second, the same order in which
  // RTC_VALUES is filled and sent.
  return v[0] >= 1 && v[0] <= 31 && v[1] >= 1 && v[1] <= 12 && v[2] >= 0 && v[2] <= 99 && v[3] >= 0 && v[3] <= 23 &&
         v[4] >= 0 && v[4] <= 59 && v[5] >= 0 && v[5] <= 59;
}

// Translates a web request code into the message kinds shared with the other sources. Unknown
// codes become MESSAGE_NONE, which makes TakeMessage go on to the panel in the same pass.
int WebKind(int code) {
  switch (code) {
    case WEB_REQUEST_STAT: return MESSAGE_KEY;
    case WEB_REQUEST_RECEI: return MESSAGE_EDIT;
    case WEB_REQUEST_MENU: return MESSAGE_MENU;
    case WEB_REQUEST_REMOTE: return MESSAGE_REMOTE;
    case WEB_REQUEST_EXIT: return MESSAGE_STOP;
    default: return MESSAGE_NONE;
  }
}

void ResetScreenRecords(ControllerContext* ctx) {
  LcdvarInits(&ctx->fields);
  LcdscreenInit(&ctx->screen);
}

// The contents of "var/interface": contrast and brightness.
int WriteInterfaceFile(FILE* f, void*) {
  // InterfaceParameters reads this back with the same two-number pattern, so the order and the
  // separating space must stay in step with its fscanf.
  return fprintf(f, "%d %d", INTERFACE_STR.contrast, INTERFACE_STR.brightness) > 0 ? 1 : 0;
}

}  // namespace

// Each entry is called without a null check, so whoever replaces one must supply a real function.
// The panel and web entries already point to working functions; the remote, network, stop and
// upload entries start with the harmless defaults above.
InterfaceCalls INTERFACE_CALLS = {
    .remotePolling = NoRemoteLine,
    .remoteRead = NoRemoteRead,
    .webGet = ServerGetVestra,
    .panelStatus = DefaultPanelStatus,
    .panelReceive = DefaultPanelReceive,
    .panelSend = DefaultPanelSend,
    .webSend = DefaultWebSend,
    .remoteInit = NoOperation,
    .remoteSend = NoRemoteSend,
    .remoteDescription = NoDescription,
    .networkStart = NoOperation,
    .stop = NoStop,
    .uploadStartUp = NoUploadToContinue,
};

// ---- sending -------------------------------------------------------------------------------------------

int LCDP3Send(const char* text) { return INTERFACE_CALLS.panelSend(text) == 1 ? 1 : 0; }

// The panel is asked in every pass: a failure is logged when it starts and once more when it ends, so an
// absent or silent panel does not flood the log.
int LCDAskStatus(char* buffer) {
  if (INTERFACE_CALLS.panelStatus(buffer) == 1) {
    FaultEnd(PanelDevice(), FAULT_STATUS, "Status received again (LCDAskStatus)");
    return 1;
  }
  // The buffer is emptied on failure so that a caller cannot parse text from an earlier message as
  // a new status.
  buffer[0] = '\0';
  FaultNote(PanelDevice(), FAULT_STATUS, "No Status (LCDAskStatus)");
  return 0;
}

int LCDP3Receive(char* buffer) {
  if (INTERFACE_CALLS.panelReceive(buffer) == 1) {
    FaultEnd(PanelDevice(), FAULT_RECEPTION, "Reception again (LCDP3Receive)");
    return 1;
  }
  buffer[0] = '\0';
  FaultNote(PanelDevice(), FAULT_RECEPTION, "No Reception (LCDP3Receive)");
  return 0;
}

// Sends one text to each output whose bit is set. The result is 1 even when an output fails; a
// failed panel send is not reported to the caller.
int InterfaceSend(const char* text, int outputMask) {
  if (outputMask & OUTPUT_PANEL) LCDP3Send(text);
  if (outputMask & OUTPUT_WEB) INTERFACE_CALLS.webSend(text);
  return 1;
}

// Builds the text of a one-letter command and sends it to the chosen outputs. Unknown letters send
// nothing and still return 1. The context is needed for 'i' alone, so the other commands may pass
// null.
int InterfaceSendCommand(ControllerContext* ctx, int outputMask, char command) {
  char text[64];
  text[0] = '\0';
  switch (command) {
    case '0': case '1': case '2': case '3':
      // The "q" notices are for the web page alone.
      Format(text, sizeof text, "q\n%c", command);
      outputMask &= OUTPUT_WEB;
      break;
    case 'e': case 'f': case 'o':
      LcdvarCommand2String(command, text, sizeof text);
      break;
    case 'i': {
      if (ctx == nullptr) return 1;
      Lcdvars* f = &ctx->fields;
      // The count is limited to 0..LCD_FIELDS before it bounds the loop, so a bad count cannot
      // lead to reading past the field array.
      int count = f->count < 0 ? 0 : f->count > LCD_FIELDS ? LCD_FIELDS : f->count;
      if (f->cursor > count) f->cursor = count;
      int shown = 0;
      // The outputs number only the visible, editable fields, whereas the cursor counts every
      // field from 1. With cursor 3 and the second of three editable fields hidden, fields 0 and 2
      // are counted and "i\n2" is sent. When none qualifies, position 1 is sent.
      for (int i = 0; i < f->cursor && i < count; ++i)
        if (FieldEditable(&f->fields[i]) && !FieldHidden(&f->fields[i])) ++shown;
      Format(text, sizeof text, "i\n%d", shown == 0 ? 1 : shown);
      break;
    }
    case 'j':
      LcdvarParameters2String(INTERFACE_STR.contrast, INTERFACE_STR.brightness, text, sizeof text);
      break;
    case 'k':
      // The text is built before the pulses are reset, so it still carries the '4'. The reset
      // happens whichever output is chosen: a pulse sent to the panel alone will not reach the web
      // later.
      LcdvarLeds2String(INTERFACE_STR.leds, text, sizeof text);
      // A pulse is sent once.
      for (int i = 0; i < LED_COUNT; ++i)
        if (INTERFACE_STR.leds[i] == '4') INTERFACE_STR.leds[i] = '0';
      break;
    case 'l':
      Format(text, sizeof text, "l\n%02d\n%02d\n%02d\n%02d\n%02d\n%02d", RTC_VALUES[0], RTC_VALUES[1], RTC_VALUES[2],
             RTC_VALUES[3], RTC_VALUES[4], RTC_VALUES[5]);
      break;
    default:
      return 1;
  }
  // The mask can be 0 here, for instance when a "q" notice was asked for the panel only.
  if (text[0] != '\0' && outputMask != 0) InterfaceSend(text, outputMask);
  return 1;
}

int InterfaceClear(int outputMask) {
  InterfaceSendCommand(nullptr, outputMask, 'e');
  InterfaceSendCommand(nullptr, outputMask, 'f');
  return 1;
}

int InterfaceSendCursor(ControllerContext* ctx, int outputMask) { return InterfaceSendCommand(ctx, outputMask, 'i'); }
int InterfaceSendLeds(int outputMask) { return InterfaceSendCommand(nullptr, outputMask, 'k'); }

// The part set in the screen record selects the range of lines, numbered from 1 to LCD_LINES;
// callers must set it first. A part without its own case sends all lines.
int InterfaceSendLcdscreen(ControllerContext* ctx, int outputMask) {
  int first = 1;
  int last = LCD_LINES;
  switch (ctx->screen.part) {
    case SCREEN_TOP: last = 2; break;
    case SCREEN_BODY: first = 3; last = 6; break;
    case SCREEN_KEYS: first = 7; break;
    case SCREEN_TOP_REFRESH: last = 1; break;
    case SCREEN_POPUP: first = PopupFirstLineSent(ctx->screen.popup); break;
    default: break;
  }
  char text[SEND_BUFFER];
  for (int line = first; line <= last; ++line) {
    // Empty lines are skipped, so what an output already shows on such a line is not overwritten
    // by this call.
    if (ctx->screen.lines[line - 1][0] == '\0') continue;
    if (Lcdscreen2String(&ctx->screen, text, sizeof text, line)) InterfaceSend(text, outputMask);
  }
  return 1;
}

// Sends the field's value and then, as a separate item, its name when the name has both a line and
// a column. An index out of range and a hidden or unprintable field count as done and return 1.
int InterfaceSendLcdvar(ControllerContext* ctx, int outputMask, int index) {
  if (index < 0 || index >= LCD_FIELDS) return 1;
  Lcdvar* f = &ctx->fields.fields[index];
  if (FieldHidden(f) || !LcdvarIsPrintable(f)) return 1;
  char text[SEND_BUFFER];
  text[0] = '\0';
  if (!LcdvarVar2String(f, text, sizeof text)) return 1;
  // An empty item (a choice text that is not in its list) would be an empty message to the panel.
  if (text[0] != '\0') InterfaceSend(text, outputMask);
  if (f->nameColumn != 0 && f->nameLine != 0 && f->name[0] != '\0') {
    text[0] = '\0';
    if (LcdvarName2String(f, text, sizeof text) && text[0] != '\0') InterfaceSend(text, outputMask);
  }
  return 1;
}

int InterfaceSendLcdvars(ControllerContext* ctx, int outputMask) {
  // A count out of range means the record is damaged, so nothing is sent; this is one of the few
  // senders that reports failure with 0.
  if (ctx->fields.count < 0 || ctx->fields.count > LCD_FIELDS) {
    Log("Bad NbVar (InterfaceSendLcdvars)", 2);
    return 0;
  }
  for (int i = 0; i < ctx->fields.count; ++i) InterfaceSendLcdvar(ctx, outputMask, i);
  return 1;
}

// Refreshes the value of one variable on a screen already shown. Returns 0 only when no field
// holds the id; a hidden or read-only field gives 1 without sending.
int InterfaceSendNewValueId(ControllerContext* ctx, int outputMask, int id) {
  int found = -1;
  for (int i = 0; i < LCD_FIELDS; ++i) {
    const Variable* v = ctx->fields.fields[i].variable;
    // The search runs over the whole array rather than up to the count, and the last match wins
    // when several fields share the variable.
    if (v != nullptr && v->id == id) found = i;
  }
  if (found < 0) return 0;
  Lcdvar* f = &ctx->fields.fields[found];
  if (FieldHidden(f) || !FieldEditable(f) || f->variable == nullptr) return 1;
  Variable* v = f->variable;
  // For these types the display text is rebuilt from the stored value first, otherwise the old
  // text would be sent.
  if (v->type == '1' || v->type == '2' || v->type == 'A' || v->type == 'B') VariableValue2String(v);
  // Kind 'c' has its text refreshed in the record but is not sent from here.
  if (f->kind == 'c') return 1;
  char text[SEND_BUFFER];
  text[0] = '\0';
  if (LcdvarModif2String(f, text, sizeof text) && text[0] != '\0') InterfaceSend(text, outputMask);
  return 1;
}

// Sends the whole menu in a fixed order: 'e', screen lines, fields, LEDs, cursor, and 'f' last.
// Fields come after the lines because they are drawn onto them. It leaves the screen part at
// SCREEN_ALL, so a caller wanting a partial send afterwards must set the part again.
int InterfaceSendMenu(ControllerContext* ctx, int outputMask) {
  if (outputMask & OUTPUT_WEB) ServerSetVestraBegin();
  InterfaceSendCommand(ctx, outputMask, 'e');
  ctx->screen.part = SCREEN_ALL;
  InterfaceSendLcdscreen(ctx, outputMask);
  InterfaceSendLcdvars(ctx, outputMask);
  InterfaceSendCommand(ctx, outputMask, 'k');
  InterfaceSendCommand(ctx, outputMask, 'i');
  // The web block is closed before 'f', so that command goes to the web as a text of its own.
  if (outputMask & OUTPUT_WEB) ServerSetVestraEnd();
  InterfaceSendCommand(ctx, outputMask, 'f');
  return 1;
}

// ---- LEDs and display settings -------------------------------------------------------------------------

int InterfaceSetLed(int index, char state) {
  // Index LED_COUNT is valid and means all LEDs; real LEDs are 0 to LED_COUNT - 1. InterfaceGetLed
  // has no such special index and returns 0 for it.
  if (index < 0 || index > LED_COUNT) return 0;
  if (index == LED_COUNT) {
    for (int i = 0; i < LED_COUNT; ++i) INTERFACE_STR.leds[i] = state;
  } else {
    INTERFACE_STR.leds[index] = state;
  }
  // The states are also used as a string, so the array holds one more character than there are
  // LEDs and the terminator is restored here.
  INTERFACE_STR.leds[LED_COUNT] = '\0';
  return 1;
}

char InterfaceGetLed(int index) {
  if (index < 0 || index >= LED_COUNT) return 0;
  return INTERFACE_STR.leds[index];
}

// Switches off the LED of each mode in the table and then sets only that of the given mode. An
// unknown mode leaves them all off.
int InterfaceLedsChangeModule(char state, int testMode) {
  for (int mode = 1; mode <= TEST_MODE_COUNT; ++mode)
    if (const TestModeOperations* ops = TestModeGet(mode)) InterfaceSetLed(ops->led, '0');
  if (const TestModeOperations* ops = TestModeGet(testMode)) InterfaceSetLed(ops->led, state);
  InterfaceSendLeds(OUTPUT_BOTH);
  return 1;
}

// Takes changes, not absolute values, and keeps the results in 0..100: a contrast of 95 changed by
// 10 becomes 100. The new values go to the panel at once but are written to the file only by
// InterfaceParameters.
int InterfaceSetParameters(int contrastChange, int brightnessChange) {
  INTERFACE_STR.contrast = Clamp100(INTERFACE_STR.contrast + contrastChange);
  INTERFACE_STR.brightness = Clamp100(INTERFACE_STR.brightness + brightnessChange);
  InterfaceSendCommand(nullptr, OUTPUT_PANEL, 'j');
  return 1;
}

// Mode 0 loads the settings, 1 saves them, and 3 loads them and creates the file from the current
// values when it cannot be opened. The result is 1 even if reading or writing fails.
int InterfaceParameters(ControllerContext*, int mode) {
  constexpr const char* PATH = "var/interface";
  auto load = [&]() {
    FILE* f = fopen(PATH, "re");
    if (f == nullptr) return false;
    int contrast = 0;
    int brightness = 0;
    // Both numbers must be read before either is taken, so a damaged file leaves the current
    // settings as they are. The file still counts as loaded, so mode 3 does not replace it.
    if (fscanf(f, "%d %d", &contrast, &brightness) == 2) {
      INTERFACE_STR.contrast = Clamp100(contrast);
      INTERFACE_STR.brightness = Clamp100(brightness);
    }
    fclose(f);
    return true;
  };
  auto save = [&]() { return FileWriteWhole(PATH, WriteInterfaceFile, nullptr) == 1; };
  if (mode == 0) load();
  else if (mode == 1) save();
  else if (mode == 3 && !load()) save();
  return 1;
}

// ---- receiving -----------------------------------------------------------------------------------------

int InterfaceClearMessage() {
  INTERFACE_STR.request.answer[0] = '\0';
  INTERFACE_STR.source = 0;
  INTERFACE_STR.kind = MESSAGE_NONE;
  INTERFACE_STR.buffer[0] = '\0';
  INTERFACE_STR.key = 0;
  INTERFACE_STR.edited = 0;
  INTERFACE_STR.request.code = 0;
  return 1;
}

int InterfaceClearRemote() {
  INTERFACE_STR.request.answer[0] = '\0';
  INTERFACE_STR.request.code = 0;
  return 1;
}

// Parses a key message holding up to eight numbers: key, field position and six clock values.
// Numbers that are absent leave the recorded position and clock untouched.
int InterfaceStatusProcess(ControllerContext* ctx) {
  if (INTERFACE_STR.kind != MESSAGE_KEY) return 0;
  int v[8] = {};
  int n = sscanf(INTERFACE_STR.buffer, "%d %d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
  if (n >= 1) {
    int key = v[0];
    // A key above 99 carries the mark that values were edited on the panel: 105 sets edited and
    // leaves key 5.
    if (key > 99) {
      INTERFACE_STR.edited = 1;
      key -= 100;
    }
    INTERFACE_STR.key = key;
  }
  if (n >= 2) INTERFACE_STR.fieldIndex = v[1];
  if (n == 8) {
    int clock[6];
    // The remainder reduces a four-digit year to two digits, so 2024 becomes 24; values below 100
    // stay the same.
    for (int i = 0; i < 6; ++i) clock[i] = v[2 + i] % 100;
    if (ClockInRange(clock)) {
      // Day 0 means no clock has been received yet. This must be read before the copy below, so
      // that SetRtc runs only for the first valid clock and not for each status.
      bool first = RTC_VALUES[RTC_DAY] == 0;
      for (int i = 0; i < 6; ++i) RTC_VALUES[i] = clock[i];
      if (first) {
        Log("Get Date and Hour", 1);
        SetRtc();
      }
    }
  }
  int before = ctx->fields.cursor;
  int position = INTERFACE_STR.fieldIndex < 1 ? 1 : INTERFACE_STR.fieldIndex;
  LcdvarPosition2Cursor(&ctx->fields, position);
  // The position may lie beyond the last field of the present menu, so the cursor is held at the
  // count; an empty menu is left alone.
  if (ctx->fields.cursor > ctx->fields.count && ctx->fields.count > 0) ctx->fields.cursor = ctx->fields.count;
  // Only a cursor that really moved is sent, and not to the source that reported it. This relies
  // on the panel and web source values being the same bits as the output masks.
  if (ctx->fields.cursor != before) InterfaceSendCursor(ctx, (OUTPUT_BOTH - INTERFACE_STR.source) & OUTPUT_BOTH);
  return 1;
}

int InterfaceReceiveProcess(ControllerContext* ctx) {
  if (INTERFACE_STR.kind != MESSAGE_EDIT) return 0;
  return LcdvarString2Lcdvars(&ctx->fields, INTERFACE_STR.buffer);
}

namespace {

// Gives the request the result of the source of the current remote message and parks the other source's.
void TakeResultOf(int32_t source) {
  if (source != SOURCE_REMOTE && source != SOURCE_WEB) return;
  InterfaceStruct& s = INTERFACE_STR;
  // One result is active and the other parked, so an error query from the web does not get the
  // outcome of a remote-line command. If the line's result is 5 and a web command arrives, 5 is
  // parked and the web's earlier result becomes active; the next line command swaps them back.
  // With no source recorded yet there is nothing to swap.
  if (s.resultSource != source && s.resultSource != 0) {
    const int32_t held = s.request.result;
    s.request.result = s.parkedResult;
    s.parkedResult = held;
  }
  s.resultSource = source;
}

}  // namespace

// Decodes the command text into the request. Returns 1 when the command is ready to be carried
// out, and 0 when it was refused and the message dropped.
int InterfaceRemoteProcess(ControllerContext* ctx) {
  RemoteRequest* r = &INTERFACE_STR.request;
  TakeResultOf(INTERFACE_STR.source);
  int result = INTERFACE_CALLS.remoteRead(INTERFACE_STR.buffer, &r->code, r->argument, ctx->flags);
  if (result == REMOTE_OK) {
    // The error query answers the result of the command before it.
    if (r->code != REMOTE_CODE_E) r->result = REMOTE_OK;
    return 1;
  }
  // A refused command leaves its error in the result for a later error query. Clearing the message
  // sets the kind to MESSAGE_NONE, so InterfaceGetMessage reports nothing to carry out. In remote
  // mode the menu is redrawn to show the error in the top line.
  ctx->screen.topMessage = TOP_REMOTE_ERROR;
  r->result = result;
  InterfaceClearMessage();
  if (ctx->flags & FLAG_REMOTE) {
    GetMenuLcd(ctx);
    InterfaceSendMenu(ctx, OUTPUT_BOTH);
  }
  return 0;
}

namespace {

// Takes one message from the first source of sourceMask that has one; the remote line and the web are
// skipped when they gave the previous message, so that neither can starve the others.
void TakeMessage(ControllerContext* ctx, int sourceMask, int previous) {
  if ((sourceMask & SOURCE_REMOTE) && previous != SOURCE_REMOTE) {
    int r = INTERFACE_CALLS.remotePolling(INTERFACE_STR.buffer);
    if (r == 1) {
      INTERFACE_STR.source = SOURCE_REMOTE;
      INTERFACE_STR.kind = MESSAGE_REMOTE;
    } else if (r != 0) {
      // A reception error leaves the kind at MESSAGE_NONE, so the web and the panel still get
      // their turn in this pass.
      INTERFACE_STR.buffer[0] = '\0';
      ctx->screen.topMessage = TOP_REMOTE_ERROR;
    }
  }
  if (INTERFACE_STR.kind == MESSAGE_NONE && (sourceMask & SOURCE_WEB) && previous != SOURCE_WEB) {
    InterfaceClearMessage();
    int kind = WebKind(INTERFACE_CALLS.webGet(INTERFACE_STR.buffer, INTERFACE_BUFFER_SIZE));
    if (kind != MESSAGE_NONE) {
      INTERFACE_STR.source = SOURCE_WEB;
      INTERFACE_STR.kind = kind;
    } else {
      InterfaceClearMessage();
    }
  }
  if (INTERFACE_STR.kind == MESSAGE_NONE && (sourceMask & SOURCE_PANEL)) {
    // The panel is the last choice and has no skip rule, because it reports a status in each pass
    // rather than only when something happened.
    if (LCDAskStatus(INTERFACE_STR.buffer)) {
      INTERFACE_STR.source = SOURCE_PANEL;
      INTERFACE_STR.kind = MESSAGE_KEY;
    }
  }
}

// In remote mode the panel's keys are dropped, but for RUN, which takes the unit back to local mode, and
// the power and shutdown keys.
void RemoteModeKey(ControllerContext* ctx) {
  int key = INTERFACE_STR.key;
  if (key == KEY_RUN) {
    ctx->flags &= ~FLAG_REMOTE;
    // While a test runs only the key lines are rebuilt, so the running screen stays in place;
    // otherwise the unit returns to the test menu.
    if (ctx->flags & FLAG_RUNNING) {
      GetScreen(ctx, SCREEN_KEYS);
      InterfaceSendLcdscreen(ctx, OUTPUT_BOTH);
    } else {
      ctx->menu = MENU_TEST;
      GetMenuLcd(ctx);
      InterfaceSendMenu(ctx, OUTPUT_BOTH);
    }
    // The RUN key is used up by the return to local mode, so it does not also start a test.
    INTERFACE_STR.key = 0;
  } else if (key != KEY_PWR1 && key != KEY_PWR2 && key != KEY_SHUTDOWN) {
    INTERFACE_STR.key = 0;
  }
}

// A key message: the status taken, the remote-mode rule, and the edited values the panel announced.
void KeyMessage(ControllerContext* ctx) {
  InterfaceStatusProcess(ctx);
  if (ctx->flags & FLAG_REMOTE) RemoteModeKey(ctx);
  // A web key message never fetches values here; edited web values arrive as a message of their
  // own.
  if (INTERFACE_STR.source == SOURCE_PANEL && INTERFACE_STR.edited) {
    INTERFACE_STR.buffer[0] = '\0';
    if (LCDP3Receive(INTERFACE_STR.buffer)) {
      // The kind changes after InterfaceGetMessage has already chosen its branch, so the values
      // are stored here directly. The key stays set, and callers can still act on it.
      INTERFACE_STR.kind = MESSAGE_EDIT;
      LcdvarString2Lcdvars(&ctx->fields, INTERFACE_STR.buffer);
    } else {
      INTERFACE_STR.edited = 0;
    }
  }
}

}  // namespace

int InterfaceGetMessage(ControllerContext* ctx, int sourceMask) {
  // The source must be saved before the clearing below sets it to 0, as TakeMessage needs it for
  // the turn rule.
  const int previous = INTERFACE_STR.source;
  InterfaceClearMessage();
  TakeMessage(ctx, sourceMask, previous);

  switch (INTERFACE_STR.kind) {
    case MESSAGE_KEY:
      KeyMessage(ctx);
      break;
    case MESSAGE_EDIT:
      LcdvarString2Lcdvars(&ctx->fields, INTERFACE_STR.buffer);
      break;
    case MESSAGE_MENU:
      ctx->screen.part = SCREEN_ALL;
      // Only the output that asked gets the menu, and the message is then cleared, so the caller
      // sees MESSAGE_NONE.
      InterfaceSendMenu(ctx, INTERFACE_STR.source & OUTPUT_BOTH);
      InterfaceClearMessage();
      break;
    case MESSAGE_REMOTE:
      InterfaceRemoteProcess(ctx);
      break;
    case MESSAGE_STOP:
      // During a test the run ends first, as on the shut-down key (its result and protocol written),
      // and then shuts down itself.
      if (ctx->flags & FLAG_RUNNING) INTERFACE_STR.key = KEY_SHUTDOWN;
      else INTERFACE_CALLS.stop(ctx);
      break;
    default:
      break;
  }
  // The kind is read again here because the handlers may have changed it: a refused remote command
  // gives MESSAGE_NONE, and announced edits give MESSAGE_EDIT.
  return INTERFACE_STR.kind;
}

// ---- remote answers ------------------------------------------------------------------------------------

int InterfaceSetRemoteAnswer(const char* text, int number) {
  // A non-empty text takes precedence; with a null or empty text the number is written in decimal.
  if (text != nullptr && text[0] != '\0')
    CopyText(INTERFACE_STR.request.answer, text);
  else
    Format(INTERFACE_STR.request.answer, sizeof INTERFACE_STR.request.answer, "%d", number);
  return 1;
}

// Sends the prepared answer to the source of the current message, so it must be called before the
// next InterfaceGetMessage. With any other source the answer is discarded. The source itself is
// kept, since the next pass uses it for the turn rule.
int InterfaceSendRemote() {
  RemoteRequest* r = &INTERFACE_STR.request;
  if (INTERFACE_STR.source == SOURCE_REMOTE) {
    INTERFACE_CALLS.remoteSend(r->answer);
  } else if (INTERFACE_STR.source == SOURCE_WEB) {
    ServerSetVestraRemote(r->answer, nullptr);
  }
  InterfaceClearRemote();
  return 1;
}

int InterfaceGetandSendRemoteMessageForRun(ControllerContext* ctx) {
  if (!(ctx->flags & FLAG_REMOTE)) return 1;
  memset(ctx->screen.lines[6], 0xE3, LCD_COLUMNS);
  ctx->screen.lines[6][LCD_COLUMNS] = '\0';
  char line[64];
  INTERFACE_CALLS.remoteDescription(0, line);
  // At most 38 characters of the description are used, which with the two spaces makes no more
  // than 40.
  Format(ctx->screen.lines[7], sizeof ctx->screen.lines[7], " %.38s ", line);
  ctx->screen.part = SCREEN_KEYS;
  InterfaceSendLcdscreen(ctx, OUTPUT_BOTH);
  return 1;
}

int InterfaceGetStatus() { return INTERFACE_STR.key; }
RemoteRequest* InterfaceGetRemote() { return &INTERFACE_STR.request; }
char* InterfaceGetBuffer() { return INTERFACE_STR.buffer; }
int InterfaceWhoIsSpeaking() { return INTERFACE_STR.source; }

// ---- start-up and shut-down ----------------------------------------------------------------------------

int InterfaceInitFirstFront(ControllerContext* ctx) {
  INTERFACE_STR.contrast = 50;
  INTERFACE_STR.brightness = 100;
  ctx->temperature = 30000;
  ctx->humidity = 30000;
  ctx->pressure = 0;
  // The defaults above must be set first: when the settings file cannot be opened, mode 3 writes
  // them as "50 100".
  InterfaceParameters(ctx, 3);
  InterfaceClearMessage();
  ResetScreenRecords(ctx);
  ctx->screen.topMessage = TOP_NONE;
  ctx->menu = MENU_WELCOME;
  ctx->vs7DcAllowed = 1;
  ctx->vs7AcAllowed = 1;
  ctx->flags = 0;
  ctx->screenName[0] = '\0';
  const Variable* mode = GeneralGetVariable(SETTING_TEST_MODE);
  ctx->testMode = mode != nullptr ? mode->intValue : 1;
  const TestModeOperations* row = TestModeGet(ctx->testMode);
  // An unknown stored mode falls back to the EFT row for the file word only; ctx->testMode keeps
  // the stored value.
  if (row == nullptr) row = TestModeGet(TEST_MODE_EFT);
  ctx->fileWord = row != nullptr ? row->fileWord : nullptr;
  GetMenuLcd(ctx);
  // All LEDs are lit first and the beeper is then changed to a single pulse; the menu sent below
  // carries both to the panel.
  InterfaceSetLed(LED_COUNT, '1');
  InterfaceSetLed(LED_BEEPER, '4');
  INTERFACE_STR.contrast = Clamp100(INTERFACE_STR.contrast);
  INTERFACE_STR.brightness = Clamp100(INTERFACE_STR.brightness);
  InterfaceSendCommand(ctx, OUTPUT_PANEL, 'j');
  InterfaceSendMenu(ctx, OUTPUT_PANEL);
  return 1;
}

// Starts the server, the remote line and the network, then loads the mode and shows the test menu
// on both outputs. The mode is loaded before GetMenuLcd so that the menu is built from its data.
int InterfaceInit(ControllerContext* ctx) {
  ServerInit();
  INTERFACE_CALLS.remoteInit();
  INTERFACE_CALLS.networkStart();
  INTERFACE_STR.contrast = Clamp100(INTERFACE_STR.contrast);
  INTERFACE_STR.brightness = Clamp100(INTERFACE_STR.brightness);
  InterfaceSendCommand(ctx, OUTPUT_PANEL, 'j');
  InterfaceSetLed(LED_COUNT, '0');
  InterfaceSetLed(LED_ON, '1');
  LoadMode(ctx);
  INTERFACE_CALLS.uploadStartUp(ctx);
  ctx->menu = MENU_TEST;
  GetMenuLcd(ctx);
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
  return 1;
}

// Replaces the screen with the shutting-down popup, with no fields and all LEDs off, and finally
// saves contrast and brightness so that the next start finds them.
int InterfaceExit(ControllerContext* ctx) {
  InterfaceClear(OUTPUT_BOTH);
  InterfaceSetLed(LED_COUNT, '0');
  ctx->menu = MENU_NONE;
  LcdvarInits(&ctx->fields);
  ctx->screen.part = SCREEN_ALL;
  ctx->screen.popup = POPUP_SHUTTING_DOWN;
  LcdscreenGetValidation(&ctx->screen);
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
  InterfaceParameters(ctx, 1);
  return 1;
}

