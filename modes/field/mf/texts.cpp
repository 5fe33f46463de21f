// The magnetic field test mode's display texts in the five languages: MfStringStruct, its messages and help
// lines of the current language (it has no screen lines of its own), read through the shared mode texts.
// Texts in the panel's code page; every help line is 41 characters.
#include "modes/common/texts.h"
#include "modes/field/mf/mf.h"

// Five sets of constant texts, one per language, are described by MF_TEXTS, and a load points this
// table at the set of the language asked for. MfStringInit loads the whole set, MfStringLoadMS and
// MfStringLoadHL one group of it. The getters take no language: they read what was loaded last, so
// a load has to come before the first read. Until then the entries are null, as the table has
// static storage.
const char* MfStringStruct[MF_TEXT_COUNT];

namespace {

// Sizes of the text groups: four messages and three help lines, 4 + 3 = 7 texts, and 0 for the
// four groups this mode leaves empty. A text added to a group must be added in all five languages
// and counted here.
constexpr ModeTextPlaces MF_PLACES = ModeTextPlacesOf(0, 0, 0, 0, 4, 3);
constexpr std::array<const char*, 0> NONE = {};

// An id carries no language, so a message keeps the same position in all five arrays.
constexpr auto MS_ENGLISH = std::to_array<const char*>({
    PANEL_TEXT("→ Emergency stop :"),
    PANEL_TEXT("→ Please select PWR2 Variac/VS7."),
    PANEL_TEXT("→ Please connect Variac/VS7."),
    PANEL_TEXT("→ Please set PWR2 on."),
});
// Help lines are plain ASCII without PANEL_TEXT, hence spellings without accents further down.
// Trailing blanks bring each to its width: the first has 35 characters and 6 blanks.
constexpr auto HL_ENGLISH = std::to_array<const char*>({
    "- RMS value of power magnetic field      ",
    "- Test-time: 1sec .. 29999sec            ",
    "- Select MF-antenna type                 ",
});
constexpr auto MS_GERMAN = std::to_array<const char*>({
    PANEL_TEXT("→ Not-Aus :"),
    PANEL_TEXT("→ Bitte PWR2: Variac auswaehlen"),
    PANEL_TEXT("→ Bitte Variac/VS7 anschliessen."),
    PANEL_TEXT("→ Bitte PWR2 einschalten."),
});
constexpr auto HL_GERMAN = std::to_array<const char*>({
    "- Effektivwert des Magnetfelds           ",
    "- Testzeit: 1sec .. 29999sec             ",
    "- Typ der MF-Antenne waehlen             ",
});
constexpr auto MS_FRENCH = std::to_array<const char*>({
    PANEL_TEXT("→ Arrêt d'urgence :"),
    PANEL_TEXT("→ Choisir PWR2 Variac/VS7."),
    PANEL_TEXT("→ Connecter Variac/VS7."),
    PANEL_TEXT("→ Mettre PWR2 en marche."),
});
constexpr auto HL_FRENCH = std::to_array<const char*>({
    "- Valeur efficace du champ magnetique    ",
    "- Duree du test: 1s .. 29999s            ",
    "- Choisir le type d'antenne MF           ",
});
constexpr auto MS_ITALIAN = std::to_array<const char*>({
    PANEL_TEXT("→ Arresto di emergenza :"),
    PANEL_TEXT("→ Scegliere PWR2 Variac/VS7."),
    PANEL_TEXT("→ Collegare Variac/VS7."),
    PANEL_TEXT("→ Accendere PWR2."),
});
constexpr auto HL_ITALIAN = std::to_array<const char*>({
    "- Valore efficace del campo magnetico    ",
    "- Durata del test: 1s .. 29999s          ",
    "- Scegliere il tipo di antenna MF        ",
});
constexpr auto MS_SPANISH = std::to_array<const char*>({
    PANEL_TEXT("→ Parada de emergencia :"),
    PANEL_TEXT("→ Elegir PWR2 Variac/VS7."),
    PANEL_TEXT("→ Conectar Variac/VS7."),
    PANEL_TEXT("→ Encender PWR2."),
});
constexpr auto HL_SPANISH = std::to_array<const char*>({
    "- Valor eficaz del campo magnetico       ",
    "- Duracion del ensayo: 1s .. 29999s      ",
    "- Elegir el tipo de antena MF            ",
});

constexpr ModeTextLanguage ENGLISH = ModeTextLanguageOf(MF_PLACES, NONE, NONE, NONE, NONE, MS_ENGLISH, HL_ENGLISH);
constexpr ModeTextLanguage GERMAN = ModeTextLanguageOf(MF_PLACES, NONE, NONE, NONE, NONE, MS_GERMAN, HL_GERMAN);
constexpr ModeTextLanguage FRENCH = ModeTextLanguageOf(MF_PLACES, NONE, NONE, NONE, NONE, MS_FRENCH, HL_FRENCH);
constexpr ModeTextLanguage ITALIAN = ModeTextLanguageOf(MF_PLACES, NONE, NONE, NONE, NONE, MS_ITALIAN, HL_ITALIAN);
constexpr ModeTextLanguage SPANISH = ModeTextLanguageOf(MF_PLACES, NONE, NONE, NONE, NONE, MS_SPANISH, HL_SPANISH);

// Holds addresses of the language objects, which works in a constant because they have static
// storage at namespace scope.
constexpr ModeTexts MF_TEXTS = {
    .table = MfStringStruct,
    .places = MF_PLACES,
    .languages = {&ENGLISH, &GERMAN, &FRENCH, &ITALIAN, &SPANISH},
};

}  // namespace

int MfStringLoadMS(int language) { ModeTextsLoadGroup(&MF_TEXTS, STRING_MS, language); return 1; }
int MfStringLoadHL(int language) { ModeTextsLoadGroup(&MF_TEXTS, STRING_HL, language); return 1; }
int MfStringInit(int language) {
  ModeTextsLoad(&MF_TEXTS, language);
  return 1;
}
// The group is needed beside the id because messages and help lines are numbered separately.
const char* MfStringGet(int id, int group) { return ModeTextsGet(&MF_TEXTS, id, group); }
const char* MfStringGetMS(int id) { return MfStringGet(id, STRING_MS); }
const char* MfStringGetHL(int id) { return MfStringGet(id, STRING_HL); }
