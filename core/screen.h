// Screen model of the front panel: the text lines of the current screen (Lcdscreen) and its fields
// (Lcdvars of Lcdvar), the frame builders that draw titles, soft-key tabs and boxes, the encoders that
// turn lines, fields and commands into front-panel texts, and the decoder of edited values coming back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/codes.h"

struct Variable;

constexpr int LCD_LINES = 8;
constexpr int LCD_COLUMNS = 40;
constexpr int LCD_FIELDS = 20;

// One front-panel text goes out as one bus message, whose payload holds at most this many bytes.
constexpr size_t LCD_ITEM_MAX = 246;
// A buffer that holds any item (the encoders refuse an item that does not fit their buffer).
constexpr size_t LCD_ITEM_SIZE = 1000;

struct Lcdvar {
  int32_t shown;
  char kind;  // FieldKind letter; 'Z' marks a free slot
  char name[31];
  int32_t nameColumn;
  int32_t nameLine;
  int32_t valueColumn;
  int32_t valueLine;
  int32_t width;
  char help[44];
  int32_t extra;
  int32_t bigInt;
  Variable* variable;
};

struct Lcdvars {
  int32_t count;
  int32_t cursor;  // 1-based slot number of the field under the cursor
  int32_t changedId;
  Lcdvar fields[LCD_FIELDS];
};

struct Lcdscreen {
  int32_t part;  // ScreenPart
  int32_t page;
  int32_t popup;  // PopupCode in bits 0-7, reason or sub-state in bits 8-15
  int32_t measured;
  int32_t limit;
  int32_t topRefresh;
  int32_t topMessage;
  int32_t topTick;
  char topText[41];
  char lines[LCD_LINES][41];
};

enum FieldKind : char {
  FIELD_EDIT = 'a',
  FIELD_CHOICE = 'b',
  FIELD_LIST_LINE = 'c',
  FIELD_TEXT = 'd',
  FIELD_BAR = 'g',
  FIELD_LARGE_TEXT = 'h',
  FIELD_DATE = 'm',
  FIELD_TIME = 'n',
  FIELD_NUMBER = 'p',
  FIELD_FREE = 'Z',
};

enum ScreenPart : int32_t {
  SCREEN_NONE = 0,
  SCREEN_TOP = 1,
  SCREEN_BODY = 4,
  SCREEN_KEYS = 8,
  SCREEN_POPUP = 12,
  SCREEN_ALL = 13,
  SCREEN_TOP_REFRESH = 0x81,
};

int LcdvarInit(Lcdvar* field);
int LcdvarInits(Lcdvars* list);
int LcdvarMake(Lcdvar* field, Variable* variable, char kind, const char* name, int nameColumn, int nameLine,
               int valueColumn, int valueLine, int width);
int LcdvarSetBigInt(Lcdvar* field);
int LcdvarIsHide(const Lcdvar* field);
int LcdvarIsEditable(const Lcdvar* field);
int LcdvarIsPrintable(const Lcdvar* field);
int LcdvarIsCommand(char letter);

// Encoders: each writes one front-panel item into buffer (size bytes) and returns 1; 0 with an empty
// buffer when there is nothing to send, and also when the item would not fit the buffer or one bus
// message (LCD_ITEM_MAX): an item is never sent cut. Exception: a "b" field whose text is not in its
// list gives an empty item and 1 (its label is still to be sent).
int LcdvarVar2String(Lcdvar* field, char* buffer, size_t size);
int LcdvarName2String(const Lcdvar* field, char* buffer, size_t size);
int LcdvarCommand2String(char letter, char* buffer, size_t size);
int LcdvarParameters2String(int contrast, int brightness, char* buffer, size_t size);
int LcdvarLeds2String(const char* leds, char* buffer, size_t size);
int LcdvarCursor2String(Lcdvars* list, char* buffer, size_t size);
int LcdvarModif2String(Lcdvar* field, char* buffer, size_t size);
int Lcdscreen2String(const Lcdscreen* screen, char* buffer, size_t size, int line);

// Converts a cursor position counted among the shown editable fields into a slot number; stores and
// returns it.
int LcdvarPosition2Cursor(Lcdvars* list, int position);
// 0-based index of the last slot whose record has this id; count when none (check before indexing).
int LcdvarGetPositionFromId(const Lcdvars* list, int32_t id);
// Applies one edited value ("id\nvalue\ncursor position") from the panel or the web; 1.
int LcdvarString2Lcdvars(Lcdvars* list, const char* text);

int LcdscreenInit(Lcdscreen* screen);
int LcdscreenMakeTop(Lcdscreen* screen, const char* left, const char* right);
int LcdscreenMakeBottom(Lcdscreen* screen, const char* k1, const char* k2, const char* k3, const char* k4,
                        const char* k5, const char* k6, const char* m7, const char* m8);
// Soft-key labels and the message by their ids in the display text tables.
int LcdscreenBottomCode(Lcdscreen* screen, int k1, int k2, int k3, int k4, int k5, int k6, int message);
int LcdscreenMakeBox(Lcdscreen* screen, int left, int top, int right, int bottom);
int LcdscreenMakeLine(Lcdscreen* screen, int first, int last, int line, char character);
