// Display texts of the controller in the five display languages, and the front panel's code page.
// Two tables hold, for the current language, one text per entry: CtrlStrStruct (soft-key labels,
// message lines, box texts, failure reports, top-line texts, run texts) and GenStringStruct (lines of
// the fixed screens, messages and test mode names, help lines). Screen builders and pop-ups read them
// by StringGroup and id, so a change of the display language shows on every screen at its next redraw.
// The test modes keep tables of the same kind for their own screens: a table of text references, a
// TextGroupPlace per group and, per language, the group's entries; TextGroupLoad and TextGroupGet
// serve them as they serve the two tables here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// ---- Languages -------------------------------------------------------------------------------------

// The 1-based position of the display-language setting in "English\tDeutsch\tFrancais\tItaliano\tEspanol".
enum LanguageCode {
  LANGUAGE_ENGLISH = 1,
  LANGUAGE_GERMAN = 2,
  LANGUAGE_FRENCH = 3,
  LANGUAGE_ITALIAN = 4,
  LANGUAGE_SPANISH = 5,
};
constexpr int LANGUAGE_COUNT = 5;

// 0-based index of a language's texts (English first); every code other than 2 to 5 is English.
constexpr int TextLanguageIndex(int language) {
  return language >= LANGUAGE_GERMAN && language <= LANGUAGE_SPANISH ? language - 1 : 0;
}

// ---- Groups ----------------------------------------------------------------------------------------

enum StringGroup {
  STRING_B = 1,  // soft-key labels
  STRING_MB1,    // first line (screen line 7) of a soft-key-row message
  STRING_MB2,    // second line (screen line 8) of the same message
  STRING_BX,     // 40-column texts inside boxes
  STRING_TF,     // EUT-failed report
  STRING_GM,     // generator-malfunction report
  STRING_TI,     // top-line texts and formats
  STRING_RT,     // run end words
  STRING_RS,     // run states, 9 columns
  STRING_RR,     // run report headings, 23 columns
  STRING_RB,     // run prompts, 13 columns
  STRING_ML3,    // line 3 of fixed screen n
  STRING_ML4,    // line 4
  STRING_ML5,    // line 5
  STRING_ML6,    // line 6
  STRING_MS,     // message 1 and the test mode names (test mode m is entry m + 1)
  STRING_HL,     // help lines of the general settings fields
};
constexpr int STRING_GROUP_LAST = STRING_HL;
constexpr int CTRL_STR_GROUP_LAST = STRING_RB;  // groups 1 to 11 are in CtrlStrStruct, 12 to 17 in GenStringStruct

// Where a group's entries sit in its table: 0-based first position and number of entries.
struct TextGroupPlace {
  int position;
  int count;
};

// Indexed by StringGroup (index 0 unused).
constexpr std::array<TextGroupPlace, STRING_GROUP_LAST + 1> STRING_GROUP_PLACE = {{
    {0, 0},
    {0, 44},    // B
    {44, 36},   // MB1
    {80, 36},   // MB2
    {116, 25},  // BX
    {141, 11},  // TF
    {152, 35},  // GM
    {187, 27},  // TI
    {214, 4},   // RT
    {218, 6},   // RS
    {224, 4},   // RR
    {228, 5},   // RB
    {0, 5},     // ML3
    {5, 5},     // ML4
    {10, 5},    // ML5
    {15, 5},    // ML6
    {20, 9},    // MS
    {29, 30},   // HL
}};

constexpr int CTRL_STR_COUNT = 233;
constexpr int GEN_STRING_COUNT = 59;

// ---- The tables and their operations ---------------------------------------------------------------

// The current language's texts. An entry of CtrlStrStruct may be null (the language has no text
// there); once loaded, GenStringStruct entries are never null. Entries refer to constant texts of the program.
extern const char* CtrlStrStruct[CTRL_STR_COUNT];
extern const char* GenStringStruct[GEN_STRING_COUNT];

// Loading a language: every loader writes every entry of its group, so nothing of the previous
// language survives. A code other than 2 to 5 loads English.
void CtrlStrInit(int language);  // groups 1 to 11, in group order
void CtrlStrLoadB(int language);
void CtrlStrLoadMB1(int language);
void CtrlStrLoadMB2(int language);
void CtrlStrLoadBX(int language);
void CtrlStrLoadTF(int language);
void CtrlStrLoadGM(int language);
void CtrlStrLoadTI(int language);
void CtrlStrLoadRT(int language);
void CtrlStrLoadRS(int language);
void CtrlStrLoadRR(int language);
void CtrlStrLoadRB(int language);
void GenStringInit(int language);  // groups 12 to 17
void GenStringLoadML3(int language);
void GenStringLoadML4(int language);
void GenStringLoadML5(int language);
void GenStringLoadML6(int language);
void GenStringLoadMS(int language);
void GenStringLoadHL(int language);

// Lookup: ids count from 1 within the group. Never null: an entry without a text, an id outside its
// group and a group outside the table all give the empty text.
const char* CtrlStrGet(int id, int group);  // group 1 to 11
const char* CtrlStrGetB(int id);
const char* CtrlStrGetMB1(int id);
const char* CtrlStrGetMB2(int id);
const char* CtrlStrGetBX(int id);
const char* CtrlStrGetTF(int id);
const char* CtrlStrGetGM(int id);
const char* CtrlStrGetTI(int id);
const char* CtrlStrGetRT(int id);
const char* CtrlStrGetRS(int id);
const char* CtrlStrGetRR(int id);
const char* CtrlStrGetRB(int id);
const char* GenStringGet(int id, int group);  // group 12 to 17
const char* GenStringGetML3(int id);
const char* GenStringGetML4(int id);
const char* GenStringGetML5(int id);
const char* GenStringGetML6(int id);
const char* GenStringGetMS(int id);
const char* GenStringGetHL(int id);

// ---- Building text tables (used by the tables here and by the test modes' tables) -------------------

// Marks an entry of a translation that is the English text in every language.
inline constexpr char TEXT_AS_ENGLISH[] = "";

// Writes the group's `count` entries into table from texts (a language's entries of the group):
// TEXT_AS_ENGLISH takes the english entry, a null entry becomes missing (null or the empty text).
void TextGroupLoad(const char** table, TextGroupPlace place, const char* const* texts,
                   const char* const* english, const char* missing);

// Entry id (1-based) of the group, or the empty text for an id outside it or an entry without a text.
const char* TextGroupGet(const char* const* table, TextGroupPlace place, int id);

// ---- The panel's code page -------------------------------------------------------------------------
// One byte per character: ASCII 0x20 to 0x7E, accented letters as in code page 437 (0x80 to 0x9A,
// 0xA0 to 0xA4), and the panel's own glyphs below.

constexpr unsigned char PANEL_DEGREE = 0xA5;
constexpr unsigned char PANEL_ARROW_UP = 0xA6;
constexpr unsigned char PANEL_ARROW_DOWN = 0xA7;
constexpr unsigned char PANEL_ARROW_LEFT = 0xA8;
constexpr unsigned char PANEL_ARROW_RIGHT = 0xA9;
constexpr unsigned char PANEL_ENTER = 0xAA;
constexpr unsigned char PANEL_BOX_TOP = 0xE3;
constexpr unsigned char PANEL_BOX_RIGHT = 0xE4;
constexpr unsigned char PANEL_BOX_LEFT = 0xE5;
constexpr unsigned char PANEL_BOX_TOP_RIGHT = 0xE6;
constexpr unsigned char PANEL_BOX_TOP_LEFT = 0xE7;
constexpr unsigned char PANEL_BOX_BOTTOM = 0xEA;
constexpr unsigned char PANEL_BOX_BOTTOM_RIGHT = 0xEB;
constexpr unsigned char PANEL_BOX_BOTTOM_LEFT = 0xEC;
constexpr unsigned char PANEL_CONTRAST_LEFT = 0xEF;
constexpr unsigned char PANEL_CONTRAST_RIGHT = 0xF0;
constexpr unsigned char PANEL_BRIGHTNESS_LEFT = 0xF1;
constexpr unsigned char PANEL_BRIGHTNESS_RIGHT = 0xF2;

// 1 when the byte is a character of the panel's code page.
constexpr int PanelIsCodePage(unsigned char c) {
  return (c >= 0x20 && c <= 0x7E) || (c >= 0x80 && c <= 0x9A) || (c >= 0xA0 && c <= 0xAA) ||
         (c >= 0xE3 && c <= 0xE7) || (c >= 0xEA && c <= 0xEC) || (c >= 0xEF && c <= 0xF2);
}

// The panel byte of an ISO 8859-1 character that the panel has exactly, or -1. The degree sign 0xB0
// is the panel's 0xA5 (which code page 437 gives to N with tilde, so that letter has no panel form).
constexpr int PanelExactFromLatin1(unsigned char c) {
  if (c < 0x80) return c >= 0x20 && c <= 0x7E ? c : -1;
  if (c == 0xB0) return PANEL_DEGREE;
  if (c < 0xC0) return -1;
  // 0 where code page 437 has no such letter
  constexpr unsigned char map[64] = {
      0, 0, 0, 0, 0x8E, 0x8F, 0x92, 0x80, 0, 0x90, 0, 0, 0, 0, 0, 0,                 // 0xC0 .. 0xCF
      0, 0, 0, 0, 0, 0, 0x99, 0, 0, 0, 0, 0, 0x9A, 0, 0, 0,                          // 0xD0 .. 0xDF
      0x85, 0xA0, 0x83, 0, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,  // 0xE0
      0, 0xA4, 0x95, 0xA2, 0x93, 0, 0x94, 0, 0, 0x97, 0xA3, 0x96, 0x81, 0, 0, 0x98,  // 0xF0 .. 0xFF
  };
  return map[c - 0xC0] ? map[c - 0xC0] : -1;
}

// The panel byte for an ISO 8859-1 character: its exact form, else the letter without its accent,
// else '?'. ASCII bytes (control bytes too) pass unchanged, a no-break space becomes a blank.
unsigned char PanelFromLatin1(unsigned char c);

// The ISO 8859-1 byte for a panel byte, for texts that go to files and web pages: letters and the
// degree sign by their Latin-1 forms, arrows and box glyphs by ASCII stand-ins, others '?'.
unsigned char PanelToLatin1(unsigned char c);

// ---- Panel texts written in UTF-8 in the source ----------------------------------------------------
// PANEL_TEXT("Générateur arrêté") is a constant text in the panel's code page, converted when the
// program is compiled; a character that the panel cannot show stops the compilation. Beside the
// Latin-1 letters it accepts the degree sign and the arrows and enter sign of the panel's glyphs.

void PanelTextHasCharacterOutsideCodePage();  // never defined: calling it at compile time is the error

template <size_t N>
struct PanelTextSource {
  char text[N];
  consteval PanelTextSource(const char (&s)[N]) {
    for (size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};

template <size_t N>
consteval std::array<char, N> PanelTextConvert(const char (&s)[N]) {
  std::array<char, N> out{};
  size_t o = 0;
  for (size_t i = 0; i + 1 < N;) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0;
    int extra = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else {
      PanelTextHasCharacterOutsideCodePage();
    }
    ++i;
    for (int k = 0; k < extra; ++k, ++i) {
      if (i + 1 >= N || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) PanelTextHasCharacterOutsideCodePage();
      cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    }
    int b = -1;
    if (cp < 0x100) b = PanelExactFromLatin1(static_cast<unsigned char>(cp));
    else if (cp == 0x2191) b = PANEL_ARROW_UP;
    else if (cp == 0x2193) b = PANEL_ARROW_DOWN;
    else if (cp == 0x2190) b = PANEL_ARROW_LEFT;
    else if (cp == 0x2192) b = PANEL_ARROW_RIGHT;
    else if (cp == 0x21B5) b = PANEL_ENTER;
    if (b < 0) PanelTextHasCharacterOutsideCodePage();
    out[o++] = static_cast<char>(b);
  }
  return out;
}

template <PanelTextSource S>
struct PanelTextLiteral {
  static constexpr std::array<char, sizeof(S.text)> value = PanelTextConvert(S.text);
};

#define PANEL_TEXT(s) (PanelTextLiteral<s>::value.data())

// ---- The texts of the five languages (texts_en.cpp .. texts_es.cpp) ---------------------------------

// A language's entries of every group, indexed by StringGroup (index 0 unused). In the translations an
// entry may be TEXT_AS_ENGLISH; the English texts are complete.
using TextLanguage = std::array<const char* const*, STRING_GROUP_LAST + 1>;

extern const TextLanguage TEXTS_ENGLISH;
extern const TextLanguage TEXTS_GERMAN;
extern const TextLanguage TEXTS_FRENCH;
extern const TextLanguage TEXTS_ITALIAN;
extern const TextLanguage TEXTS_SPANISH;

void TextGroupHasWrongEntryCount();  // never defined: calling it at compile time is the error

// Collects a language's 17 groups, checking each group's entry count when the program is compiled.
template <size_t... N>
consteval TextLanguage TextLanguageOf(const std::array<const char*, N>&... groups) {
  static_assert(sizeof...(N) == STRING_GROUP_LAST, "a language has one entry list per group");
  TextLanguage language{};
  const size_t sizes[] = {N...};
  const char* const* data[] = {groups.data()...};
  for (int g = 1; g <= STRING_GROUP_LAST; ++g) {
    if (sizes[g - 1] != static_cast<size_t>(STRING_GROUP_PLACE[g].count)) TextGroupHasWrongEntryCount();
    language[g] = data[g - 1];
  }
  return language;
}
