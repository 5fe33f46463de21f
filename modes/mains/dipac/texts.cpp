// The AC voltage dip test mode's display texts in the five languages: DipStringStruct, the texts of the
// current language (screen lines 3 to 6, messages, help lines), loaded and read through the shared mode
// texts. Texts in the panel's code page; every help line is 41 characters, the synchronisation and ramp
// lines 40 with their value columns blank.
#include "modes/mains/dipac/dipac.h"

#include "modes/common/texts.h"

const char* DipStringStruct[DIP_TEXT_COUNT];

namespace {

constexpr ModeTextPlaces DIP_PLACES = ModeTextPlacesOf(3, 3, 3, 3, 9, 18);
constexpr auto EMPTY3 = std::to_array<const char*>({"", "", ""});
// Messages 8 and 9 read the same in every language.
constexpr const char* MS_NEED_VARIAC = PANEL_TEXT("→ Please select Power2: Variac!");
constexpr const char* MS_PWR1_NO = PANEL_TEXT("→ PWR1 selection is NO!");

// English
constexpr auto ML3_ENGLISH = std::to_array<const char*>({" DIPS Power Synchronisation :           ", " TRIGGER", ""});
// The words sit at fixed columns so that values can go into the blanks between them: "from" starts
// at column 4 and "to" at column 18, in a line of 40. Every translation keeps both starting
// columns.
constexpr auto ML5_ENGLISH = std::to_array<const char*>({"", "", PANEL_TEXT(" → from          to                     ")});
// Lines up with the range line above it: "step" at column 4, "after every" at column 18, "DIPs" at
// column 33. A translated word may grow only into the blanks behind it, never move the next word.
constexpr auto ML6_ENGLISH = std::to_array<const char*>({"", "", "   step          after every    DIPs    "});
// A message is known only by its position, so all languages must list the same nine meanings in
// the same order. Unlike the help lines these are not padded; the longest in any language has 31
// characters.
constexpr auto MS_ENGLISH = std::to_array<const char*>({
    "First DIP",
    PANEL_TEXT("→ Emergency stop :"),
    PANEL_TEXT("→ No coupling path :"),
    PANEL_TEXT("→ Duration < 1 period"),
    PANEL_TEXT("→ Please connect PWR1/PWR2!"),
    PANEL_TEXT("→ Duration fault with synchro"),
    PANEL_TEXT("→ Ready to run"),
    MS_NEED_VARIAC,
    MS_PWR1_NO,
});
// Order is the link between a help line and its subject, so entry 4 is the dip duration in every
// language. Blanks fill each text to the common width: "- Select type of DIP" has 20 characters
// and gets 21 blanks. The limits 1 to 29999 are plain text repeated in all five languages and do
// not follow a change of the parameter ranges.
constexpr auto HL_ENGLISH = std::to_array<const char*>({
    "- Percentage of power voltage during DIP ",
    "- Test-time: 1sec .. 29999sec            ",
    "- Select type of DIP                     ",
    "- Duration of DIP :  1ms .. 29999ms      ",
    "- Number of DIPs after every repetition  ",
    "- Time between two DIPs                  ",
    "- DIP begin angle                        ",
    "- DIP end angle                          ",
    "- Select if 2nd DIP                      ",
    "- Trigger mode:  auto/manual             ",
    "- Does not close PWR2 switch while DIP   ",
    "- Output on EUT POWER or PFS-SRC (Ext.)  ",
    "- Select sequence of coupling path       ",
    PANEL_TEXT("- Select a ramp type with ↑/↓            "),
    "- Ramp start value.                      ",
    "- Ramp stop value.                       ",
    "- Ramp step value                        ",
    "- Increment/decrement after x DIPs       ",
});
// The argument order decides which group an array becomes. The four screen line arrays share one
// type, three text pointers, so their type does not reveal two of them being swapped.
constexpr ModeTextLanguage ENGLISH =
    ModeTextLanguageOf(DIP_PLACES, ML3_ENGLISH, EMPTY3, ML5_ENGLISH, ML6_ENGLISH, MS_ENGLISH, HL_ENGLISH);

// German
constexpr auto ML3_GERMAN = std::to_array<const char*>({" DIPS Netzsynchronization :             ", " TRIGGER", ""});
constexpr auto ML5_GERMAN = std::to_array<const char*>({"", "", PANEL_TEXT(" → von           auf                    ")});
// "Stufe" is the longest first word, with "passo", and ends at column 8, which leaves columns 9 to
// 17 blank in every language.
constexpr auto ML6_GERMAN = std::to_array<const char*>({"", "", "   Stufe         nach je        DIPs    "});
constexpr auto MS_GERMAN = std::to_array<const char*>({
    "Erster DIP",
    PANEL_TEXT("→ Nothalt :"),
    PANEL_TEXT("→ Kein Koppelpfad :"),
    PANEL_TEXT("→ Dauer < 1 Periode"),
    PANEL_TEXT("→ Bitte PWR1/PWR2 anschliessen!"),
    PANEL_TEXT("→ Dauer passt nicht zur Synchro"),
    PANEL_TEXT("→ Betriebsbereit"),
    MS_NEED_VARIAC,
    MS_PWR1_NO,
});
constexpr auto HL_GERMAN = std::to_array<const char*>({
    PANEL_TEXT("- Prozent der Netzspannung während DIP   "),
    "- Testzeit: 1s .. 29999s                 ",
    PANEL_TEXT("- DIP-Art wählen                         "),
    "- Dauer des DIP :  1ms .. 29999ms        ",
    "- Anzahl DIPs bei jeder Wiederholung     ",
    "- Zeit zwischen zwei DIPs                ",
    "- DIP-Anfangswinkel                      ",
    "- DIP-Endwinkel                          ",
    PANEL_TEXT("- Zweiten DIP wählen                     "),
    "- Triggerart:  auto/manuell              ",
    PANEL_TEXT("- PWR2-Schalter während DIP offen        "),
    "- Ausgang auf EUT POWER oder PFS-SRC     ",
    PANEL_TEXT("- Reihenfolge der Koppelpfade wählen     "),
    PANEL_TEXT("- Rampenart mit ↑/↓ wählen               "),
    "- Startwert der Rampe.                   ",
    "- Stoppwert der Rampe.                   ",
    "- Schrittweite der Rampe                 ",
    "- Schritt nach x DIPs                    ",
});
constexpr ModeTextLanguage GERMAN =
    ModeTextLanguageOf(DIP_PLACES, ML3_GERMAN, EMPTY3, ML5_GERMAN, ML6_GERMAN, MS_GERMAN, HL_GERMAN);

// French
constexpr auto ML3_FRENCH = std::to_array<const char*>({" DIPS syncro reseau :                   ", " TRIGGER", ""});
constexpr auto ML5_FRENCH = std::to_array<const char*>({"", "", PANEL_TEXT(" → de            à                      ")});
// "après chaque" takes 12 characters, columns 18 to 29, so only columns 30 to 32 stay blank before
// "DIPs". This is the narrowest gap of the five languages and bounds the width of a value shown
// there.
constexpr auto ML6_FRENCH = std::to_array<const char*>({"", "", PANEL_TEXT("   pas           après chaque   DIPs    ")});
constexpr auto MS_FRENCH = std::to_array<const char*>({
    "Premier DIP",
    PANEL_TEXT("→ Arret d'urgence :"),
    PANEL_TEXT("→ Aucun chemin :"),
    PANEL_TEXT("→ Durée < 1 période"),
    PANEL_TEXT("→ Connecter PWR1/PWR2 SVP!"),
    PANEL_TEXT("→ Durée incompatible synchro"),
    PANEL_TEXT("→ Prêt"),
    MS_NEED_VARIAC,
    MS_PWR1_NO,
});
// Count the width in characters, not in source bytes. "- Nombre de DIPs à chaque répétition" has
// 36 characters and 5 blanks, 41 in all, although its three accented letters make it 44 bytes in
// UTF-8.
constexpr auto HL_FRENCH = std::to_array<const char*>({
    "- Pourcentage de la tension pendant DIP  ",
    PANEL_TEXT("- Durée test: 1s .. 29999s               "),
    "- Choisir le type de DIP                 ",
    PANEL_TEXT("- Durée du DIP :  1ms .. 29999ms         "),
    PANEL_TEXT("- Nombre de DIPs à chaque répétition     "),
    "- Temps entre deux DIPs                  ",
    PANEL_TEXT("- Angle de début du DIP                  "),
    "- Angle de fin du DIP                    ",
    PANEL_TEXT("- Choisir un 2ème DIP                    "),
    PANEL_TEXT("- Déclenchement: auto/manuel             "),
    "- Ne ferme pas PWR2 pendant le DIP       ",
    "- Sortie sur EUT POWER ou PFS-SRC (Ext.) ",
    "- Choisir les chemins de couplage        ",
    PANEL_TEXT("- Choisir un type de rampe avec ↑/↓      "),
    PANEL_TEXT("- Valeur de début de rampe.              "),
    "- Valeur de fin de rampe.                ",
    "- Pas de la rampe                        ",
    PANEL_TEXT("- Pas suivant après x DIPs               "),
});
constexpr ModeTextLanguage FRENCH =
    ModeTextLanguageOf(DIP_PLACES, ML3_FRENCH, EMPTY3, ML5_FRENCH, ML6_FRENCH, MS_FRENCH, HL_FRENCH);

// Italian
constexpr auto ML3_ITALIAN = std::to_array<const char*>({" DIPS sincronismo rete :                ", " TRIGGER", ""});
constexpr auto ML5_ITALIAN = std::to_array<const char*>({"", "", PANEL_TEXT(" → da            a                      ")});
constexpr auto ML6_ITALIAN = std::to_array<const char*>({"", "", "   passo         dopo ogni      DIPs    "});
constexpr auto MS_ITALIAN = std::to_array<const char*>({
    "Primo DIP",
    PANEL_TEXT("→ Arresto di emergenza :"),
    PANEL_TEXT("→ Nessun percorso :"),
    PANEL_TEXT("→ Durata < 1 periodo"),
    PANEL_TEXT("→ Collegare PWR1/PWR2!"),
    PANEL_TEXT("→ Durata errata con sincro"),
    PANEL_TEXT("→ Pronto"),
    MS_NEED_VARIAC,
    MS_PWR1_NO,
});
// The first entry has 40 characters and a single blank, so it has no room for a longer wording.
constexpr auto HL_ITALIAN = std::to_array<const char*>({
    "- Percentuale della tensione durante DIP ",
    "- Durata test: 1s .. 29999s              ",
    "- Scegliere il tipo di DIP               ",
    "- Durata del DIP :  1ms .. 29999ms       ",
    "- Numero di DIP ad ogni ripetizione      ",
    "- Tempo tra due DIP                      ",
    "- Angolo di inizio DIP                   ",
    "- Angolo di fine DIP                     ",
    "- Scegliere un secondo DIP               ",
    "- Modo di trigger: auto/manuale          ",
    "- PWR2 resta aperto durante il DIP       ",
    "- Uscita su EUT POWER o PFS-SRC (Est.)   ",
    "- Scegliere i percorsi di accoppiamento  ",
    PANEL_TEXT("- Scegliere il tipo di rampa con ↑/↓     "),
    "- Valore iniziale della rampa.           ",
    "- Valore finale della rampa.             ",
    "- Passo della rampa                      ",
    "- Passo successivo dopo x DIP            ",
});
constexpr ModeTextLanguage ITALIAN =
    ModeTextLanguageOf(DIP_PLACES, ML3_ITALIAN, EMPTY3, ML5_ITALIAN, ML6_ITALIAN, MS_ITALIAN, HL_ITALIAN);

// Spanish
constexpr auto ML3_SPANISH = std::to_array<const char*>({" DIPS sincronizacion red :              ", " TRIGGER", ""});
constexpr auto ML5_SPANISH = std::to_array<const char*>({"", "", PANEL_TEXT(" → de            a                      ")});
constexpr auto ML6_SPANISH = std::to_array<const char*>({"", "", "   paso          tras cada      DIPs    "});
constexpr auto MS_SPANISH = std::to_array<const char*>({
    "Primer DIP",
    PANEL_TEXT("→ Parada de emergencia :"),
    PANEL_TEXT("→ Sin camino :"),
    PANEL_TEXT("→ Duración < 1 periodo"),
    PANEL_TEXT("→ Conecte PWR1/PWR2!"),
    PANEL_TEXT("→ Duración errónea con sincro"),
    PANEL_TEXT("→ Listo"),
    MS_NEED_VARIAC,
    MS_PWR1_NO,
});
// A text needs PANEL_TEXT as soon as it holds an accent or an arrow, as "tensión" and "Número" do.
// Plain ASCII entries such as "Angulo" go in as ordinary literals.
constexpr auto HL_SPANISH = std::to_array<const char*>({
    PANEL_TEXT("- Porcentaje de la tensión durante DIP   "),
    "- Tiempo test: 1s .. 29999s              ",
    "- Elegir el tipo de DIP                  ",
    PANEL_TEXT("- Duración del DIP :  1ms .. 29999ms     "),
    PANEL_TEXT("- Número de DIPs en cada repetición      "),
    "- Tiempo entre dos DIPs                  ",
    "- Angulo de inicio del DIP               ",
    "- Angulo de fin del DIP                  ",
    "- Elegir un segundo DIP                  ",
    "- Modo de disparo: auto/manual           ",
    "- No cierra PWR2 durante el DIP          ",
    "- Salida en EUT POWER o PFS-SRC (Ext.)   ",
    "- Elegir caminos de acoplamiento         ",
    PANEL_TEXT("- Elegir un tipo de rampa con ↑/↓        "),
    "- Valor inicial de la rampa.             ",
    "- Valor final de la rampa.               ",
    "- Paso de la rampa                       ",
    "- Paso siguiente tras x DIPs             ",
});
constexpr ModeTextLanguage SPANISH =
    ModeTextLanguageOf(DIP_PLACES, ML3_SPANISH, EMPTY3, ML5_SPANISH, ML6_SPANISH, MS_SPANISH, HL_SPANISH);

// The languages carry no name or number of their own; their position in this list is all that
// tells them apart, so a new one belongs at the end. The bundles have static storage, which lets
// their addresses be constants here.
constexpr ModeTexts DIP_TEXTS = {
    .table = DipStringStruct,
    .places = DIP_PLACES,
    .languages = {&ENGLISH, &GERMAN, &FRENCH, &ITALIAN, &SPANISH},
};

}  // namespace

// The six group loaders differ only in the group constant. Each returns 1 whatever the language
// number, so the result tells a caller nothing about whether the texts were found.
int DipStringLoadML3(int language) { ModeTextsLoadGroup(&DIP_TEXTS, STRING_ML3, language); return 1; }
int DipStringLoadML4(int language) { ModeTextsLoadGroup(&DIP_TEXTS, STRING_ML4, language); return 1; }
int DipStringLoadML5(int language) { ModeTextsLoadGroup(&DIP_TEXTS, STRING_ML5, language); return 1; }
int DipStringLoadML6(int language) { ModeTextsLoadGroup(&DIP_TEXTS, STRING_ML6, language); return 1; }
int DipStringLoadMS(int language) { ModeTextsLoadGroup(&DIP_TEXTS, STRING_MS, language); return 1; }
int DipStringLoadHL(int language) { ModeTextsLoadGroup(&DIP_TEXTS, STRING_HL, language); return 1; }

// Names no group, unlike the loaders above, and so serves as the full load for a language. It also
// returns 1 in every case.
int DipStringInit(int language) {
  ModeTextsLoad(&DIP_TEXTS, language);
  return 1;
}

// All the getters below end here. The id counts within its group, not across the whole table, and
// both arguments go on unchecked, so the handling of an id out of range rests with ModeTextsGet.
const char* DipStringGet(int id, int group) { return ModeTextsGet(&DIP_TEXTS, id, group); }
const char* DipStringGetML3(int id) { return DipStringGet(id, STRING_ML3); }
const char* DipStringGetML4(int id) { return DipStringGet(id, STRING_ML4); }
const char* DipStringGetML5(int id) { return DipStringGet(id, STRING_ML5); }
const char* DipStringGetML6(int id) { return DipStringGet(id, STRING_ML6); }
const char* DipStringGetMS(int id) { return DipStringGet(id, STRING_MS); }
const char* DipStringGetHL(int id) { return DipStringGet(id, STRING_HL); }
