// The two display text tables of the controller, their loading by language and their lookup, and the
// mapping between the panel's code page and ISO 8859-1. The texts themselves are in texts_en.cpp to
// texts_es.cpp.
#include "texts/texts.h"

// Holds pointers only, so the texts must outlive the table. Entries are null until their group is
// loaded, and TextGroupGet turns such a null into the empty text.
const char* CtrlStrStruct[CTRL_STR_COUNT];
const char* GenStringStruct[GEN_STRING_COUNT];

namespace {

// LoadGroup indexes this array with the result of TextLanguageIndex, so the order here must match
// the indexes that function returns.
constexpr const TextLanguage* LANGUAGES[LANGUAGE_COUNT] = {&TEXTS_ENGLISH, &TEXTS_GERMAN, &TEXTS_FRENCH,
                                                           &TEXTS_ITALIAN, &TEXTS_SPANISH};

// Loads one group of either table. CtrlStrStruct keeps "no text" as null; GenStringStruct entries
// without a text are the empty text.
void LoadGroup(int group, int language) {
  // The index is used without a range check here, so TextLanguageIndex must return 0 to
  // LANGUAGE_COUNT - 1 for whatever language number the callers pass on.
  const TextLanguage& texts = *LANGUAGES[TextLanguageIndex(language)];
  // Group numbers run on from the first table into the second, while a group's place counts from
  // the start of its own table. The table choice here must therefore agree with the one in
  // CtrlStrGet and GenStringGet.
  if (group <= CTRL_STR_GROUP_LAST)
    TextGroupLoad(CtrlStrStruct, STRING_GROUP_PLACE[group], texts[group], TEXTS_ENGLISH[group], nullptr);
  else
    TextGroupLoad(GenStringStruct, STRING_GROUP_PLACE[group], texts[group], TEXTS_ENGLISH[group], "");
}

}  // namespace

// Writes exactly place.count entries from place.position on, so both text lists need at least that
// many entries and the table must reach that far.
void TextGroupLoad(const char** table, TextGroupPlace place, const char* const* texts,
                   const char* const* english, const char* missing) {
  for (int i = 0; i < place.count; ++i) {
    // The marker is recognised by its pointer, not by its characters. An English entry that is
    // null ends up as "missing", just like a null in the language itself.
    const char* t = texts[i] == TEXT_AS_ENGLISH ? english[i] : texts[i];
    table[place.position + i] = t ? t : missing;
  }
}

// Ids count from 1 within the group. With position 10 and count 3, id 1 reads entry 10 and id 3
// reads entry 12, while ids 0 and 4 give the empty text. The result is never null.
const char* TextGroupGet(const char* const* table, TextGroupPlace place, int id) {
  if (id < 1 || id > place.count) return "";
  const char* t = table[place.position + id - 1];
  return t ? t : "";
}

// Each of these loaders replaces one group and leaves the others in the language they were last
// loaded with.
void CtrlStrLoadB(int language) { LoadGroup(STRING_B, language); }
void CtrlStrLoadMB1(int language) { LoadGroup(STRING_MB1, language); }
void CtrlStrLoadMB2(int language) { LoadGroup(STRING_MB2, language); }
void CtrlStrLoadBX(int language) { LoadGroup(STRING_BX, language); }
void CtrlStrLoadTF(int language) { LoadGroup(STRING_TF, language); }
void CtrlStrLoadGM(int language) { LoadGroup(STRING_GM, language); }
void CtrlStrLoadTI(int language) { LoadGroup(STRING_TI, language); }
void CtrlStrLoadRT(int language) { LoadGroup(STRING_RT, language); }
void CtrlStrLoadRS(int language) { LoadGroup(STRING_RS, language); }
void CtrlStrLoadRR(int language) { LoadGroup(STRING_RR, language); }
void CtrlStrLoadRB(int language) { LoadGroup(STRING_RB, language); }

// Relies on the group numbers being consecutive from STRING_B to CTRL_STR_GROUP_LAST.
void CtrlStrInit(int language) {
  for (int group = STRING_B; group <= CTRL_STR_GROUP_LAST; ++group) LoadGroup(group, language);
}

void GenStringLoadML3(int language) { LoadGroup(STRING_ML3, language); }
void GenStringLoadML4(int language) { LoadGroup(STRING_ML4, language); }
void GenStringLoadML5(int language) { LoadGroup(STRING_ML5, language); }
void GenStringLoadML6(int language) { LoadGroup(STRING_ML6, language); }
void GenStringLoadMS(int language) { LoadGroup(STRING_MS, language); }
void GenStringLoadHL(int language) { LoadGroup(STRING_HL, language); }

void GenStringInit(int language) {
  for (int group = CTRL_STR_GROUP_LAST + 1; group <= STRING_GROUP_LAST; ++group) LoadGroup(group, language);
}

// The group is checked before it indexes STRING_GROUP_PLACE, and a group of the other table gives
// the empty text instead of an entry at a wrong place.
const char* CtrlStrGet(int id, int group) {
  if (group < STRING_B || group > CTRL_STR_GROUP_LAST) return "";
  return TextGroupGet(CtrlStrStruct, STRING_GROUP_PLACE[group], id);
}

const char* CtrlStrGetB(int id) { return CtrlStrGet(id, STRING_B); }
const char* CtrlStrGetMB1(int id) { return CtrlStrGet(id, STRING_MB1); }
const char* CtrlStrGetMB2(int id) { return CtrlStrGet(id, STRING_MB2); }
const char* CtrlStrGetBX(int id) { return CtrlStrGet(id, STRING_BX); }
const char* CtrlStrGetTF(int id) { return CtrlStrGet(id, STRING_TF); }
const char* CtrlStrGetGM(int id) { return CtrlStrGet(id, STRING_GM); }
const char* CtrlStrGetTI(int id) { return CtrlStrGet(id, STRING_TI); }
const char* CtrlStrGetRT(int id) { return CtrlStrGet(id, STRING_RT); }
const char* CtrlStrGetRS(int id) { return CtrlStrGet(id, STRING_RS); }
const char* CtrlStrGetRR(int id) { return CtrlStrGet(id, STRING_RR); }
const char* CtrlStrGetRB(int id) { return CtrlStrGet(id, STRING_RB); }

const char* GenStringGet(int id, int group) {
  if (group <= CTRL_STR_GROUP_LAST || group > STRING_GROUP_LAST) return "";
  return TextGroupGet(GenStringStruct, STRING_GROUP_PLACE[group], id);
}

const char* GenStringGetML3(int id) { return GenStringGet(id, STRING_ML3); }
const char* GenStringGetML4(int id) { return GenStringGet(id, STRING_ML4); }
const char* GenStringGetML5(int id) { return GenStringGet(id, STRING_ML5); }
const char* GenStringGetML6(int id) { return GenStringGet(id, STRING_ML6); }
const char* GenStringGetMS(int id) { return GenStringGet(id, STRING_MS); }
const char* GenStringGetHL(int id) { return GenStringGet(id, STRING_HL); }

// An exact panel form wins over the fallbacks, so the base letter table serves only characters the
// panel cannot show.
unsigned char PanelFromLatin1(unsigned char c) {
  if (c < 0x80) return c;
  int exact = PanelExactFromLatin1(c);
  if (exact >= 0) return static_cast<unsigned char>(exact);
  if (c == 0xA0) return ' ';
  // Also keeps the index into base from going negative below.
  if (c < 0xC0) return '?';
  // The letters without a panel form, by their base letter ('?' for the few that have none).
  constexpr char base[] =
      "AAAAAAACEEEEIIII"  // 0xC0 .. 0xCF
      "DNOOOOOxOUUUUY??"  // 0xD0 .. 0xDF
      "aaaaaaaceeeeiiii"  // 0xE0 .. 0xEF
      "dnooooo?ouuuuy?y";  // 0xF0 .. 0xFF
  // For example 0xD1, if it has no exact form, gives index 17, which is 'N'.
  return static_cast<unsigned char>(base[c - 0xC0]);
}

// Not a full inverse of PanelFromLatin1: a letter that was replaced by its base letter comes back
// as that base letter.
unsigned char PanelToLatin1(unsigned char c) {
  if (c < 0x80) return c;
  // Searches the forward mapping, so no second table has to be kept in step; the lowest code wins
  // if two share a panel form. The counter is an int because an unsigned char would wrap after
  // 0xFF and the loop would not end.
  for (int l = 0xC0; l <= 0xFF; ++l)
    if (PanelExactFromLatin1(static_cast<unsigned char>(l)) == c) return static_cast<unsigned char>(l);
  switch (c) {
    // The degree sign lies below 0xC0, outside the range searched above, so it needs its own case.
    case PANEL_DEGREE: return 0xB0;
    case PANEL_ARROW_UP: return '^';
    case PANEL_ARROW_DOWN: return 'v';
    case PANEL_ARROW_LEFT: return '<';
    case PANEL_ARROW_RIGHT: return '>';
    case PANEL_BOX_TOP:
    case PANEL_BOX_BOTTOM: return '-';
    case PANEL_BOX_LEFT:
    case PANEL_BOX_RIGHT: return '|';
    case PANEL_BOX_TOP_LEFT:
    case PANEL_BOX_TOP_RIGHT:
    case PANEL_BOX_BOTTOM_LEFT:
    case PANEL_BOX_BOTTOM_RIGHT: return '+';
    default: return '?';
  }
}
