// A test mode's display texts, written once for every mode: a table of text references for the current
// language, grouped by StringGroup as the controller's own tables are (screen lines 3 to 6, messages, help
// lines), loaded per language from the mode's five translations and read by id and group. A mode fills a
// ModeTexts with its table, the places of its groups and its translations.
#pragma once

#include <array>
#include <cstddef>

#include "texts/texts.h"

// A mode's groups: StringGroup STRING_ML3 to STRING_HL, in that order.
constexpr int MODE_TEXT_GROUPS = STRING_HL - STRING_ML3 + 1;
using ModeTextPlaces = std::array<TextGroupPlace, MODE_TEXT_GROUPS>;
using ModeTextLanguage = std::array<const char* const*, MODE_TEXT_GROUPS>;

struct ModeTexts {
  const char** table;
  ModeTextPlaces places;
  const ModeTextLanguage* languages[LANGUAGE_COUNT];  // English first; TEXT_AS_ENGLISH entries take English
};

// Loads one group (STRING_ML3 to STRING_HL) of a language; an entry without a text is the empty text.
void ModeTextsLoadGroup(const ModeTexts* texts, int group, int language);
void ModeTextsLoad(const ModeTexts* texts, int language);
// Never null: an id outside its group or a group outside STRING_ML3 to STRING_HL gives the empty text.
const char* ModeTextsGet(const ModeTexts* texts, int id, int group);

// The places of groups of the given sizes, one after the other.
consteval ModeTextPlaces ModeTextPlacesOf(int ml3, int ml4, int ml5, int ml6, int ms, int hl) {
  const int counts[MODE_TEXT_GROUPS] = {ml3, ml4, ml5, ml6, ms, hl};
  ModeTextPlaces places{};
  int position = 0;
  for (int g = 0; g < MODE_TEXT_GROUPS; ++g) {
    places[g] = {position, counts[g]};
    position += counts[g];
  }
  return places;
}

// Collects a language's six groups, checking each group's entry count when the program is compiled.
template <size_t A, size_t B, size_t C, size_t D, size_t E, size_t F>
consteval ModeTextLanguage ModeTextLanguageOf(const ModeTextPlaces& places, const std::array<const char*, A>& ml3,
                                              const std::array<const char*, B>& ml4,
                                              const std::array<const char*, C>& ml5,
                                              const std::array<const char*, D>& ml6,
                                              const std::array<const char*, E>& ms,
                                              const std::array<const char*, F>& hl) {
  const size_t sizes[MODE_TEXT_GROUPS] = {A, B, C, D, E, F};
  for (int g = 0; g < MODE_TEXT_GROUPS; ++g)
    if (sizes[g] != static_cast<size_t>(places[g].count)) TextGroupHasWrongEntryCount();
  return {ml3.data(), ml4.data(), ml5.data(), ml6.data(), ms.data(), hl.data()};
}
