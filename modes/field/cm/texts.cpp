// The common-mode test mode's display texts in the five languages: CmStringStruct, the texts of the current
// language (the not-ready messages and the help lines of the CM menus; the mode has no screen lines of its
// own), loaded and read through the shared mode texts. Texts in the panel's code page; every help line is
// 41 characters. The timing and sweep messages and the sweep-point help lines are English in every
// language.
#include "modes/field/cm/cm.h"

#include "modes/common/texts.h"

// Holds pointers only, for one language at a time. They are null until CmStringInit or the two
// loaders with work to do have run, so loading has to come before the first text is asked for.
const char* CmStringStruct[CM_TEXT_COUNT];

namespace {

// The sizes of the six groups in order: none for the four kinds of screen lines, then 15 messages
// and 24 help lines. They have to agree with the arrays below, so a text added to a group means a
// new count here and one more entry in that group for all five languages.
constexpr ModeTextPlaces CM_PLACES = ModeTextPlacesOf(0, 0, 0, 0, 15, 24);
// Stands for the four groups of screen lines in each language below and matches their size of 0.
constexpr std::array<const char*, 0> NONE = {};
// Marks a place whose text is the English one at the same position. It keeps the place occupied,
// so leaving it out would shift the texts after it.
constexpr const char* EN = TEXT_AS_ENGLISH;

// English
constexpr auto MS_ENGLISH = std::to_array<const char*>({
    PANEL_TEXT("→ No EXT-NEB7200 C-SHORT and VS7."),
    PANEL_TEXT("→ EXT-NEB7200 C disconnected."),
    PANEL_TEXT("→ Please connect VS7."),
    PANEL_TEXT("→ Select: Pwr1 No and Pwr2 No."),
    PANEL_TEXT("→ EUT Power must be OFF."),
    PANEL_TEXT("→ VS7 not connected or wrong SN"),
    PANEL_TEXT("→ CM Sweep Timing Error: t8<t7"),
    PANEL_TEXT("→ CM Sweep Timing Error: t7<t6"),
    PANEL_TEXT("→ CM Sweep Timing Error: t6<t5"),
    PANEL_TEXT("→ CM Sweep Timing Error: t5<t4"),
    PANEL_TEXT("→ CM Sweep Timing Error: t4<t3"),
    PANEL_TEXT("→ CM Sweep Timing Error: t3<t2"),
    PANEL_TEXT("→ CM Sweep Timing Error: t2<t1"),
    PANEL_TEXT("→ CM Sweep Error: Only one Point"),
    PANEL_TEXT("→ CM Sweep Error: No Points"),
});
// A help line is found by its position, so the order is the same in each language. Padding counts
// characters as the panel shows them, not bytes in the source, where an accented letter can take
// more than one. Lines with such letters go through PANEL_TEXT; plain ASCII lines can stand as
// they are.
constexpr auto HL_ENGLISH = std::to_array<const char*>({
    "- Disturbance voltage : 1 .. 35V         ",
    "- Disturbance voltage : 0.1 .. 35V       ",
    "- 1..35V (Higher with external source)   ",
    "- Select power frequency.                ",
    "- Select frequency in range: 0 .. 150kHz ",
    "- Select frequency in range: 0 .. 999Hz  ",
    "- Disturbance rep. : automatic or manual ",
    "- Test-time: 1sec .. 30000sec.           ",
    "- Test type: Mains freq. or Freq. Range  ",
    "- Mains freq. Mode: Short or Continuous. ",
    "- Frequency mode: Fix or Sweep.          ",
    "- Duration of short disturbance: 1..10s  ",
    "- Disturbance repetition: 2..9999s       ",
    "- Disturbance voltage :  30 .. 330V      ",
    "- Steps: +/- 2 .. 10% of last value      ",
    "- Time: 10 .. 1000s per decade           ",
    "- Internal or external module            ",
    "- Duration of short disturbance: 1..999s ",
    "- Disturbance repetition: 1..6000s       ",
    "- Number of Cycles : 1..99               ",
    "- absolute time of Point: 0..29999sec    ",
    "- absolute frequence of Point: 0..150kHz ",
    "- absolute Voltage of Point: 0.10..35.00V",
    "- Switch Sweep-Point on/off              ",
});
// Joins the groups of one language in the order of CM_PLACES: four empty ones, the messages, the
// help lines. English has to be complete, with no EN entry, because the other languages fall back
// on it.
constexpr ModeTextLanguage ENGLISH =
    ModeTextLanguageOf(CM_PLACES, NONE, NONE, NONE, NONE, MS_ENGLISH, HL_ENGLISH);

// German
constexpr auto MS_GERMAN = std::to_array<const char*>({
    PANEL_TEXT("→ Kein EXT-NEB7200 C-SHORT und VS7."),
    PANEL_TEXT("→ EXT-NEB7200 C ausgesteckt."),
    PANEL_TEXT("→ Bitte VS7 anschliessen."),
    PANEL_TEXT("→ Wählen: Pwr1 No und Pwr2 No."),
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
});
// The first 19 lines are translated; the last five, for cycles and sweep points, are English.
// Words such as "Stoerspannung" are spelled without umlauts and so need no PANEL_TEXT.
constexpr auto HL_GERMAN = std::to_array<const char*>({
    "- Stoerspannung : 1 .. 35V               ",
    "- Stoerspannung : 0.1 .. 35V             ",
    PANEL_TEXT("- 1..35V (höher mit externer Quelle)     "),
    PANEL_TEXT("- Netzfrequenz wählen.                   "),
    "- Frequenz im Bereich: 0 .. 150kHz       ",
    "- Frequenz im Bereich: 0 .. 999Hz        ",
    "- Stoerwiederholung: automatisch/manuell ",
    "- Testzeit: 1s .. 30000s.                ",
    "- Testart: Netzfreq. oder Freq.-Bereich  ",
    "- Netzfrequenz-Modus: Kurz oder Dauernd. ",
    "- Frequenzmodus: Fest oder Sweep.        ",
    "- Dauer der Kurzstoerung: 1..10s         ",
    "- Stoerwiederholung: 2 ... 9999s         ",
    "- Stoerspannung :  30 .. 330V            ",
    "- Schritte: +/- 2 .. 10% vom letzten Wert",
    "- Zeit: 10 .. 1000s pro Dekade           ",
    "- Internes oder externes Modul           ",
    "- Dauer der Kurzstoerung: 1..999s        ",
    "- Stoerwiederholung: 1 ... 6000s         ",
    EN,
    EN,
    EN,
    EN,
    EN,
});
constexpr ModeTextLanguage GERMAN =
    ModeTextLanguageOf(CM_PLACES, NONE, NONE, NONE, NONE, MS_GERMAN, HL_GERMAN);

// French
constexpr auto MS_FRENCH = std::to_array<const char*>({
    PANEL_TEXT("→ Pas de EXT-NEB7200 C-SHORT et VS7."),
    PANEL_TEXT("→ EXT-NEB7200 C déconnecté."),
    PANEL_TEXT("→ Connecter le VS7 SVP."),
    PANEL_TEXT("→ Choisir: Pwr1 No et Pwr2 No."),
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
});
// Filled like the German list, with 19 translated lines and the last five English. The accents
// make most of these lines depend on PANEL_TEXT, so a changed line must be padded by its visible
// length.
constexpr auto HL_FRENCH = std::to_array<const char*>({
    "- Tension perturbatrice : 1 .. 35V       ",
    "- Tension perturbatrice : 0.1 .. 35V     ",
    "- 1..35V (plus avec source externe)      ",
    PANEL_TEXT("- Choisir la fréquence réseau.           "),
    PANEL_TEXT("- Fréquence dans la plage: 0 .. 150kHz   "),
    PANEL_TEXT("- Fréquence dans la plage: 0 .. 999Hz    "),
    PANEL_TEXT("- Répétition: automatique ou manuelle    "),
    PANEL_TEXT("- Durée test: 1s .. 30000s.              "),
    PANEL_TEXT("- Type: fréq. réseau ou plage de fréq.   "),
    PANEL_TEXT("- Mode réseau: Court ou Continu.         "),
    PANEL_TEXT("- Mode fréquence: Fixe ou Balayage.      "),
    PANEL_TEXT("- Durée perturbation courte: 1..10s      "),
    PANEL_TEXT("- Répétition perturbation: 2..9999s      "),
    "- Tension perturbatrice :  30 .. 330V    ",
    "- Pas: +/- 2 .. 10% de la valeur         ",
    PANEL_TEXT("- Temps: 10 .. 1000s par décade          "),
    "- Module interne ou externe              ",
    PANEL_TEXT("- Durée perturbation courte: 1..999s     "),
    PANEL_TEXT("- Répétition perturbation: 1..6000s      "),
    EN,
    EN,
    EN,
    EN,
    EN,
});
constexpr ModeTextLanguage FRENCH =
    ModeTextLanguageOf(CM_PLACES, NONE, NONE, NONE, NONE, MS_FRENCH, HL_FRENCH);

// Italian
constexpr auto MS_ITALIAN = std::to_array<const char*>({
    EN,
    PANEL_TEXT("→ EXT-NEB7200 C scollegato."),
    PANEL_TEXT("→ Collegare il VS7."),
    PANEL_TEXT("→ Scegliere: Pwr1 No e Pwr2 No."),
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
});
// Besides the last five, the lines for steps, time per decade and module choice are English. Their
// three entries in the middle must stay, as they keep the two lines after them, burst duration
// 1..999s and repetition 1..6000s, at places 18 and 19.
constexpr auto HL_ITALIAN = std::to_array<const char*>({
    "- Tensione di disturbo : 1 .. 35V        ",
    "- Tensione di disturbo : 0.1 .. 35V      ",
    PANEL_TEXT("- 1..35V (più con sorgente esterna)      "),
    "- Scegliere la frequenza di rete.        ",
    "- Frequenza nel campo: 0 .. 150kHz       ",
    "- Frequenza nel campo: 0 .. 999Hz        ",
    "- Ripetizione: automatica o manuale      ",
    "- Durata test: 1s .. 30000s.             ",
    "- Tipo: freq. di rete o campo di freq.   ",
    "- Modo rete: Breve o Continuo.           ",
    "- Modo frequenza: Fisso o Sweep.         ",
    "- Durata disturbo breve: 1..10s          ",
    "- Ripetizione disturbo: 2..9999s         ",
    "- Tensione di disturbo :  30 .. 330V     ",
    EN,
    EN,
    EN,
    "- Durata disturbo breve: 1..999s         ",
    "- Ripetizione disturbo: 1..6000s         ",
    EN,
    EN,
    EN,
    EN,
    EN,
});
constexpr ModeTextLanguage ITALIAN =
    ModeTextLanguageOf(CM_PLACES, NONE, NONE, NONE, NONE, MS_ITALIAN, HL_ITALIAN);

// Spanish
constexpr auto MS_SPANISH = std::to_array<const char*>({
    EN,
    PANEL_TEXT("→ EXT-NEB7200 C desconectado."),
    PANEL_TEXT("→ Conecte el VS7."),
    PANEL_TEXT("→ Elegir: Pwr1 No y Pwr2 No."),
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
});
// Has its English entries at the same places as the Italian list: 15 to 17 and the last five.
constexpr auto HL_SPANISH = std::to_array<const char*>({
    PANEL_TEXT("- Tensión perturbadora : 1 .. 35V        "),
    PANEL_TEXT("- Tensión perturbadora : 0.1 .. 35V      "),
    PANEL_TEXT("- 1..35V (más con fuente externa)        "),
    "- Elegir la frecuencia de red.           ",
    "- Frecuencia en el rango: 0 .. 150kHz    ",
    "- Frecuencia en el rango: 0 .. 999Hz     ",
    PANEL_TEXT("- Repetición: automática o manual        "),
    PANEL_TEXT("- Duración test: 1s .. 30000s.           "),
    "- Tipo: frec. de red o rango de frec.    ",
    "- Modo red: Corto o Continuo.            ",
    "- Modo frecuencia: Fijo o Barrido.       ",
    PANEL_TEXT("- Duración perturbación corta: 1..10s    "),
    PANEL_TEXT("- Repetición perturbación: 2..9999s      "),
    PANEL_TEXT("- Tensión perturbadora :  30 .. 330V     "),
    EN,
    EN,
    EN,
    PANEL_TEXT("- Duración perturb. corta: 1..999s       "),
    PANEL_TEXT("- Repetición perturbación: 1..6000s      "),
    EN,
    EN,
    EN,
    EN,
    EN,
});
constexpr ModeTextLanguage SPANISH =
    ModeTextLanguageOf(CM_PLACES, NONE, NONE, NONE, NONE, MS_SPANISH, HL_SPANISH);

// Ties the table to its sizes and its sources. The languages are listed as English, German,
// French, Italian, Spanish, and the language number given to the loaders has to follow that order.
constexpr ModeTexts CM_TEXTS = {
    .table = CmStringStruct,
    .places = CM_PLACES,
    .languages = {&ENGLISH, &GERMAN, &FRENCH, &ITALIAN, &SPANISH},
};

}  // namespace

// The mode has no screen lines of its own: their loaders and getters have nothing to do.
int CmStringLoadML3(int) { return 1; }
int CmStringLoadML4(int) { return 1; }
int CmStringLoadML5(int) { return 1; }
int CmStringLoadML6(int) { return 1; }
// Loads the messages alone; the help lines keep the language they had until CmStringLoadHL is
// called too. It returns 1 in any case, like the empty loaders above.
int CmStringLoadMS(int language) { ModeTextsLoadGroup(&CM_TEXTS, STRING_MS, language); return 1; }
int CmStringLoadHL(int language) { ModeTextsLoadGroup(&CM_TEXTS, STRING_HL, language); return 1; }

// Loads both groups that have texts with one language number, so messages and help lines cannot
// end up in different languages. The loaders for screen lines are left out, as they would do
// nothing. To change the language, call it again with the new number.
int CmStringInit(int language) {
  CmStringLoadMS(language);
  CmStringLoadHL(language);
  return 1;
}

// The one way into the loaded table: the id counts within the group and not over the whole table,
// so the same id gives a message or a help line depending on the group. The two getters at the end
// only fix the group.
const char* CmStringGet(int id, int group) { return ModeTextsGet(&CM_TEXTS, id, group); }
// An empty text and not a null pointer, so a caller can print or measure the result without a
// check.
const char* CmStringGetML3(int) { return ""; }
const char* CmStringGetML4(int) { return ""; }
const char* CmStringGetML5(int) { return ""; }
const char* CmStringGetML6(int) { return ""; }
// The sweep messages run from t8<t7 down to t2<t1, followed by one point and no points.
// SweepReadiness counts back from the last in the same way: the pair t2<t1 is CM_MENU_NO_POINT -
// 2, and its text is the 13th of 15. A reordering on one side has to be made on the other.
const char* CmStringGetMS(int id) { return CmStringGet(id, STRING_MS); }
// The running screen takes the help lines for voltage, kHz and Hz from here when it binds the live
// fields of a fixed-frequency test, so they come in the language loaded at that moment.
const char* CmStringGetHL(int id) { return CmStringGet(id, STRING_HL); }
