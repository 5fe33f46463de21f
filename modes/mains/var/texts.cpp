// The voltage variation test mode's display texts in the five languages: VarStringStruct, the texts of the current
// language (the curve drawings of screen lines 3 to 6, the messages, the help lines), loaded and read through the
// shared mode texts. Texts in the panel's code page; the curve drawings are the panel's own glyph bytes, 40 to a
// line and the same in every language; every help line is 41 characters.
#include "modes/mains/var/var.h"

#include "modes/common/texts.h"

const char* VarStringStruct[VAR_TEXT_COUNT];

namespace {

// The number of entries per group, in the order ML3, ML4, ML5, ML6, MS, HL. The arrays below take
// their length from their own entries, so a text added to a group needs the same change here and
// in all five languages.
constexpr ModeTextPlaces VAR_PLACES = ModeTextPlacesOf(2, 2, 2, 2, 11, 6);

// The curve: first entries for the main menu (lines 4 to 6, with the tn, td, ts and ti labels placed on it),
// second entries for the running screen (lines 3 to 6).
constexpr auto ML3 = std::to_array<const char*>({
    "",
    "\xA2\xA2\xA2\xA2\xA2\xA2\xA2\xA2\xA2\xA2                  \xFA\xE5          ",
});
// The blanks after the first ten glyphs leave room for fields: on the main menu "td=" is placed at
// column 12 of this line. In these literals a hex escape swallows any hex digit that follows it,
// so a glyph directly before a letter from a to f or a digit needs the literal split in two.
constexpr auto ML4 = std::to_array<const char*>({
    "\xA2\xA2\xA2\xA2\xA2\xA2\xA2\xA2\xA2\xA2                 \xA1 \xFA\xA0\xE7\xE3\xE3\xE3\xE3\xE3\xE3\xE3\xE3",
    "            \xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xFA \xE5          ",
});
// The twelve leading blanks of the main menu's entry leave room for the "Nominal:" label, placed
// at column 2 of this line.
constexpr auto ML5 = std::to_array<const char*>({
    "            \xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xA3\xFA \xA0\xE5        ",
    "                             \xE5          ",
});
constexpr auto ML6 = std::to_array<const char*>({
    "                               \xE5        ",
    "                             \xE5          ",
});

// English
constexpr auto MS_ENGLISH = std::to_array<const char*>({
    PANEL_TEXT("→ Emergency stop :"),
    PANEL_TEXT("→ Please select \"Power2: Variac\""),
    PANEL_TEXT("→ Please connect variac."),
    PANEL_TEXT("→ Please verify power input."),
    PANEL_TEXT("→ Voltage limits (110% PWR1):"),
    PANEL_TEXT("→ PWR1:%dV  Nominal:%dV  Level:%dV"),
    PANEL_TEXT("→ Voltage limits are good."),
    PANEL_TEXT("→ Please select F6/RUN."),
    PANEL_TEXT("→ Please adjust period (Variac)."),
    PANEL_TEXT("→ Minimum %dper or %d%%."),
    PANEL_TEXT("→ Period limits are good."),
});
// Six lines serve the eight parameters: tn and ts share the duration line, td and ti the
// transition line. The VAR_HL_ numbers in the menu fields select by position, so every language
// keeps this order.
constexpr auto HL_ENGLISH = std::to_array<const char*>({
    "- Please select nominal voltage for test ",
    "- Transition mode                        ",
    "- Transition time to this level          ",
    "- Duration at this level                 ",
    "- Level in % of nominal (power voltage)  ",
    "- Number of variation cycles             ",
});
// The drawings ML3 to ML6 are handed to every language's set, so a change to the curve is made
// once; only the last two arguments differ.
constexpr ModeTextLanguage ENGLISH = ModeTextLanguageOf(VAR_PLACES, ML3, ML4, ML5, ML6, MS_ENGLISH, HL_ENGLISH);

// German
constexpr auto MS_GERMAN = std::to_array<const char*>({
    PANEL_TEXT("→ Not-Aus :"),
    PANEL_TEXT("→ Bitte \"PWR2: Variac\" wählen"),
    PANEL_TEXT("→ Bitte Variac anschliessen."),
    PANEL_TEXT("→ Bitte Netzeingang prüfen."),
    PANEL_TEXT("→ Spannungslimit (110% PWR1):"),
    PANEL_TEXT("→ PWR1:%dV  Nominal:%dV  Pegel:%dV"),
    PANEL_TEXT("→ Spannungsgrenzen in Ordnung."),
    PANEL_TEXT("→ Bitte F6/RUN drücken."),
    PANEL_TEXT("→ Bitte Periode anpassen (Variac)."),
    PANEL_TEXT("→ Minimum %dPer oder %d%%."),
    PANEL_TEXT("→ Periodengrenzen in Ordnung."),
});
constexpr auto HL_GERMAN = std::to_array<const char*>({
    PANEL_TEXT("- Nennspannung für den Test wählen       "),
    PANEL_TEXT("- Übergangsart                           "),
    PANEL_TEXT("- Übergangszeit zu diesem Pegel          "),
    "- Dauer auf diesem Pegel                 ",
    "- Pegel in % der Nennspannung (Netz)     ",
    "- Anzahl der Variationszyklen            ",
});
constexpr ModeTextLanguage GERMAN = ModeTextLanguageOf(VAR_PLACES, ML3, ML4, ML5, ML6, MS_GERMAN, HL_GERMAN);

// French
constexpr auto MS_FRENCH = std::to_array<const char*>({
    PANEL_TEXT("→ Arrêt d'urgence :"),
    PANEL_TEXT("→ Veuillez choisir \"PWR2: Variac\""),
    PANEL_TEXT("→ Veuillez connecter le variac."),
    PANEL_TEXT("→ Veuillez vérifier l'entrée."),
    PANEL_TEXT("→ Limites tension (110% PWR1):"),
    PANEL_TEXT("→ PWR1:%dV  Nominal:%dV  Niveau:%dV"),
    PANEL_TEXT("→ Limites de tension correctes."),
    PANEL_TEXT("→ Veuillez appuyer F6/RUN."),
    PANEL_TEXT("→ Ajuster la période (Variac)."),
    PANEL_TEXT("→ Minimum %dper ou %d%%."),
    PANEL_TEXT("→ Limites de période correctes."),
});
constexpr auto HL_FRENCH = std::to_array<const char*>({
    "- Choisir la tension nominale du test    ",
    "- Mode de transition                     ",
    "- Temps de transition vers ce niveau     ",
    PANEL_TEXT("- Durée à ce niveau                      "),
    PANEL_TEXT("- Niveau en % du nominal (tension réseau)"),
    "- Nombre de cycles de variation          ",
});
constexpr ModeTextLanguage FRENCH = ModeTextLanguageOf(VAR_PLACES, ML3, ML4, ML5, ML6, MS_FRENCH, HL_FRENCH);

// Italian
constexpr auto MS_ITALIAN = std::to_array<const char*>({
    PANEL_TEXT("→ Arresto di emergenza :"),
    PANEL_TEXT("→ Selezionare \"PWR2: Variac\""),
    PANEL_TEXT("→ Collegare il variac."),
    PANEL_TEXT("→ Verificare l'ingresso rete."),
    PANEL_TEXT("→ Limiti tensione (110% PWR1):"),
    PANEL_TEXT("→ PWR1:%dV  Nominal:%dV  Livello:%dV"),
    PANEL_TEXT("→ Limiti di tensione corretti."),
    PANEL_TEXT("→ Premere F6/RUN."),
    PANEL_TEXT("→ Regolare il periodo (Variac)."),
    PANEL_TEXT("→ Minimo %dper o %d%%."),
    PANEL_TEXT("→ Limiti di periodo corretti."),
});
constexpr auto HL_ITALIAN = std::to_array<const char*>({
    "- Scegliere la tensione nominale di test ",
    "- Modo di transizione                    ",
    "- Tempo di transizione a questo livello  ",
    "- Durata a questo livello                ",
    "- Livello in % del nominale (rete)       ",
    "- Numero di cicli di variazione          ",
});
constexpr ModeTextLanguage ITALIAN = ModeTextLanguageOf(VAR_PLACES, ML3, ML4, ML5, ML6, MS_ITALIAN, HL_ITALIAN);

// Spanish
constexpr auto MS_SPANISH = std::to_array<const char*>({
    PANEL_TEXT("→ Parada de emergencia :"),
    PANEL_TEXT("→ Seleccione \"Power2: Variac\""),
    PANEL_TEXT("→ Conecte el variac."),
    PANEL_TEXT("→ Verifique la entrada de red."),
    PANEL_TEXT("→ Límites tensión (110% PWR1):"),
    PANEL_TEXT("→ PWR1:%dV  Nominal:%dV  Nivel: %dV"),
    PANEL_TEXT("→ Límites de tensión correctos."),
    PANEL_TEXT("→ Pulse F6/RUN."),
    PANEL_TEXT("→ Ajuste el periodo (Variac)."),
    PANEL_TEXT("→ Mínimo %dper o %d%%."),
    PANEL_TEXT("→ Límites de periodo correctos."),
});
constexpr auto HL_SPANISH = std::to_array<const char*>({
    PANEL_TEXT("- Elija la tensión nominal del test      "),
    PANEL_TEXT("- Modo de transición                     "),
    PANEL_TEXT("- Tiempo de transición a este nivel      "),
    PANEL_TEXT("- Duración en este nivel                 "),
    PANEL_TEXT("- Nivel en % del nominal (tensión red)   "),
    PANEL_TEXT("- Número de ciclos de variación          "),
});
constexpr ModeTextLanguage SPANISH = ModeTextLanguageOf(VAR_PLACES, ML3, ML4, ML5, ML6, MS_SPANISH, HL_SPANISH);
// The position in the languages list decides which language number selects a set, so a new
// language goes at the end to leave the existing numbers unchanged.
constexpr ModeTexts VAR_TEXTS = {
    .table = VarStringStruct,
    .places = VAR_PLACES,
    .languages = {&ENGLISH, &GERMAN, &FRENCH, &ITALIAN, &SPANISH},
};

}  // namespace

// Each of these six loaders replaces a single group and leaves the others in the language they
// had.
int VarStringLoadML3(int language) { ModeTextsLoadGroup(&VAR_TEXTS, STRING_ML3, language); return 1; }
int VarStringLoadML4(int language) { ModeTextsLoadGroup(&VAR_TEXTS, STRING_ML4, language); return 1; }
int VarStringLoadML5(int language) { ModeTextsLoadGroup(&VAR_TEXTS, STRING_ML5, language); return 1; }
int VarStringLoadML6(int language) { ModeTextsLoadGroup(&VAR_TEXTS, STRING_ML6, language); return 1; }
int VarStringLoadMS(int language) { ModeTextsLoadGroup(&VAR_TEXTS, STRING_MS, language); return 1; }
int VarStringLoadHL(int language) { ModeTextsLoadGroup(&VAR_TEXTS, STRING_HL, language); return 1; }

// The stringInit entry of VAR_MODE. It loads the mode's texts in one call and reports 1 in every
// case.
int VarStringInit(int language) {
  ModeTextsLoad(&VAR_TEXTS, language);
  return 1;
}

// Both arguments are plain integers with the number first and the group second, so swapping them
// still compiles.
const char* VarStringGet(int id, int group) { return ModeTextsGet(&VAR_TEXTS, id, group); }
const char* VarStringGetML3(int id) { return VarStringGet(id, STRING_ML3); }
// Entry numbers start at 1: VarBody takes 1 for the main menu and 2 for the running screen.
const char* VarStringGetML4(int id) { return VarStringGet(id, STRING_ML4); }
const char* VarStringGetML5(int id) { return VarStringGet(id, STRING_ML5); }
const char* VarStringGetML6(int id) { return VarStringGet(id, STRING_ML6); }
// Two messages serve as format strings, so each translation must keep their %d count and order.
// The voltages line takes input 1, nominal and level volts. The minimum line takes periods, then
// percent: with the internal variac, 230 V on input 1, 230 V nominal, 50 Hz, level 20 % and ti 25,
// VarGetMinTime gives 27 and 28, shown as "Minimum 27per or 28%." The voltage limits text is a
// label and is not formatted, hence its single percent sign.
const char* VarStringGetMS(int id) { return VarStringGet(id, STRING_MS); }
// Also the help entry of VAR_MENUS, called through a pointer, so its signature must stay as it is.
const char* VarStringGetHL(int id) { return VarStringGet(id, STRING_HL); }
