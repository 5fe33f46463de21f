// The ESD test mode's display texts in the five languages: EsdStringStruct, the texts of the current
// language (screen lines 3 to 6, messages, help lines), loaded and read through the shared mode texts.
// Texts in the panel's code page; every help line is 41 characters, the ramp lines 40 with their value
// columns blank.
#include "modes/impulse/esd/esd.h"

#include "modes/common/texts.h"

// Supplies the ESD mode's display texts in five languages from tables fixed at compile time. Each
// language is one record built from six groups of strings, and ESD_TEXTS ties the five records to
// EsdStringStruct, the table of the language in use. The init and load functions fill that table
// through the shared mode texts, and the getters read from it by group and id. A load therefore
// has to come before the first read, because the table starts out with null pointers. A later load
// for another language changes what the same ids return.
const char* EsdStringStruct[ESD_TEXT_COUNT];

namespace {

// Group sizes in the order ML3, ML4, ML5, ML6, MS, HL: 3 + 3 + 3 + 3 + 4 + 13 = 29 texts. The
// arrays of every language must keep these lengths, so a new help line means raising the last
// number and adding the line in all five languages.
constexpr ModeTextPlaces ESD_PLACES = ModeTextPlacesOf(3, 3, 3, 3, 4, 13);
constexpr auto ML3 = std::to_array<const char*>({" TRIGGER", "", ""});  // every language
// Stands in for the ML4 group, which has no text in any language but still takes its three places.
constexpr auto EMPTY3 = std::to_array<const char*>({"", "", ""});

// English
constexpr auto ML5_ENGLISH = std::to_array<const char*>({"", PANEL_TEXT(" → starting with polarity               "), PANEL_TEXT(" → from         to                      ")});
// In every language the last word starts at offset 32 in both lines, and in the step line the
// middle words start at offset 16. A translation may change the words but must leave these gaps,
// since the values are written into them.
constexpr auto ML6_ENGLISH = std::to_array<const char*>({"", "   changing pol after every     pulses  ", "   step         after every     pulses  "});
// The order of the messages is their id, so it must be the same in each language. These lines have
// no fixed width, unlike the help and ramp lines.
constexpr auto MS_ENGLISH = std::to_array<const char*>({
    PANEL_TEXT("→ Emergency stop :"),
    PANEL_TEXT("→ ESD status :"),
    PANEL_TEXT("→ ESD not ready: limited to 3 NEB7200."),
    PANEL_TEXT("→ Please contact us."),
});
// The position in this list is the help id, so an entry has to mean the same in all five
// languages. The first two entries differ only in the upper voltage, 10000V or 16000V. Lines with
// characters outside ASCII go through PANEL_TEXT; plain ones need no conversion.
constexpr auto HL_ENGLISH = std::to_array<const char*>({
    "- Charging voltage : 2000V .. 10000V     ",
    "- Charging voltage : 2000V .. 16000V     ",
    "- Pulse polarity: positive/negative      ",
    "- Total number of discharges: 1..29999   ",
    "- Discharge type                         ",
    "- Interval between two pulses: 0.05..30s ",
    "- Count every pulse or discharges only   ",
    "- Trigger mode:  auto/manual             ",
    PANEL_TEXT("- Select a ramp type with ↑/↓            "),
    "- Increment/decrement after x pulses     ",
    "- Ramp start value.                      ",
    "- Ramp stop value.                       ",
    "- Ramp step value                        ",
});
// The groups are passed in the order of ESD_PLACES, with EMPTY3 in the ML4 place.
constexpr ModeTextLanguage ENGLISH = ModeTextLanguageOf(ESD_PLACES, ML3, EMPTY3, ML5_ENGLISH, ML6_ENGLISH, MS_ENGLISH, HL_ENGLISH);

// German
constexpr auto ML5_GERMAN = std::to_array<const char*>({"", PANEL_TEXT(" → Start mit Polarität                  "), PANEL_TEXT(" → von          auf                     ")});
// "Stufe" is indented by two blanks instead of three so that it ends at offset 7 like the English
// "step" and leaves the same gap for the value.
constexpr auto ML6_GERMAN = std::to_array<const char*>({"", "   Polwechsel nach je           Pulsen  ", "  Stufe         nach je         Pulsen  "});
constexpr auto MS_GERMAN = std::to_array<const char*>({
    PANEL_TEXT("→ Not Aus :"),
    PANEL_TEXT("→ ESD Status :"),
    PANEL_TEXT("→ ESD nicht bereit: max 3 NEB7200."),
    PANEL_TEXT("→ Bitte kontaktieren Sie uns."),
});
// Width counts characters on the panel, not bytes in the source: "ä" or "↑" is one column although
// it takes several bytes in UTF-8.
constexpr auto HL_GERMAN = std::to_array<const char*>({
    "- Ladespannung : 2000V .. 10000V         ",
    "- Ladespannung : 2000V .. 16000V         ",
    PANEL_TEXT("- Pulspolarität: positiv/negativ         "),
    "- Anzahl Entladungen: 1..29999           ",
    "- Entladungsart                          ",
    "- Abstand zweier Pulse: 0.05..30s        ",
    PANEL_TEXT("- Jeden Puls oder nur Entladungen zählen "),
    "- Triggerart:  auto/manuell              ",
    PANEL_TEXT("- Rampenart mit ↑/↓ wählen               "),
    PANEL_TEXT("- Erhöhen/Verringern nach x Pulsen       "),
    "- Startwert der Rampe.                   ",
    "- Stoppwert der Rampe.                   ",
    "- Schrittweite der Rampe                 ",
});
constexpr ModeTextLanguage GERMAN = ModeTextLanguageOf(ESD_PLACES, ML3, EMPTY3, ML5_GERMAN, ML6_GERMAN, MS_GERMAN, HL_GERMAN);

// French
constexpr auto ML5_FRENCH = std::to_array<const char*>({"", PANEL_TEXT(" → début avec la polarité               "), PANEL_TEXT(" → de           à                       ")});
// "impuls." is shortened to fit: from offset 32 its 7 characters leave one blank before the end of
// the 40 columns.
constexpr auto ML6_FRENCH = std::to_array<const char*>({"", "   changer pol. toutes les      impuls. ", "   pas          toutes les      impuls. "});
constexpr auto MS_FRENCH = std::to_array<const char*>({
    PANEL_TEXT("→ Arrêt d'urgence :"),
    PANEL_TEXT("→ Etat ESD :"),
    PANEL_TEXT("→ ESD pas prêt: limité à 3 NEB7200."),
    PANEL_TEXT("→ Veuillez nous contacter."),
});
// The line for the increment after x pulses fills 40 of the 41 columns, so a longer wording there
// would need cutting elsewhere in the line.
constexpr auto HL_FRENCH = std::to_array<const char*>({
    "- Tension de charge : 2000V .. 10000V    ",
    "- Tension de charge : 2000V .. 16000V    ",
    PANEL_TEXT("- Polarité: positive/négative            "),
    PANEL_TEXT("- Nombre total de décharges: 1..29999    "),
    PANEL_TEXT("- Type de décharge                       "),
    "- Intervalle entre impulsions: 0.05..30s ",
    PANEL_TEXT("- Compter chaque impulsion ou décharges  "),
    PANEL_TEXT("- Déclenchement: auto/manuel             "),
    PANEL_TEXT("- Choisir un type de rampe avec ↑/↓      "),
    PANEL_TEXT("- Incrément/décrément après x impulsions "),
    PANEL_TEXT("- Valeur de début de rampe.              "),
    "- Valeur de fin de rampe.                ",
    "- Valeur du pas de rampe                 ",
});
constexpr ModeTextLanguage FRENCH = ModeTextLanguageOf(ESD_PLACES, ML3, EMPTY3, ML5_FRENCH, ML6_FRENCH, MS_FRENCH, HL_FRENCH);

// Italian
constexpr auto ML5_ITALIAN = std::to_array<const char*>({"", PANEL_TEXT(" → inizio con polarità                  "), PANEL_TEXT(" → da           a                       ")});
// "passo" has the shorter indent for the same reason as the German "Stufe": the value gap starts
// at offset 7.
constexpr auto ML6_ITALIAN = std::to_array<const char*>({"", "   cambio pol. dopo ogni        impulsi ", "  passo         dopo ogni       impulsi "});
constexpr auto MS_ITALIAN = std::to_array<const char*>({
    PANEL_TEXT("→ Arresto di emergenza :"),
    PANEL_TEXT("→ Stato ESD :"),
    PANEL_TEXT("→ ESD non pronto: max 3 NEB7200."),
    PANEL_TEXT("→ Vi preghiamo di contattarci."),
});
constexpr auto HL_ITALIAN = std::to_array<const char*>({
    "- Tensione di carica : 2000V .. 10000V   ",
    "- Tensione di carica : 2000V .. 16000V   ",
    PANEL_TEXT("- Polarità impulso: positiva/negativa    "),
    "- Numero totale di scariche: 1..29999    ",
    "- Tipo di scarica                        ",
    "- Intervallo tra due impulsi: 0.05..30s  ",
    "- Contare ogni impulso o solo scariche   ",
    "- Modo di trigger: auto/manuale          ",
    PANEL_TEXT("- Scegliere il tipo di rampa con ↑/↓     "),
    "- Aumentare/diminuire dopo x impulsi     ",
    "- Valore iniziale della rampa.           ",
    "- Valore finale della rampa.             ",
    "- Passo della rampa                      ",
});
constexpr ModeTextLanguage ITALIAN = ModeTextLanguageOf(ESD_PLACES, ML3, EMPTY3, ML5_ITALIAN, ML6_ITALIAN, MS_ITALIAN, HL_ITALIAN);

// Spanish
constexpr auto ML5_SPANISH = std::to_array<const char*>({"", PANEL_TEXT(" → inicio con polaridad                 "), PANEL_TEXT(" → de           a                       ")});
// "cada" is short, so 12 blanks follow it to bring "pulsos" to offset 32.
constexpr auto ML6_SPANISH = std::to_array<const char*>({"", "   cambiar pol. cada            pulsos  ", "   paso         cada            pulsos  "});
constexpr auto MS_SPANISH = std::to_array<const char*>({
    PANEL_TEXT("→ Parada de emergencia :"),
    PANEL_TEXT("→ Estado ESD :"),
    PANEL_TEXT("→ ESD no listo: limitado a 3 NEB7200."),
    PANEL_TEXT("→ Por favor, contáctenos."),
});
constexpr auto HL_SPANISH = std::to_array<const char*>({
    PANEL_TEXT("- Tensión de carga : 2000V .. 10000V     "),
    PANEL_TEXT("- Tensión de carga : 2000V .. 16000V     "),
    "- Polaridad: positiva/negativa           ",
    PANEL_TEXT("- Número total de descargas: 1..29999    "),
    "- Tipo de descarga                       ",
    "- Intervalo entre dos pulsos: 0.05..30s  ",
    "- Contar cada pulso o solo descargas     ",
    "- Modo de disparo: auto/manual           ",
    PANEL_TEXT("- Elegir un tipo de rampa con ↑/↓        "),
    "- Aumentar/disminuir tras x pulsos       ",
    "- Valor inicial de la rampa.             ",
    "- Valor final de la rampa.               ",
    "- Valor del paso de la rampa             ",
});
constexpr ModeTextLanguage SPANISH = ModeTextLanguageOf(ESD_PLACES, ML3, EMPTY3, ML5_SPANISH, ML6_SPANISH, MS_SPANISH, HL_SPANISH);
// The records carry no language name, so their order here is what links a language number to its
// texts; a new language must not shift the existing ones.
constexpr ModeTexts ESD_TEXTS = {
    .table = EsdStringStruct,
    .places = ESD_PLACES,
    .languages = {&ENGLISH, &GERMAN, &FRENCH, &ITALIAN, &SPANISH},
};

}  // namespace

// Each of these six loaders refreshes one group and leaves the others as they are, so a mix of
// languages is possible until all groups are loaded. The result is the constant 1 and says nothing
// about the language number.
int EsdStringLoadML3(int language) { ModeTextsLoadGroup(&ESD_TEXTS, STRING_ML3, language); return 1; }
int EsdStringLoadML4(int language) { ModeTextsLoadGroup(&ESD_TEXTS, STRING_ML4, language); return 1; }
int EsdStringLoadML5(int language) { ModeTextsLoadGroup(&ESD_TEXTS, STRING_ML5, language); return 1; }
int EsdStringLoadML6(int language) { ModeTextsLoadGroup(&ESD_TEXTS, STRING_ML6, language); return 1; }
int EsdStringLoadMS(int language) { ModeTextsLoadGroup(&ESD_TEXTS, STRING_MS, language); return 1; }
int EsdStringLoadHL(int language) { ModeTextsLoadGroup(&ESD_TEXTS, STRING_HL, language); return 1; }

// Loads all groups at once, which makes it the call to use at start and on a change of language.
int EsdStringInit(int language) {
  ModeTextsLoad(&ESD_TEXTS, language);
  return 1;
}

// All group getters below end here. The language is no argument: it is whatever was loaded last.
const char* EsdStringGet(int id, int group) { return ModeTextsGet(&ESD_TEXTS, id, group); }
const char* EsdStringGetML3(int id) { return EsdStringGet(id, STRING_ML3); }
const char* EsdStringGetML4(int id) { return EsdStringGet(id, STRING_ML4); }
const char* EsdStringGetML5(int id) { return EsdStringGet(id, STRING_ML5); }
const char* EsdStringGetML6(int id) { return EsdStringGet(id, STRING_ML6); }
const char* EsdStringGetMS(int id) { return EsdStringGet(id, STRING_MS); }
const char* EsdStringGetHL(int id) { return EsdStringGet(id, STRING_HL); }
