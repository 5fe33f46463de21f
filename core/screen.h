// Screen model of the front panel: the text lines of the current screen (Lcdscreen) and its fields
// (Lcdvars of Lcdvar), with the encoders that turn them into front-panel texts.
#pragma once

#include <cstdint>

struct Variable;

constexpr int LCD_LINES = 8;
constexpr int LCD_COLUMNS = 40;
constexpr int LCD_FIELDS = 20;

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
  int32_t cursor;
  int32_t changedId;
  Lcdvar fields[LCD_FIELDS];
};

struct Lcdscreen {
  int32_t part;
  int32_t page;
  int32_t popup;
  int32_t measured;
  int32_t limit;
  int32_t topRefresh;
  int32_t topMessage;
  int32_t topTick;
  char topText[41];
  char lines[LCD_LINES][41];
};
