// A test mode's display texts: loading a language into the mode's table and the lookup by id and group.
#include "modes/common/texts.h"

void ModeTextsLoadGroup(const ModeTexts* texts, int group, int language) {
  if (group < STRING_ML3 || group > STRING_HL) return;
  const int g = group - STRING_ML3;
  const ModeTextLanguage& chosen = *texts->languages[TextLanguageIndex(language)];
  const ModeTextLanguage& english = *texts->languages[0];
  TextGroupLoad(texts->table, texts->places[g], chosen[g], english[g], "");
}

void ModeTextsLoad(const ModeTexts* texts, int language) {
  for (int group = STRING_ML3; group <= STRING_HL; ++group) ModeTextsLoadGroup(texts, group, language);
}

const char* ModeTextsGet(const ModeTexts* texts, int id, int group) {
  if (group < STRING_ML3 || group > STRING_HL) return "";
  return TextGroupGet(texts->table, texts->places[group - STRING_ML3], id);
}
