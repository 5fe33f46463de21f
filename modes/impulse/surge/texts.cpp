// The surge test mode's display texts in the five languages: SurgeStringStruct, the texts of the current
// language (screen lines 3 to 6, messages, help lines), loaded and read through the shared mode texts.
// Texts in the panel's code page; every help line is 41 characters, the ramp lines 40 with their value
// columns blank.
#include "modes/impulse/surge/surge.h"

#include "modes/common/texts.h"

// Holds the texts on display and supplies them in five languages. The constant tables below give
// each language six groups of texts: four screen-line groups, the messages and the help lines.
// SURGE_TEXTS ties those tables to this array. The loaders fill the array one group at a time for
// a chosen language, and the getters read a text back by its group and its id within the group.
// The array has static storage and no initialiser, so its entries are null until a loader has run;
// SurgeStringInit therefore has to come before the first read.
const char* SurgeStringStruct[SURGE_TEXT_COUNT];

namespace {

// The sizes of the groups in the order ML3, ML4, ML5, ML6, MS, HL. They add up to
// SURGE_TEXT_COUNT: 3 + 3 + 3 + 3 + 4 + 17 = 33. std::to_array takes its length from the list it
// is given, so a text added to a group means changing that group in each language, the size here
// and the count in surge.h together.
constexpr ModeTextPlaces SURGE_PLACES = ModeTextPlacesOf(3, 3, 3, 3, 4, 17);
// The empty entries keep the group at its three places, so an id means the same place whichever
// text is set.
constexpr auto ML3 = std::to_array<const char*>({" TRIGGER", "", ""});  // every language
// Stands in for ML4, which has no words in any of the five languages but still takes its three
// places in the table.
constexpr auto EMPTY3 = std::to_array<const char*>({"", "", ""});

// English
constexpr auto ML5_ENGLISH = std::to_array<const char*>({"", PANEL_TEXT(" → starting with polarity               "), PANEL_TEXT(" → from         to                      ")});
// The second entry goes with the polarity line of ML5, the third with its from/to line. The blanks
// are where values go: counting columns from 0, the pulse count has 27 to 31 free and the word for
// pulses starts at 32; in the step line the step value has 7 to 15. The other languages keep these
// columns clear too, so a reworded line must not grow into them.
constexpr auto ML6_ENGLISH = std::to_array<const char*>({"", "   changing pol after every     pulses  ", "   step         after every     pulses  "});
// The order follows SurgeMessage, which counts from 1. The third text is a format with two
// integers, peak first and repetition second; the fourth takes one, the repetition. The V and s
// after %d are printed units: 4100 and 12 give "VPeak > 4100V or Repetition <12s".
constexpr auto MS_ENGLISH = std::to_array<const char*>({
    PANEL_TEXT("→ Emergency stop :"),
    PANEL_TEXT("→ No coupling path :"),
    PANEL_TEXT("→ VPeak > %dV or Repetition <%ds"),
    PANEL_TEXT("→ Ready to run (Repetition >= %ds)"),
});
// The order follows SurgeHelpLine, also from 1, and not the parameter ids: the waveform is the
// fifth line here although it is the first parameter. The ranges are plain text, so a changed
// limit has to be edited here in each language. Lines with an arrow, a degree sign or an accent go
// through PANEL_TEXT; pure ASCII lines do without it.
constexpr auto HL_ENGLISH = std::to_array<const char*>({
    "- Peak-voltage: 250V .. 4100V            ",
    "- Peak value of the H-Field              ",
    "- Pulse polarity: positive/negative      ",
    "- Number of pulses (per selected path)   ",
    "- Waveform of pulse                      ",
    PANEL_TEXT("- Pulse power synchronisation: 0° .. 359°"),
    "- Interval between two pulses:  3..99sec ",
    "- Output on EUT POWER or IMPULSE OUTPUT  ",
    "- Select sequence of coupling path       ",
    "- Trigger mode:  auto/manual             ",
    "- Synchronisation of the pulses          ",
    PANEL_TEXT("- Select a ramp type with ↑/↓            "),
    "- Increment/decrement after x pulses     ",
    "- Ramp start value.                      ",
    "- Ramp stop value.                       ",
    "- Ramp step value                        ",
    "- Double voltage for path L-PE and N-PE  ",
});
// The groups are passed in the same order as the sizes in SURGE_PLACES. ML3 and EMPTY3 are shared
// by the five languages.
constexpr ModeTextLanguage ENGLISH = ModeTextLanguageOf(SURGE_PLACES, ML3, EMPTY3, ML5_ENGLISH, ML6_ENGLISH, MS_ENGLISH, HL_ENGLISH);

// German
constexpr auto ML5_GERMAN = std::to_array<const char*>({"", PANEL_TEXT(" → Start mit Polarität                  "), PANEL_TEXT(" → von          bis                     ")});
// "Impulsen" fills columns 32 to 39, the very end of the 40-character line, so this text has no
// room left on the right.
constexpr auto ML6_GERMAN = std::to_array<const char*>({"", "   Polwechsel nach je           Impulsen", "  Stufe         nach je         Impulse "});
// A translation may reword a message but must keep the number, type and order of its %d, because
// the same arguments are formatted whatever the language.
constexpr auto MS_GERMAN = std::to_array<const char*>({
    PANEL_TEXT("→ Not-Aus :"),
    PANEL_TEXT("→ Kein Koppelpfad :"),
    PANEL_TEXT("→ Vmax > %dV oder Wdhlg < %ds"),
    PANEL_TEXT("→ Betriebsbereit (Wdhlg >= %ds)"),
});
constexpr auto HL_GERMAN = std::to_array<const char*>({
    "- Impuls Spitzenspannung: 250V .. 4100V  ",
    "- Spitzenwert des H-Feldes               ",
    PANEL_TEXT("- Impulspolarität: positiv/negativ       "),
    PANEL_TEXT("- Anzahl Impulse (pro gewähltem Pfad)    "),
    "- Impulsform                             ",
    PANEL_TEXT("- Impuls Netz Synchronisation: 0° .. 359°"),
    "- Abstand zweier Impulse: 3..99s         ",
    "- Ausgang auf EUT POWER oder IMPULSE OUT ",
    PANEL_TEXT("- Reihenfolge der Koppelpfade wählen     "),
    "- Triggerart:  auto/manuell              ",
    "- Synchronisation der Impulse            ",
    PANEL_TEXT("- Rampenart mit ↑/↓ wählen               "),
    PANEL_TEXT("- Erhöhen/Verringern nach x Impulsen     "),
    "- Startwert der Rampe.                   ",
    "- Stoppwert der Rampe.                   ",
    "- Schrittweite der Rampe                 ",
    PANEL_TEXT("- Doppelte Spannung für L-PE und N-PE    "),
});
constexpr ModeTextLanguage GERMAN = ModeTextLanguageOf(SURGE_PLACES, ML3, EMPTY3, ML5_GERMAN, ML6_GERMAN, MS_GERMAN, HL_GERMAN);

// French
constexpr auto ML5_FRENCH = std::to_array<const char*>({"", PANEL_TEXT(" → début avec polarité                  "), PANEL_TEXT(" → de           à                       ")});
// "tous les" ends at column 25 in the polarity line, which still leaves the pulse count its
// columns 27 to 31.
constexpr auto ML6_FRENCH = std::to_array<const char*>({"", "   inversion pol. tous les      chocs   ", "  pas           tous les        chocs   "});
constexpr auto MS_FRENCH = std::to_array<const char*>({
    PANEL_TEXT("→ Arrêt d'urgence :"),
    PANEL_TEXT("→ Aucun chemin de couplage :"),
    PANEL_TEXT("→ Vcrête > %dV ou Répét. <%ds"),
    PANEL_TEXT("→ Prêt (Répétition >= %ds)"),
});
constexpr auto HL_FRENCH = std::to_array<const char*>({
    PANEL_TEXT("- Tension crête: 250V .. 4100V           "),
    PANEL_TEXT("- Valeur crête du champ H                "),
    PANEL_TEXT("- Polarité: positive/négative            "),
    "- Nombre de chocs (par chemin choisi)    ",
    "- Forme d'onde du choc                   ",
    PANEL_TEXT("- Synchro. réseau des chocs: 0° .. 359°  "),
    "- Intervalle entre 2 chocs: 3..99s       ",
    "- Sortie sur EUT POWER ou IMPULSE OUTPUT ",
    "- Choisir les chemins de couplage        ",
    PANEL_TEXT("- Déclenchement: auto/manuel             "),
    "- Synchronisation des chocs              ",
    PANEL_TEXT("- Choisir un type de rampe avec ↑/↓      "),
    PANEL_TEXT("- Incrément/décrément après x chocs      "),
    PANEL_TEXT("- Valeur de début de rampe.              "),
    "- Valeur de fin de rampe.                ",
    "- Pas de la rampe                        ",
    "- Tension double pour L-PE et N-PE       ",
});
constexpr ModeTextLanguage FRENCH = ModeTextLanguageOf(SURGE_PLACES, ML3, EMPTY3, ML5_FRENCH, ML6_FRENCH, MS_FRENCH, HL_FRENCH);

// Italian
constexpr auto ML5_ITALIAN = std::to_array<const char*>({"", PANEL_TEXT(" → inizio con polarità                  "), PANEL_TEXT(" → da           a                       ")});
constexpr auto ML6_ITALIAN = std::to_array<const char*>({"", "   cambio pol. ogni             impulsi ", "  passo         ogni            impulsi "});
constexpr auto MS_ITALIAN = std::to_array<const char*>({
    PANEL_TEXT("→ Arresto di emergenza :"),
    PANEL_TEXT("→ Nessun percorso :"),
    PANEL_TEXT("→ Vpicco > %dV o Ripet. <%ds"),
    PANEL_TEXT("→ Pronto (Ripetizione >= %ds)"),
});
// Accented letters count as one character of the fixed width, so the padding has to be counted in
// panel characters and not in the bytes of the source.
constexpr auto HL_ITALIAN = std::to_array<const char*>({
    "- Tensione di picco: 250V .. 4100V       ",
    "- Valore di picco del campo H            ",
    PANEL_TEXT("- Polarità impulso: positiva/negativa    "),
    "- Numero di impulsi (per percorso)       ",
    "- Forma d'onda dell'impulso              ",
    PANEL_TEXT("- Sincronismo rete impulsi: 0° .. 359°   "),
    "- Intervallo tra due impulsi: 3..99s     ",
    "- Uscita su EUT POWER o IMPULSE OUTPUT   ",
    "- Scegliere i percorsi di accoppiamento  ",
    "- Modo di trigger: auto/manuale          ",
    "- Sincronismo degli impulsi              ",
    PANEL_TEXT("- Scegliere il tipo di rampa con ↑/↓     "),
    "- Incremento/decremento dopo x impulsi   ",
    "- Valore iniziale della rampa.           ",
    "- Valore finale della rampa.             ",
    "- Passo della rampa                      ",
    "- Tensione doppia per L-PE e N-PE        ",
});
constexpr ModeTextLanguage ITALIAN = ModeTextLanguageOf(SURGE_PLACES, ML3, EMPTY3, ML5_ITALIAN, ML6_ITALIAN, MS_ITALIAN, HL_ITALIAN);

// Spanish
constexpr auto ML5_SPANISH = std::to_array<const char*>({"", PANEL_TEXT(" → inicio con polaridad                 "), PANEL_TEXT(" → de           a                       ")});
// "paso" and "cada" are padded so that the second word starts at column 16 and "pulsos" at 32, as
// in the step lines of the other languages.
constexpr auto ML6_SPANISH = std::to_array<const char*>({"", "   cambio pol. cada             pulsos  ", "  paso          cada            pulsos  "});
constexpr auto MS_SPANISH = std::to_array<const char*>({
    PANEL_TEXT("→ Parada de emergencia :"),
    PANEL_TEXT("→ Ningún camino :"),
    PANEL_TEXT("→ Vpico > %dV o Repet. <%ds"),
    PANEL_TEXT("→ Listo (Repetición >= %ds)"),
});
constexpr auto HL_SPANISH = std::to_array<const char*>({
    PANEL_TEXT("- Tensión de pico: 250V .. 4100V         "),
    "- Valor de pico del campo H              ",
    "- Polaridad: positiva/negativa           ",
    PANEL_TEXT("- Número de pulsos (por camino elegido)  "),
    "- Forma de onda del pulso                ",
    PANEL_TEXT("- Sincronización red pulsos: 0° .. 359°  "),
    "- Intervalo entre dos pulsos: 3..99s     ",
    "- Salida en EUT POWER o IMPULSE OUTPUT   ",
    "- Elegir caminos de acoplamiento         ",
    "- Modo de disparo: auto/manual           ",
    PANEL_TEXT("- Sincronización de los pulsos           "),
    PANEL_TEXT("- Elegir un tipo de rampa con ↑/↓        "),
    "- Incremento/decremento tras x pulsos    ",
    "- Valor inicial de la rampa.             ",
    "- Valor final de la rampa.               ",
    "- Paso de la rampa                       ",
    PANEL_TEXT("- Tensión doble para L-PE y N-PE         "),
});
constexpr ModeTextLanguage SPANISH = ModeTextLanguageOf(SURGE_PLACES, ML3, EMPTY3, ML5_SPANISH, ML6_SPANISH, MS_SPANISH, HL_SPANISH);

// The position in languages is what a language number selects, so the order here must stay in step
// with the numbering the callers use. The pointers may be compile-time constants because the
// tables and SurgeStringStruct have static storage.
constexpr ModeTexts SURGE_TEXTS = {
    .table = SurgeStringStruct,
    .places = SURGE_PLACES,
    .languages = {&ENGLISH, &GERMAN, &FRENCH, &ITALIAN, &SPANISH},
};

}  // namespace

// Loads a single group and leaves the other five as they were, so calling one loader alone with a
// new language mixes languages on the display. The result is 1 in any case and says nothing about
// whether the language was known.
int SurgeStringLoadML3(int language) { ModeTextsLoadGroup(&SURGE_TEXTS, STRING_ML3, language); return 1; }
int SurgeStringLoadML4(int language) { ModeTextsLoadGroup(&SURGE_TEXTS, STRING_ML4, language); return 1; }
int SurgeStringLoadML5(int language) { ModeTextsLoadGroup(&SURGE_TEXTS, STRING_ML5, language); return 1; }
int SurgeStringLoadML6(int language) { ModeTextsLoadGroup(&SURGE_TEXTS, STRING_ML6, language); return 1; }
int SurgeStringLoadMS(int language) { ModeTextsLoadGroup(&SURGE_TEXTS, STRING_MS, language); return 1; }
int SurgeStringLoadHL(int language) { ModeTextsLoadGroup(&SURGE_TEXTS, STRING_HL, language); return 1; }

// Loads the six groups for one language, so that none keeps its texts from the language before. It
// can be called again at a language change; pointers fetched earlier through the getters are not
// updated, so texts have to be fetched anew afterwards.
int SurgeStringInit(int language) {
  SurgeStringLoadML3(language);
  SurgeStringLoadML4(language);
  SurgeStringLoadML5(language);
  SurgeStringLoadML6(language);
  SurgeStringLoadMS(language);
  SurgeStringLoadHL(language);
  return 1;
}

// The id counts within the group, so the same id names different texts in different groups: 3 is
// the repetition message in STRING_MS but the polarity help line in STRING_HL. The getters below
// only fix the group.
const char* SurgeStringGet(int id, int group) { return ModeTextsGet(&SURGE_TEXTS, id, group); }
const char* SurgeStringGetML3(int id) { return SurgeStringGet(id, STRING_ML3); }
const char* SurgeStringGetML4(int id) { return SurgeStringGet(id, STRING_ML4); }
const char* SurgeStringGetML5(int id) { return SurgeStringGet(id, STRING_ML5); }
const char* SurgeStringGetML6(int id) { return SurgeStringGet(id, STRING_ML6); }
// Returns the message as stored, with its %d still in place for the third and fourth; the caller
// has to format those with the values before display.
const char* SurgeStringGetMS(int id) { return SurgeStringGet(id, STRING_MS); }
const char* SurgeStringGetHL(int id) { return SurgeStringGet(id, STRING_HL); }
