// Display text tables: group sizes and places, the lookup at and beyond the group bounds, language
// loading, and for every language the panel layout, code page and format conversions of each entry.
#include "texts/texts.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

const char* Entry(int group, int id) {
  const TextGroupPlace p = STRING_GROUP_PLACE[group];
  return group <= CTRL_STR_GROUP_LAST ? CtrlStrStruct[p.position + id - 1] : GenStringStruct[p.position + id - 1];
}

const char* Get(int group, int id) {
  return group <= CTRL_STR_GROUP_LAST ? CtrlStrGet(id, group) : GenStringGet(id, group);
}

void Load(int language) {
  CtrlStrInit(language);
  GenStringInit(language);
}

// The loaded texts of every entry, "no text" kept apart from the empty text.
std::map<std::pair<int, int>, std::string> Snapshot() {
  std::map<std::pair<int, int>, std::string> all;
  for (int g = 1; g <= STRING_GROUP_LAST; ++g)
    for (int id = 1; id <= STRING_GROUP_PLACE[g].count; ++id) {
      const char* t = Entry(g, id);
      all[{g, id}] = t ? std::string("=") + t : std::string("(none)");
    }
  return all;
}

// The printf conversions of a text, in order ("%%" included).
std::vector<std::string> Conversions(const char* t) {
  static const std::regex conversion("%[-+ #0]*[0-9]*(\\.[0-9]+)?[a-zA-Z%]");
  std::vector<std::string> out;
  std::string s(t);
  for (auto it = std::sregex_iterator(s.begin(), s.end(), conversion); it != std::sregex_iterator(); ++it)
    out.push_back(it->str());
  return out;
}

// Key slots a soft-key label needs: n slots are 7n - 2 columns wide.
int KeySlots(size_t length) {
  int n = 1;
  while (7 * n - 2 < static_cast<int>(length)) ++n;
  return n;
}

}  // namespace

TEST(Texts, GroupsHaveTheirEntryCountsAndPlaces) {
  struct Case {
    int group, count, firstPosition;  // 1-based position of entry 1 in its table
    const char* last;                 // English text of the group's last entry
  };
  const Case cases[] = {
      {STRING_B, 44, 1, "Sweep"},
      {STRING_MB1, 36, 45, "Error: Extension not"},
      {STRING_MB2, 36, 81, "connected"},
      {STRING_BX, 25, 117, "        Input frequency to high!        "},
      {STRING_TF, 11, 142, "   FAILURE                              "},
      {STRING_GM, 35, 153, "        DIP : Over Temperature          "},
      {STRING_TI, 27, 188, "POWER INPUT FAULT"},
      {STRING_RT, 4, 215, "Malfunction"},
      {STRING_RS, 6, 219, "Wait load"},
      {STRING_RR, 4, 225, "Values when MALFUNCTION"},
      {STRING_RB, 5, 229, "DIP OPT3.2..."},
      {STRING_ML3, 5, 1, " Update Firmware from VSKL Ftp Server.  "},
      {STRING_ML4, 5, 6, " Make sure your Corvantix is connected  "},
      {STRING_ML5, 5, 11, " to the Internet                        "},
      {STRING_ML6, 5, 16, ""},
      {STRING_MS, 9, 21, "-CM (Common Mode)"},
      {STRING_HL, 30, 30, "- Rename sequence    "},
  };
  Load(LANGUAGE_ENGLISH);
  int ctrl = 0, gen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    EXPECT_EQ(STRING_GROUP_PLACE[c.group].count, c.count);
    EXPECT_EQ(STRING_GROUP_PLACE[c.group].position + 1, c.firstPosition);
    EXPECT_STREQ(Get(c.group, c.count), c.last);
    EXPECT_STREQ(Get(c.group, c.count + 1), "");
    (c.group <= CTRL_STR_GROUP_LAST ? ctrl : gen) += c.count;
  }
  EXPECT_EQ(ctrl, CTRL_STR_COUNT);
  EXPECT_EQ(gen, GEN_STRING_COUNT);
}

TEST(Texts, IdsAndGroupsOutsideTheTablesGiveTheEmptyText) {
  Load(LANGUAGE_ENGLISH);
  EXPECT_STREQ(CtrlStrGetB(1), "OK");
  EXPECT_STREQ(CtrlStrGetB(44), "Sweep");
  EXPECT_STREQ(CtrlStrGetRR(1), "      Last pulse       ");
  EXPECT_STREQ(CtrlStrGetRR(4), "Values when MALFUNCTION");
  EXPECT_STREQ(GenStringGet(1, STRING_ML3), "          Welcome to NEB7200            ");
  // An entry without a text: null in the table, the empty text for every caller.
  EXPECT_EQ(Entry(STRING_MB1, 6), nullptr);
  EXPECT_STREQ(CtrlStrGetMB1(6), "");
  EXPECT_STREQ(CtrlStrGetMB2(6), "Test completed!");

  for (int g = 1; g <= STRING_GROUP_LAST; ++g)
    for (int id : {INT_MIN, -1, 0, STRING_GROUP_PLACE[g].count + 1, INT_MAX}) {
      SCOPED_TRACE(testing::Message() << "group " << g << " id " << id);
      EXPECT_STREQ(Get(g, id), "");
    }
  for (int g : {INT_MIN, -1, 0, int(STRING_ML3), int(STRING_HL), 18, INT_MAX}) EXPECT_STREQ(CtrlStrGet(1, g), "") << g;
  for (int g : {INT_MIN, -1, 0, int(STRING_B), int(STRING_RB), 18, INT_MAX}) EXPECT_STREQ(GenStringGet(1, g), "") << g;
}

TEST(Texts, CodesOutsideTwoToFiveLoadEnglish) {
  Load(LANGUAGE_ENGLISH);
  const auto english = Snapshot();
  for (int code : {INT_MIN, -1, 0, 6, 7, INT_MAX}) {
    Load(LANGUAGE_ITALIAN);  // a language with texts English lacks, so leftovers would show
    Load(code);
    EXPECT_EQ(Snapshot(), english) << code;
  }
  Load(LANGUAGE_ITALIAN);
  EXPECT_STRNE(CtrlStrGetMB1(21), "");
  CtrlStrInit(LANGUAGE_ENGLISH);
  EXPECT_EQ(Entry(STRING_MB1, 21), nullptr);
}

TEST(Texts, TheSingleGroupLoadersLoadOnlyTheirGroup) {
  void (*const loaders[])(int) = {CtrlStrLoadB,  CtrlStrLoadMB1,  CtrlStrLoadMB2,   CtrlStrLoadBX,    CtrlStrLoadTF,
                                  CtrlStrLoadGM, CtrlStrLoadTI,   CtrlStrLoadRT,    CtrlStrLoadRS,    CtrlStrLoadRR,
                                  CtrlStrLoadRB, GenStringLoadML3, GenStringLoadML4, GenStringLoadML5, GenStringLoadML6,
                                  GenStringLoadMS, GenStringLoadHL};
  Load(LANGUAGE_ENGLISH);
  const auto english = Snapshot();
  Load(LANGUAGE_GERMAN);
  const auto german = Snapshot();
  for (int g = 1; g <= STRING_GROUP_LAST; ++g) {
    Load(LANGUAGE_ENGLISH);
    loaders[g - 1](LANGUAGE_GERMAN);
    for (const auto& [key, text] : Snapshot())
      EXPECT_EQ(text, key.first == g ? german.at(key) : english.at(key)) << g << " " << key.first << " " << key.second;
  }
}

// For every language: each entry keeps the panel layout of the English one, uses only the panel's
// code page and has the English entry's printf conversions in the same order.
TEST(Texts, EveryLanguageKeepsLayoutCodePageAndConversions) {
  Load(LANGUAGE_ENGLISH);
  const auto english = Snapshot();
  // Entries that are the English text in every language.
  const std::map<int, std::vector<std::pair<int, int>>> same = {
      {STRING_B, {{1, 3}, {6, 11}, {13, 28}, {30, 33}, {36, 37}, {39, 44}}},
      {STRING_MB1, {{27, 36}}},
      {STRING_MB2, {{27, 36}}},
      {STRING_BX, {{18, 25}}},
      {STRING_GM, {{28, 34}}},
      {STRING_TI, {{1, 6}, {9, 9}, {14, 15}, {18, 27}}},
      {STRING_RB, {{5, 5}}},
      {STRING_ML3, {{4, 5}}},
      {STRING_ML4, {{4, 5}}},
      {STRING_ML5, {{4, 5}}},
      {STRING_ML6, {{4, 5}}},
      {STRING_MS, {{2, 7}, {9, 9}}},
      {STRING_HL, {{30, 30}}},
  };
  auto isSame = [&](int g, int id) {
    auto it = same.find(g);
    if (it == same.end()) return false;
    for (auto [from, to] : it->second)
      if (id >= from && id <= to) return true;
    return false;
  };

  for (int language = LANGUAGE_ENGLISH; language <= LANGUAGE_SPANISH; ++language) {
    Load(language);
    for (int g = 1; g <= STRING_GROUP_LAST; ++g)
      for (int id = 1; id <= STRING_GROUP_PLACE[g].count; ++id) {
        SCOPED_TRACE(testing::Message() << "language " << language << " group " << g << " id " << id);
        const char* t = Entry(g, id);
        const std::string& enEntry = english.at({g, id});
        const char* en = enEntry == "(none)" ? nullptr : enEntry.c_str() + 1;
        if (isSame(g, id)) {
          EXPECT_EQ(enEntry, t ? std::string("=") + t : "(none)");
        }

        // Entries without a text: as in English, but MB1 21 has a text in Italian and MB1 12 has none in
        // French and Spanish.
        bool none = en == nullptr;
        if (g == STRING_MB1 && id == 21) none = language != LANGUAGE_ITALIAN;
        if (g == STRING_MB1 && id == 12) none = language == LANGUAGE_FRENCH || language == LANGUAGE_SPANISH;
        EXPECT_EQ(t == nullptr, none);
        if (!t) continue;

        for (const char* p = t; *p; ++p) EXPECT_TRUE(PanelIsCodePage(static_cast<unsigned char>(*p))) << (p - t);
        EXPECT_EQ(Conversions(t), Conversions(en ? en : ""));

        const size_t n = strlen(t), enLength = en ? strlen(en) : 0;
        switch (g) {
          case STRING_B:
            EXPECT_GT(n, 0u);
            EXPECT_LE(KeySlots(n), KeySlots(enLength));
            break;
          case STRING_MB1:
          case STRING_MB2:
            EXPECT_LE(n, 40u);
            break;
          case STRING_TI:
            // Formats keep their width; plain texts fit a right title of the top line.
            if (strchr(en, '%')) {
              EXPECT_EQ(n, enLength);
            } else {
              EXPECT_LE(n, 17u);
            }
            break;
          case STRING_RT:
            EXPECT_LE(n, 11u);
            break;
          case STRING_MS:
            EXPECT_LE(n, id == 1 ? 40u : 18u);
            break;
          default:  // boxes, reports, run columns, fixed screen lines, help lines: exactly the English width
            EXPECT_EQ(n, enLength);
        }
      }
    // Gaps that a field is drawn over: the remaining minutes (columns 20 and 21) and the page number.
    EXPECT_EQ(std::string(CtrlStrGetBX(15)).substr(18, 3), "   ");
    EXPECT_EQ(std::string(CtrlStrGetTI(16)).substr(9), "    /%-3d");
  }
}

TEST(Texts, QuotedRowsOfTheTranslations) {
  struct Row {
    int group, id;
    const char* text[4];  // German, French, Italian, Spanish
  };
  const Row rows[] = {
      {STRING_B, 4, {"Ja", "Oui", "Si", "Si"}},
      {STRING_B, 5, {"Nein", "Non", "No", "No"}},
      {STRING_ML3, 1,
       {"       Willkommen beim NEB7200          ", "        Bienvenue sur le NEB7200        ",
        "       Benvenuto presso NEB7200         ", "         Bienvenido a NEB7200           "}},
      {STRING_ML5, 1,
       {"            von VESKAR LABS             ", "            par VESKAR LABS             ",
        "            da VESKAR LABS              ", "            de VESKAR LABS              "}},
      {STRING_BX, 1,
       {"           KEIN NETZ AM EINGANG         ", "         PAS DE RESEAU EN ENTREE        ",
        "       NESSUNA RETE ALL INGRESSO        ", "        NO HAY TENSION DE ENTRADA       "}},
      {STRING_TF, 1,
       {"           Generator gestoppt           ", "           Generateur stoppe            ",
        "           Generatore bloccato          ", "           Generador parado             "}},
      {STRING_TI, 10, {"NETZ FEHLER", "ERREUR RESEAU", "Errore ingresso", "FALLA TENSION(IN)"}},
      {STRING_RT, 1, {"Beendet", "Termine", "Terminato", "Completado"}},
      {STRING_RT, 2, {"Erfolglos", "Echec", "Errore", "Fallo"}},
      {STRING_RT, 3, {"Abgebrochen", "Interrompu", "interrotto", "Abortado"}},
      {STRING_RT, 4, {"Stoerung", "Disfunction", "disturbo", "Malfunction"}},
      {STRING_MB2, 6, {"Test completed!", "Test termin\x82!", "Test completato", "Ensayo completado."}},
  };
  for (int language = LANGUAGE_GERMAN; language <= LANGUAGE_SPANISH; ++language) {
    Load(language);
    for (const Row& r : rows)
      EXPECT_STREQ(Get(r.group, r.id), r.text[language - 2]) << language << " " << r.group << " " << r.id;
  }
}

TEST(Texts, PanelCodePageAndLatin1) {
  struct Case {
    unsigned char latin1, panel;
  };
  const Case cases[] = {
      {'A', 'A'},   {0xFC, 0x81}, {0xE9, 0x82}, {0xE4, 0x84}, {0xC4, 0x8E}, {0xD6, 0x99}, {0xDC, 0x9A},
      {0xE8, 0x8A}, {0xE0, 0x85}, {0xE7, 0x87}, {0xF1, 0xA4}, {0xF3, 0xA2}, {0xB0, 0xA5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PanelFromLatin1(c.latin1), c.panel) << int(c.latin1);
    EXPECT_EQ(PanelToLatin1(c.panel), c.latin1) << int(c.panel);
  }
  // Letters the panel lacks lose their accent (N with tilde: its code page 437 byte is the degree sign).
  EXPECT_EQ(PanelFromLatin1(0xD1), 'N');
  EXPECT_EQ(PanelFromLatin1(0xC0), 'A');
  EXPECT_EQ(PanelFromLatin1(0xDF), '?');
  EXPECT_EQ(PanelFromLatin1(0xA0), ' ');
  for (int c = 0; c < 256; ++c) {
    unsigned char p = PanelFromLatin1(static_cast<unsigned char>(c));
    if (c >= 0x20 && c != 0x7F) {
      EXPECT_TRUE(PanelIsCodePage(p)) << c;
    }
  }
  EXPECT_EQ(PanelToLatin1(PANEL_BOX_BOTTOM), '-');

  EXPECT_STREQ(PANEL_TEXT("Test terminé!"), "Test termin\x82!");
  EXPECT_STREQ(PANEL_TEXT("← ↑↓ → ↵ 20°"), "\xA8 \xA6\xA7 \xA9 \xAA 20\xA5");
  EXPECT_STREQ(PANEL_TEXT("Grösse Übertragung"), "Gr\x94sse \x9A" "bertragung");
}
