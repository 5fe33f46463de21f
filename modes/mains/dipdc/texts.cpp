// The DC voltage dip test mode's display texts in the five languages: DipDCStringStruct, the texts of the
// current language (the ramp menu's two lines, the messages of the not-ready screens, the help lines), loaded
// and read through the shared mode texts. Texts in the panel's code page; every help line is 41 characters,
// the two ramp lines 40 with their value columns blank.
#include "modes/mains/dipdc/dipdc.h"

#include "modes/common/texts.h"

// Compile-time text sets, one per language, sit behind a single descriptor, DIPDC_TEXTS, and this
// writable table of string pointers is the state they share. A load call names a language and goes
// through the descriptor to this table; the getters name only a group and an id, so the language
// they answer in was settled by an earlier load. A load therefore has to come before the first
// read and again after a language change. The table has static storage, so its entries are null
// until then. The pointers refer to constant data, and nothing here is allocated or freed.
const char* DipDCStringStruct[DIPDC_TEXT_COUNT];

namespace {

// Entry counts of the six groups in the order ML3, ML4, ML5, ML6, MS, HL. They have to agree with
// the arrays below: one ramp line each for ML5 and ML6, 7 messages, 13 help lines, 24 entries in
// all with the two placeholders. An added message means 8 in the fifth place and a new entry in
// all five languages.
constexpr ModeTextPlaces DIPDC_PLACES = ModeTextPlacesOf(1, 1, 1, 1, 7, 13);
// Fills the ML3 and ML4 places in all five languages: both groups are counted as one entry in
// DIPDC_PLACES, so each gets a one-element array.
constexpr auto EMPTY = std::to_array<const char*>({""});

// English
constexpr auto ML5_ENGLISH = std::to_array<const char*>({PANEL_TEXT(" → from         to                      ")});
// Plain ASCII, so it goes without PANEL_TEXT, unlike the ML5 line with its arrow.
constexpr auto ML6_ENGLISH = std::to_array<const char*>({"   step         after every     DIPs    "});
// Entries are found by position, so the seven messages keep this order in each language; swapping
// two in one language would show the wrong message there only.
constexpr auto MS_ENGLISH = std::to_array<const char*>({
    PANEL_TEXT("→ Emergency stop :"),
    PANEL_TEXT("→ PWR1 is not a valid DC supply:"),
    PANEL_TEXT("→ PWR2 is not a valid DC supply:"),
    PANEL_TEXT("→ Please select \"Power2: No\""),
    PANEL_TEXT("→ Level is too high"),
    PANEL_TEXT("→ PWR1 is not correct :"),
    PANEL_TEXT("→ PWR2 is not correct :"),
});
// Thirteen lines by position: eight for the test parameters, then five for the ramp. The limits in
// the test-time and duration lines are fixed text, so a changed limit has to be edited in all five
// languages. Only the ramp-type line has arrows and needs PANEL_TEXT; its padding counts each
// arrow as one character (26 + 3 + 12 = 41), though an arrow takes three bytes in UTF-8.
constexpr auto HL_ENGLISH = std::to_array<const char*>({
    "- Nominal Test Voltage                   ",
    "- Percentage of power voltage during DIP ",
    "- Does not close PWR2 switch while DIP   ",
    "- Test-time: 1sec .. 29999sec            ",
    "- Select type of DIP                     ",
    "- Duration of DIP :  1ms .. 29999ms      ",
    "- Time between two DIPs                  ",
    "- Trigger mode:  auto/manual             ",
    PANEL_TEXT("- Select a ramp type with ↑/↓            "),
    "- Ramp start value.                      ",
    "- Ramp stop value.                       ",
    "- Ramp step value                        ",
    "- Increment/decrement after x DIPs       ",
});
// The arguments follow the group order of DIPDC_PLACES, with EMPTY twice for ML3 and ML4. The
// object has static storage, which lets DIPDC_TEXTS keep its address.
constexpr ModeTextLanguage ENGLISH = ModeTextLanguageOf(DIPDC_PLACES, EMPTY, EMPTY, ML5_ENGLISH, ML6_ENGLISH, MS_ENGLISH, HL_ENGLISH);

// German
constexpr auto ML5_GERMAN = std::to_array<const char*>({PANEL_TEXT(" → von          auf                     ")});
constexpr auto ML6_GERMAN = std::to_array<const char*>({" Schritt        nach jeweils    DIPs    "});
// Umlauts are spelled out ("gueltige", "waehlen"), which leaves the arrow as the only character
// outside ASCII. The quoted "Power2: No" stays in English, as in the other languages.
constexpr auto MS_GERMAN = std::to_array<const char*>({
    PANEL_TEXT("→ Nothalt :"),
    PANEL_TEXT("→ PWR1 ist keine gueltige DC-Versorg:"),
    PANEL_TEXT("→ PWR2 ist keine gueltige DC-Versorg:"),
    PANEL_TEXT("→ Bitte \"Power2: No\" waehlen"),
    PANEL_TEXT("→ Pegel ist zu hoch"),
    PANEL_TEXT("→ PWR1 ist nicht korrekt :"),
    PANEL_TEXT("→ PWR2 ist nicht korrekt :"),
});
// A longer translation has to take its room from the trailing blanks, as the line width is fixed.
constexpr auto HL_GERMAN = std::to_array<const char*>({
    "- Nominale Pruefspannung                 ",
    "- Prozent der Spannung waehrend des DIP  ",
    "- PWR2-Schalter bleibt beim DIP offen    ",
    "- Testzeit: 1s .. 29999s                 ",
    "- DIP-Art waehlen                        ",
    "- Dauer des DIP :  1ms .. 29999ms        ",
    "- Zeit zwischen zwei DIPs                ",
    "- Triggerart:  auto/manuell              ",
    PANEL_TEXT("- Rampenart mit ↑/↓ waehlen              "),
    "- Startwert der Rampe.                   ",
    "- Stoppwert der Rampe.                   ",
    "- Schrittweite der Rampe                 ",
    "- Erhoehen/Verringern nach x DIPs        ",
});
constexpr ModeTextLanguage GERMAN = ModeTextLanguageOf(DIPDC_PLACES, EMPTY, EMPTY, ML5_GERMAN, ML6_GERMAN, MS_GERMAN, HL_GERMAN);

// French
constexpr auto ML5_FRENCH = std::to_array<const char*>({PANEL_TEXT(" →  de           a                      ")});
constexpr auto ML6_FRENCH = std::to_array<const char*>({"  Pas de         toutes les     DIPs    "});
// Written without accents ("Arret", "eleve"), so that only the arrows depend on the panel's code
// page.
constexpr auto MS_FRENCH = std::to_array<const char*>({
    PANEL_TEXT("→ Arret d'urgence :"),
    PANEL_TEXT("→ PWR1 n'est pas une source DC:"),
    PANEL_TEXT("→ PWR2 n'est pas une source DC:"),
    PANEL_TEXT("→ Choisir \"Power2: No\""),
    PANEL_TEXT("→ Niveau trop eleve"),
    PANEL_TEXT("→ PWR1 n'est pas correct :"),
    PANEL_TEXT("→ PWR2 n'est pas correct :"),
});
constexpr auto HL_FRENCH = std::to_array<const char*>({
    "- Tension d'essai nominale               ",
    "- Pourcentage de la tension pendant DIP  ",
    "- Ne ferme pas PWR2 pendant le DIP       ",
    "- Duree test: 1s .. 29999s               ",
    "- Choisir le type de DIP                 ",
    "- Duree du DIP :  1ms .. 29999ms         ",
    "- Temps entre deux DIPs                  ",
    "- Declenchement: auto/manuel             ",
    PANEL_TEXT("- Choisir un type de rampe avec ↑/↓      "),
    "- Valeur de debut de rampe.              ",
    "- Valeur de fin de rampe.                ",
    "- Pas de la rampe                        ",
    "- Incrementer/decrementer apres x DIPs   ",
});
constexpr ModeTextLanguage FRENCH = ModeTextLanguageOf(DIPDC_PLACES, EMPTY, EMPTY, ML5_FRENCH, ML6_FRENCH, MS_FRENCH, HL_FRENCH);

// Italian
constexpr auto ML5_ITALIAN = std::to_array<const char*>({PANEL_TEXT(" →  da           a                      ")});
constexpr auto ML6_ITALIAN = std::to_array<const char*>({"   step          dopo ogni      DIPs    "});
// An apostrophe stands in for the accent ("e'"), which keeps the words in ASCII.
constexpr auto MS_ITALIAN = std::to_array<const char*>({
    PANEL_TEXT("→ Arresto di emergenza :"),
    PANEL_TEXT("→ PWR1 non e' una sorgente DC:"),
    PANEL_TEXT("→ PWR2 non e' una sorgente DC:"),
    PANEL_TEXT("→ Selezionare \"Power2: No\""),
    PANEL_TEXT("→ Livello troppo alto"),
    PANEL_TEXT("→ PWR1 non e' corretto :"),
    PANEL_TEXT("→ PWR2 non e' corretto :"),
});
constexpr auto HL_ITALIAN = std::to_array<const char*>({
    "- Tensione nominale di prova             ",
    "- Percentuale della tensione nel DIP     ",
    "- Non chiude PWR2 durante il DIP         ",
    "- Durata test: 1s .. 29999s              ",
    "- Scegliere il tipo di DIP               ",
    "- Durata del DIP :  1ms .. 29999ms       ",
    "- Tempo tra due DIP                      ",
    "- Modo di trigger: auto/manuale          ",
    PANEL_TEXT("- Scegliere il tipo di rampa con ↑/↓     "),
    "- Valore iniziale della rampa.           ",
    "- Valore finale della rampa.             ",
    "- Passo della rampa                      ",
    "- Incremento/decremento dopo x DIP       ",
});
constexpr ModeTextLanguage ITALIAN = ModeTextLanguageOf(DIPDC_PLACES, EMPTY, EMPTY, ML5_ITALIAN, ML6_ITALIAN, MS_ITALIAN, HL_ITALIAN);

// Spanish
constexpr auto ML5_SPANISH = std::to_array<const char*>({PANEL_TEXT(" →  de           a                      ")});
constexpr auto ML6_SPANISH = std::to_array<const char*>({"  paso           cada          DIPs     "});
// Same seven positions as the English messages, again without accents.
constexpr auto MS_SPANISH = std::to_array<const char*>({
    PANEL_TEXT("→ Parada de emergencia :"),
    PANEL_TEXT("→ PWR1 no es una fuente DC valida:"),
    PANEL_TEXT("→ PWR2 no es una fuente DC valida:"),
    PANEL_TEXT("→ Seleccione \"Power2: No\""),
    PANEL_TEXT("→ Nivel demasiado alto"),
    PANEL_TEXT("→ PWR1 no es correcto :"),
    PANEL_TEXT("→ PWR2 no es correcto :"),
});
constexpr auto HL_SPANISH = std::to_array<const char*>({
    "- Tension nominal de ensayo              ",
    "- Porcentaje de la tension durante DIP   ",
    "- No cierra PWR2 durante el DIP          ",
    "- Tiempo test: 1s .. 29999s              ",
    "- Elegir el tipo de DIP                  ",
    "- Duracion del DIP :  1ms .. 29999ms     ",
    "- Tiempo entre dos DIPs                  ",
    "- Modo de disparo: auto/manual           ",
    PANEL_TEXT("- Elegir un tipo de rampa con ↑/↓        "),
    "- Valor inicial de la rampa.             ",
    "- Valor final de la rampa.               ",
    "- Paso de la rampa                       ",
    "- Incremento/decremento tras x DIPs      ",
});
constexpr ModeTextLanguage SPANISH = ModeTextLanguageOf(DIPDC_PLACES, EMPTY, EMPTY, ML5_SPANISH, ML6_SPANISH, MS_SPANISH, HL_SPANISH);

// The one object handed to all load and read calls. It is constant itself but points to the
// writable table. The order of the languages list ties a language number to its texts, so a new
// language must not shift the existing ones.
constexpr ModeTexts DIPDC_TEXTS = {
    .table = DipDCStringStruct,
    .places = DIPDC_PLACES,
    .languages = {&ENGLISH, &GERMAN, &FRENCH, &ITALIAN, &SPANISH},
};

}  // namespace

// Like the five loaders after it, passes one group on and returns 1 whatever happened, so the
// result is no sign of success.
int DipDCStringLoadML3(int language) { ModeTextsLoadGroup(&DIPDC_TEXTS, STRING_ML3, language); return 1; }
int DipDCStringLoadML4(int language) { ModeTextsLoadGroup(&DIPDC_TEXTS, STRING_ML4, language); return 1; }
int DipDCStringLoadML5(int language) { ModeTextsLoadGroup(&DIPDC_TEXTS, STRING_ML5, language); return 1; }
int DipDCStringLoadML6(int language) { ModeTextsLoadGroup(&DIPDC_TEXTS, STRING_ML6, language); return 1; }
int DipDCStringLoadMS(int language) { ModeTextsLoadGroup(&DIPDC_TEXTS, STRING_MS, language); return 1; }
int DipDCStringLoadHL(int language) { ModeTextsLoadGroup(&DIPDC_TEXTS, STRING_HL, language); return 1; }

// Takes no group, unlike the loaders above; also returns 1 unconditionally.
int DipDCStringInit(int language) {
  ModeTextsLoad(&DIPDC_TEXTS, language);
  return 1;
}

// The id comes before the group, both plain ints, so swapped arguments would compile unnoticed.
// The wrappers below fix the group and leave only the id to the caller, counted within that group.
const char* DipDCStringGet(int id, int group) { return ModeTextsGet(&DIPDC_TEXTS, id, group); }
const char* DipDCStringGetML3(int id) { return DipDCStringGet(id, STRING_ML3); }
const char* DipDCStringGetML4(int id) { return DipDCStringGet(id, STRING_ML4); }
const char* DipDCStringGetML5(int id) { return DipDCStringGet(id, STRING_ML5); }
const char* DipDCStringGetML6(int id) { return DipDCStringGet(id, STRING_ML6); }
const char* DipDCStringGetMS(int id) { return DipDCStringGet(id, STRING_MS); }
const char* DipDCStringGetHL(int id) { return DipDCStringGet(id, STRING_HL); }
