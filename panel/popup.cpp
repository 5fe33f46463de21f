// Pop-up catalogue: what each PopupCode draws over the current menu (a key row with a message, a notice
// box, a warning text, the shut-down box, the two reports with a reason) and which lines are sent for it.
#include "panel/popup.h"

#include <cstring>
#include <initializer_list>

#include "core/format.h"
#include "core/screen.h"
#include "texts/texts.h"

namespace {

enum Pattern : uint8_t { KEY_ROW = 1, NOTICE_BOX, TWO_LINE_BOX, FULL_BOX, SHUTDOWN_BOX, WARNING_TEXT };

// One soft key: a label of group B by id, or a fixed text that is the same in every language.
struct Key {
  int id = 0;
  const char* text = nullptr;
};

struct PopupEntry {
  Pattern pattern = KEY_ROW;
  int box[2] = {0, 0};                // BX ids of the box lines (patterns 2 to 5)
  const char* fixed[4] = {};          // fixed lines (pattern 6: lines 3 to 6; pattern 4: lines 3 and 4)
  int boxLeft = 2, boxRight = 39;     // box columns of pattern 3
  Key keys[6] = {};
  int message = 0;                    // MB id: MB1 on line 7, MB2 on line 8
  const char* fixedMessage[2] = {};   // a fixed message in place of an MB id
};

constexpr Key OK{1, nullptr};
constexpr Key YES{4, nullptr};
constexpr Key NO{5, nullptr};
constexpr Key FIXED_OK{0, "OK"};

constexpr PopupEntry KeyRow(Key k1, Key k6, int message) {
  PopupEntry e;
  e.keys[0] = k1;
  e.keys[5] = k6;
  e.message = message;
  return e;
}
constexpr PopupEntry Notice(int bx, int message, Key k1 = OK) {
  PopupEntry e = KeyRow(k1, {}, message);
  e.pattern = NOTICE_BOX;
  e.box[0] = bx;
  return e;
}
constexpr PopupEntry Fixed(Key k1, Key k6, const char* m7, const char* m8) {
  PopupEntry e = KeyRow(k1, k6, 0);
  e.fixedMessage[0] = m7;
  e.fixedMessage[1] = m8;
  return e;
}
constexpr PopupEntry Warning(const char* l3, const char* l4, const char* l5, const char* l6, int message) {
  PopupEntry e = KeyRow(YES, NO, message);
  e.pattern = WARNING_TEXT;
  e.fixed[0] = l3;
  e.fixed[1] = l4;
  e.fixed[2] = l5;
  e.fixed[3] = l6;
  return e;
}
constexpr PopupEntry TwoLineBox(int bx1, int bx2, int left, int right, Key k1) {
  PopupEntry e = KeyRow(k1, {}, 0);
  e.pattern = TWO_LINE_BOX;
  e.box[0] = bx1;
  e.box[1] = bx2;
  e.boxLeft = left;
  e.boxRight = right;
  return e;
}
constexpr PopupEntry FullBox(int bx1, int bx2, const char* l3, const char* l4) {
  PopupEntry e = KeyRow(OK, {}, 0);
  e.pattern = FULL_BOX;
  e.box[0] = bx1;
  e.box[1] = bx2;
  e.fixed[0] = l3;
  e.fixed[1] = l4;
  return e;
}
constexpr PopupEntry DiskSpace() {
  PopupEntry e = FullBox(0, 0, "   Not enough Diskspace for Protocol!   ", "   Delete old Prot. or start without    ");
  e.keys[0] = {0, "Abort"};
  e.keys[1] = {0, "Delete Protocols"};  // spans the tabs of F2 to F4
  e.keys[4] = {0, "Ignore"};
  return e;
}
constexpr PopupEntry Shutdown() {
  PopupEntry e;
  e.pattern = SHUTDOWN_BOX;
  e.box[0] = 11;
  e.box[1] = 12;
  return e;
}

constexpr Key NONE{};

// Codes 1 to POPUP_CATALOGUE_LAST.
constexpr PopupEntry CATALOGUE[POPUP_CATALOGUE_LAST] = {
    KeyRow(YES, NO, 3),                     // 1 load the default values?
    KeyRow(FIXED_OK, NONE, 4),              // 2 no USB key
    KeyRow(OK, NONE, 5),                    // 3 too many configurations
    KeyRow(OK, NONE, 6),                    // 4 test completed
    KeyRow(OK, NONE, 7),                    // 5 test aborted
    Warning("               Attention!               ", "You are deleting a Test Setup. This Test",
            " Setup may be used in a Sequence Setup  ", nullptr, 8),  // 6
    KeyRow(NONE, NONE, 10),                 // 7 values being verified
    KeyRow(OK, NONE, 11),                   // 8 bad values
    KeyRow(OK, NONE, 12),                   // 9 overcurrent
    Warning("               Attention!               ", "A Test with this Name already exists! If",
            "you overwrite this Test Setup all Seq.  ", "Setups using this Test will be changed! ", 9),  // 10
    KeyRow(YES, NO, 13),                    // 11 set the variac?
    KeyRow(NONE, NONE, 14),                 // 12 VS7 auto start
    KeyRow(OK, NONE, 15),                   // 13 VS7 no answer
    Notice(1, 16),                          // 14 no power input
    TwoLineBox(9, 10, 1, 40, NONE),         // 15 HV discharge
    Shutdown(),                             // 16 shutting down
    KeyRow(NONE, NONE, 24),                 // 17 copy to USB
    KeyRow(OK, NONE, 25),                   // 18 copy failed
    Notice(2, 17),                          // 19 hardware power status
    Notice(3, 18),                          // 20 variac input frequency
    Notice(4, 19),                          // 21 variac input voltage
    Notice(5, 20),                          // 22 no variac input
    Notice(6, 21),                          // 23 power must be 0 V
    Notice(7, 22),                          // 24 input frequency changed
    Notice(8, 23),                          // 25 invert L and N
    KeyRow(OK, NONE, 26),                   // 26 VS7 DC-mode jumpers
    Notice(16, 0, NONE),                    // 27 emergency stop
    Notice(17, 22),                         // 28 input above 330 V
    KeyRow(YES, NO, 3),                     // 29 factory configuration?
    KeyRow(YES, NO, 27),                    // 30 overwrite the sequence?
    KeyRow(YES, NO, 28),                    // 31 delete the sequence?
    KeyRow(YES, NO, 29),                    // 32 remove the step?
    KeyRow(NONE, OK, 30),                   // 33 no valid parameter
    Notice(18, 22),                         // 34 negative DC on input 1
    KeyRow(OK, NONE, 31),                   // 35 setup of the sequence missing
    KeyRow(NONE, NONE, 32),                 // 36 loading the sequence
    KeyRow(NONE, NONE, 33),                 // 37 loading the test setup
    KeyRow(OK, NONE, 34),                   // 38 sequence empty
    FullBox(19, 20, nullptr, nullptr),      // 39 memory full
    KeyRow(YES, NO, 35),                    // 40 save the changes?
    KeyRow(OK, NONE, 36),                   // 41 extension not connected
    Notice(21, 0, FIXED_OK),                // 42 DC on input 2
    Notice(22, 22),                         // 43 overcurrent
    Notice(23, 22),                         // 44 DC on input 1 too high
    TwoLineBox(23, 24, 2, 39, OK),          // 45 reduce the voltage
    Fixed(NONE, NONE, "Please wait", "Deleting..."),                              // 46
    Fixed({0, "Yes"}, {0, "No"}, "Do you realy want to", "delete all protocols?"),  // 47
    Fixed(FIXED_OK, NONE, nullptr, "Copy failed!"),                               // 48
    Fixed(FIXED_OK, NONE, nullptr, "Copy done!"),                                 // 49
    Fixed(NONE, NONE, "Please wait", "Copy from USB..."),                         // 50
    DiskSpace(),                            // 51 not enough disk space
    Notice(25, 22),                         // 52 input frequency too high
};

void Blank(Lcdscreen* s, int line) {
  memset(s->lines[line - 1], ' ', LCD_COLUMNS);
  s->lines[line - 1][LCD_COLUMNS] = '\0';
}

void SetLine(Lcdscreen* s, int line, const char* text) {
  if (text == nullptr) {
    Blank(s, line);
    return;
  }
  CopyText(s->lines[line - 1], text);
}

const char* KeyText(const Key& k) { return k.text != nullptr ? k.text : k.id != 0 ? CtrlStrGet(k.id, STRING_B) : nullptr; }

void DrawKeyRow(Lcdscreen* s, const PopupEntry& e) {
  const char* keys[6];
  bool any = false;
  for (int i = 0; i < 6; ++i) {
    keys[i] = KeyText(e.keys[i]);
    any = any || keys[i] != nullptr;
  }
  const char* message[2] = {e.fixedMessage[0], e.fixedMessage[1]};
  if (e.message != 0) {
    message[0] = CtrlStrGet(e.message, STRING_MB1);
    message[1] = CtrlStrGet(e.message, STRING_MB2);
  }
  if (!any && message[0] == nullptr && message[1] == nullptr) return;
  LcdscreenMakeBottom(s, keys[0], keys[1], keys[2], keys[3], keys[4], keys[5], message[0], message[1]);
}

void DrawEntry(Lcdscreen* s, const PopupEntry& e) {
  auto bx = [](int id) { return CtrlStrGet(id, STRING_BX); };
  switch (e.pattern) {
    case KEY_ROW:
      break;
    case NOTICE_BOX:
      Blank(s, 3);
      SetLine(s, 4, bx(e.box[0]));
      Blank(s, 5);
      Blank(s, 6);
      LcdscreenMakeBox(s, 2, 3, 39, 5);
      break;
    case TWO_LINE_BOX:
      Blank(s, 3);
      SetLine(s, 4, bx(e.box[0]));
      SetLine(s, 5, bx(e.box[1]));
      Blank(s, 6);
      LcdscreenMakeBox(s, e.boxLeft, 3, e.boxRight, 6);
      break;
    case FULL_BOX:
      Blank(s, 1);
      Blank(s, 2);
      SetLine(s, 3, e.fixed[0] != nullptr ? e.fixed[0] : bx(e.box[0]));
      SetLine(s, 4, e.fixed[1] != nullptr ? e.fixed[1] : bx(e.box[1]));
      Blank(s, 5);
      Blank(s, 6);
      LcdscreenMakeBox(s, 2, 1, 39, 6);
      break;
    case SHUTDOWN_BOX:
      for (int line : {1, 2, 3, 6, 7, 8}) Blank(s, line);
      SetLine(s, 4, bx(e.box[0]));
      SetLine(s, 5, bx(e.box[1]));
      LcdscreenMakeBox(s, 2, 2, 39, 7);
      return;  // no key row
    case WARNING_TEXT:
      for (int i = 0; i < 4; ++i) SetLine(s, 3 + i, e.fixed[i]);
      break;
  }
  DrawKeyRow(s, e);
}

void DrawUpdate(Lcdscreen* s, int subState) {
  if (subState == 1)
    DrawKeyRow(s, Fixed({0, "Yes"}, {0, "No"}, "Do you really want", "to upgrade firmware?"));
  else if (subState == 2)
    DrawKeyRow(s, Fixed(NONE, NONE, "Please Wait", "Loading new Firmware..."));
  else if (subState == 3)
    DrawKeyRow(s, Fixed({0, "Ok"}, NONE, "Bad transfer", "Please try again"));
}

}  // namespace

int LcdscreenGetValidation(Lcdscreen* screen) {
  Blank(screen, 7);
  Blank(screen, 8);
  int code = screen->popup & 0xFF;
  if (code >= POPUP_LOAD_DEFAULTS && code <= POPUP_CATALOGUE_LAST) {
    DrawEntry(screen, CATALOGUE[code - 1]);
    return 1;
  }
  if (code == POPUP_UPDATE) {
    DrawUpdate(screen, (screen->popup >> 8) & 0xFF);
    return 1;
  }
  if (code == POPUP_EUT_FAILED || code == POPUP_MALFUNCTION) {
    for (int line = 3; line <= 6; ++line) Blank(screen, line);
    LcdscreenSpecialValid(screen);
    return 1;
  }
  return 0;
}

int LcdscreenSpecialValid(Lcdscreen* screen) {
  int code = screen->popup & 0xFF;
  int reason = (screen->popup >> 8) & 0xFF;
  char line[LCD_COLUMNS + 1];
  line[0] = '\0';
  if (code == POPUP_EUT_FAILED) {
    SetLine(screen, 3, CtrlStrGet(1, STRING_TF));
    LcdscreenMakeLine(screen, 12, 29, 4, static_cast<char>(0xEA));
    if (reason >= 1 && reason <= 4)
      // The text is cut at column 40 however wide the two values are.
      Format(line, sizeof line, CtrlStrGet(reason + 1, STRING_TF), screen->measured, screen->limit);
    else
      CopyText(line, CtrlStrGet(reason >= 5 && reason <= 9 ? reason + 1 : 11, STRING_TF));
    DrawKeyRow(screen, Fixed({0, "Ok"}, NONE, nullptr, nullptr));
  } else if (code == POPUP_MALFUNCTION) {
    SetLine(screen, 3, CtrlStrGet(1, STRING_GM));
    LcdscreenMakeLine(screen, 5, 36, 4, static_cast<char>(0xEA));
    if (reason >= 1 && reason <= 11) CopyText(line, CtrlStrGet(reason + 1, STRING_GM));
    else if (reason >= 13 && reason <= 35) CopyText(line, CtrlStrGet(reason, STRING_GM));
    DrawKeyRow(screen, Fixed(FIXED_OK, NONE, nullptr, nullptr));
  } else {
    return 0;
  }
  if (line[0] != '\0') SetLine(screen, 5, line);
  return 1;
}

int PopupFirstLineSent(int popupCode) {
  switch (popupCode & 0xFF) {
    case POPUP_SHUTTING_DOWN: case POPUP_MEMORY_FULL: case POPUP_DISK_SPACE:
      return 1;
    case POPUP_NO_POWER_INPUT: case POPUP_HV_DISCHARGE: case POPUP_POWER_STATUS_FAULT: case POPUP_VARIAC_FREQUENCY:
    case POPUP_VARIAC_VOLTAGE: case POPUP_NO_VARIAC_INPUT: case POPUP_POWER_NOT_ZERO: case POPUP_FREQUENCY_CHANGED:
    case POPUP_INVERT_L_N: case POPUP_EMERGENCY_STOP: case POPUP_INPUT_ABOVE_330V: case POPUP_NEGATIVE_DC:
    case POPUP_DC_ON_INPUT_2: case POPUP_EUT_OVERCURRENT: case POPUP_DC_TOO_HIGH: case POPUP_DC_REDUCE:
    case POPUP_FREQUENCY_TOO_HIGH: case POPUP_EUT_FAILED: case POPUP_MALFUNCTION:
      return 3;
    default:
      return 7;
  }
}
