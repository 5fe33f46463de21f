// The EFT/burst test mode's display texts in the five languages: EftStringStruct, the texts of the current
// language (screen lines 3 to 6, messages, help lines), loaded and read through the shared mode texts.
// Texts in the panel's code page; every help line is 41 characters, the ramp line 40 with its value
// columns blank.
#include "modes/impulse/eft/eft.h"

#include "modes/common/texts.h"

// Holds the wording of the mode and lets other code ask for one text by group and id. Constant
// lists for each language sit behind EFT_TEXTS, the descriptor that ties them to the writable
// table EftStringStruct and to the group layout. The load functions pass this descriptor and a
// language number to the shared mode texts to fill the table; the get functions pass it with an id
// and a group to read. A load has to come before the first get: the table has static storage, so
// its entries are null pointers until then.
const char* EftStringStruct[EFT_TEXT_COUNT];

namespace {

// Entries per group in the order ML3, ML4, ML5, ML6, MS, HL: 2 + 2 + 2 + 2 + 7 + 18 = 33 texts.
// The lists of all five languages have these lengths, so one more message means raising the 7 and
// extending five MS lists together, with EFT_TEXT_COUNT leaving room for the sum.
constexpr ModeTextPlaces EFT_PLACES = ModeTextPlacesOf(2, 2, 2, 2, 7, 18);
constexpr auto ML3 = std::to_array<const char*>({" TRIGGER", ""});  // every language
// Serves as both ML4 and ML6 in every language, since the mode has no wording for those lines. The
// two empty strings keep each group at the length that EFT_PLACES gives it.
constexpr auto EMPTY2 = std::to_array<const char*>({"", ""});

// English
constexpr auto ML5_ENGLISH = std::to_array<const char*>({"", PANEL_TEXT(" → from          up to          in      ")});
// An entry's position is its meaning: the same position has to hold the same message in all five
// languages, because callers ask by id and not by wording. The first and third entries end in a
// colon, the others are complete sentences.
constexpr auto MS_ENGLISH = std::to_array<const char*>({
    PANEL_TEXT("→ Emergency stop :"),
    PANEL_TEXT("→ VPeak Ramp: Start > Stop"),
    PANEL_TEXT("→ Spike rate:"),
    PANEL_TEXT("→ Ready to run"),
    PANEL_TEXT("→ No coupling path defined"),
    PANEL_TEXT("→ Repetition < Burst duration"),
    PANEL_TEXT("→ Repetition < 100ms and synchro. ON"),
});
// The first and the last entry both describe the peak voltage, one up to 4400V and one up to
// 5100V, so a reworded voltage help has to be changed in both. The limits are plain text here: a
// changed parameter range does not reach these lines by itself and must be edited in each
// language.
constexpr auto HL_ENGLISH = std::to_array<const char*>({
    "- Peak-voltage: 250V .. 4400V            ",
    "- Pulse polarity: positive/negative      ",
    "- Test-time: 1sec .. 29999sec (per path) ",
    "- Spike frequency: 1.0kHz .. 1000.0kHz   ",
    "- Burst duration:  0.01ms .. 30.0ms      ",
    PANEL_TEXT("- Burst power synchronisation: 0° .. 359°"),
    "- Interval between two bursts: 1..1000ms ",
    "- Output on EUT POWER or IMPULSE OUTPUT  ",
    "- Select sequence of coupling path       ",
    "- Trigger mode:  auto/manual             ",
    "- Power synchronisation of the bursts    ",
    "- Random distribution of the spikes      ",
    PANEL_TEXT("- Select a ramp type with ↑/↓            "),
    "- Ramp start value.                      ",
    "- Ramp stop value.                       ",
    "- Elapsed time from start to end.        ",
    "- Number of spikes per burst             ",
    "- Peak-voltage: 250V .. 5100V            ",
});
// The lists follow the group order of EFT_PLACES. Several have the same length, so swapping ML3
// with ML5, for example, would still have matching sizes but put the texts on the wrong screen
// lines.
constexpr ModeTextLanguage ENGLISH = ModeTextLanguageOf(EFT_PLACES, ML3, EMPTY2, ML5_ENGLISH, EMPTY2, MS_ENGLISH, HL_ENGLISH);

// German
constexpr auto ML5_GERMAN = std::to_array<const char*>({"", PANEL_TEXT(" →  von          bis            in      ")});
// Messages are not padded, so their lengths differ by language. The last one has 38 characters
// here against 36 in English and is the longest of all five languages, which makes it the one to
// measure when a message is given a new place.
constexpr auto MS_GERMAN = std::to_array<const char*>({
    PANEL_TEXT("→ Not-Aus :"),
    PANEL_TEXT("→ VPeak-Rampe: Start > Stopp"),
    PANEL_TEXT("→ Spikerate:"),
    PANEL_TEXT("→ Betriebsbereit"),
    PANEL_TEXT("→ Kein Koppelpfad gewählt"),
    PANEL_TEXT("→ Wiederholung < Burstdauer"),
    PANEL_TEXT("→ Wiederholung < 100ms und Synchro EIN"),
});
constexpr auto HL_GERMAN = std::to_array<const char*>({
    "- Spitzenspannung: 250V .. 4400V         ",
    PANEL_TEXT("- Pulspolarität: positiv/negativ         "),
    "- Testzeit: 1s .. 29999s (pro Pfad)      ",
    "- Spikefrequenz: 1.0kHz .. 1000.0kHz     ",
    "- Burstdauer:  0.01ms .. 30.0ms          ",
    PANEL_TEXT("- Burst-Netzsynchronisation: 0° .. 359°  "),
    "- Abstand zweier Bursts: 1..1000ms       ",
    "- Ausgang auf EUT POWER oder IMPULSE OUT ",
    PANEL_TEXT("- Reihenfolge der Koppelpfade wählen     "),
    "- Triggerart:  auto/manuell              ",
    "- Netzsynchronisation der Bursts         ",
    PANEL_TEXT("- Zufällige Verteilung der Spikes        "),
    PANEL_TEXT("- Rampenart mit ↑/↓ wählen               "),
    "- Startwert der Rampe.                   ",
    "- Stoppwert der Rampe.                   ",
    "- Dauer vom Start bis zum Ende.          ",
    "- Anzahl Spikes pro Burst                ",
    "- Spitzenspannung: 250V .. 5100V         ",
});
// The ramp lines share their value gaps across the languages. Counted from 1, the English words
// leave columns 8 to 17, 23 to 32 and 35 to 40 blank; the shorter "bis" leaves 21 to 32, but a
// value has to stay within 23 to 32 to clear the English and Spanish words too.
constexpr ModeTextLanguage GERMAN = ModeTextLanguageOf(EFT_PLACES, ML3, EMPTY2, ML5_GERMAN, EMPTY2, MS_GERMAN, HL_GERMAN);

// French
constexpr auto ML5_FRENCH = std::to_array<const char*>({"", PANEL_TEXT(" →   de          à              en      ")});
constexpr auto MS_FRENCH = std::to_array<const char*>({
    PANEL_TEXT("→ Arrêt d'urgence :"),
    PANEL_TEXT("→ Rampe VPeak: Début > Fin"),
    PANEL_TEXT("→ Taux spikes:"),
    PANEL_TEXT("→ Prêt"),
    PANEL_TEXT("→ Aucun chemin de couplage"),
    PANEL_TEXT("→ Répétition < Durée burst"),
    PANEL_TEXT("→ Répétition < 100ms et synchro. ON"),
});
// PANEL_TEXT is needed on entries with characters beyond ASCII; pure ASCII entries go without it.
// In UTF-8 the "ê" of the first line takes two bytes, so its 41 characters would be 42 bytes and
// the padding would no longer match the columns.
constexpr auto HL_FRENCH = std::to_array<const char*>({
    PANEL_TEXT("- Tension crête: 250V .. 4400V           "),
    PANEL_TEXT("- Polarité: positive/négative            "),
    PANEL_TEXT("- Durée test: 1s .. 29999s (par chemin)  "),
    PANEL_TEXT("- Fréquence spikes: 1.0kHz .. 1000.0kHz  "),
    PANEL_TEXT("- Durée burst:  0.01ms .. 30.0ms         "),
    PANEL_TEXT("- Synchro. réseau burst: 0° .. 359°      "),
    "- Intervalle entre 2 bursts: 1..1000ms   ",
    "- Sortie sur EUT POWER ou IMPULSE OUTPUT ",
    "- Choisir les chemins de couplage        ",
    PANEL_TEXT("- Déclenchement: auto/manuel             "),
    PANEL_TEXT("- Synchronisation réseau des bursts      "),
    PANEL_TEXT("- Distribution aléatoire des spikes      "),
    PANEL_TEXT("- Choisir un type de rampe avec ↑/↓      "),
    PANEL_TEXT("- Valeur de début de rampe.              "),
    "- Valeur de fin de rampe.                ",
    PANEL_TEXT("- Durée du début à la fin.               "),
    "- Nombre de spikes par burst             ",
    PANEL_TEXT("- Tension crête: 250V .. 5100V           "),
});
constexpr ModeTextLanguage FRENCH = ModeTextLanguageOf(EFT_PLACES, ML3, EMPTY2, ML5_FRENCH, EMPTY2, MS_FRENCH, HL_FRENCH);

// Italian
constexpr auto ML5_ITALIAN = std::to_array<const char*>({"", PANEL_TEXT(" →   da          a              in      ")});
constexpr auto MS_ITALIAN = std::to_array<const char*>({
    PANEL_TEXT("→ Arresto di emergenza :"),
    PANEL_TEXT("→ Rampa VPeak: Inizio > Fine"),
    PANEL_TEXT("→ Tasso spike:"),
    PANEL_TEXT("→ Pronto"),
    PANEL_TEXT("→ Nessun percorso di accoppiamento"),
    PANEL_TEXT("→ Ripetizione < Durata burst"),
    PANEL_TEXT("→ Ripetizione < 100ms e sincro. ON"),
});
// A translation that gets longer must give up as many trailing blanks as it gains letters, so that
// the line keeps its 41 characters.
constexpr auto HL_ITALIAN = std::to_array<const char*>({
    "- Tensione di picco: 250V .. 4400V       ",
    PANEL_TEXT("- Polarità impulso: positiva/negativa    "),
    "- Durata test: 1s .. 29999s (per perc.)  ",
    "- Frequenza spike: 1.0kHz .. 1000.0kHz   ",
    "- Durata burst:  0.01ms .. 30.0ms        ",
    PANEL_TEXT("- Sincronismo rete burst: 0° .. 359°     "),
    "- Intervallo tra due burst: 1..1000ms    ",
    "- Uscita su EUT POWER o IMPULSE OUTPUT   ",
    "- Scegliere i percorsi di accoppiamento  ",
    "- Modo di trigger: auto/manuale          ",
    "- Sincronismo di rete dei burst          ",
    "- Distribuzione casuale degli spike      ",
    PANEL_TEXT("- Scegliere il tipo di rampa con ↑/↓     "),
    "- Valore iniziale della rampa.           ",
    "- Valore finale della rampa.             ",
    "- Durata dall'inizio alla fine.          ",
    "- Numero di spike per burst              ",
    "- Tensione di picco: 250V .. 5100V       ",
});
constexpr ModeTextLanguage ITALIAN = ModeTextLanguageOf(EFT_PLACES, ML3, EMPTY2, ML5_ITALIAN, EMPTY2, MS_ITALIAN, HL_ITALIAN);

// Spanish
constexpr auto ML5_SPANISH = std::to_array<const char*>({"", PANEL_TEXT(" →   de          hasta          en      ")});
constexpr auto MS_SPANISH = std::to_array<const char*>({
    PANEL_TEXT("→ Parada de emergencia :"),
    PANEL_TEXT("→ Rampa VPeak: Inicio > Fin"),
    PANEL_TEXT("→ Tasa spikes:"),
    PANEL_TEXT("→ Listo"),
    PANEL_TEXT("→ Ningún camino de acoplamiento"),
    PANEL_TEXT("→ Repetición < Duración burst"),
    PANEL_TEXT("→ Repetición < 100ms y sincro. ON"),
});
constexpr auto HL_SPANISH = std::to_array<const char*>({
    PANEL_TEXT("- Tensión de pico: 250V .. 4400V         "),
    "- Polaridad: positiva/negativa           ",
    "- Tiempo test: 1s .. 29999s (por camino) ",
    "- Frecuencia spikes: 1.0kHz .. 1000.0kHz ",
    PANEL_TEXT("- Duración burst:  0.01ms .. 30.0ms      "),
    PANEL_TEXT("- Sincronización red burst: 0° .. 359°   "),
    "- Intervalo entre dos bursts: 1..1000ms  ",
    "- Salida en EUT POWER o IMPULSE OUTPUT   ",
    "- Elegir caminos de acoplamiento         ",
    "- Modo de disparo: auto/manual           ",
    PANEL_TEXT("- Sincronización de red de los bursts    "),
    PANEL_TEXT("- Distribución aleatoria de los spikes   "),
    PANEL_TEXT("- Elegir un tipo de rampa con ↑/↓        "),
    "- Valor inicial de la rampa.             ",
    "- Valor final de la rampa.               ",
    "- Tiempo del inicio al final.            ",
    PANEL_TEXT("- Número de spikes por burst             "),
    PANEL_TEXT("- Tensión de pico: 250V .. 5100V         "),
});
constexpr ModeTextLanguage SPANISH = ModeTextLanguageOf(EFT_PLACES, ML3, EMPTY2, ML5_SPANISH, EMPTY2, MS_SPANISH, HL_SPANISH);

// Constant data that holds only addresses: the table it points to stays writable, and the five
// language objects live as long as the program. A language is chosen by its place in this list, so
// reordering it would change what a stored language number means.
constexpr ModeTexts EFT_TEXTS = {
    .table = EftStringStruct,
    .places = EFT_PLACES,
    .languages = {&ENGLISH, &GERMAN, &FRENCH, &ITALIAN, &SPANISH},
};

}  // namespace

// Each of the six group loaders names one group, so a single screen line, the messages or the help
// can be loaded apart from the rest. The result is 1 whatever the language number, so it cannot
// tell a caller that the number was unsuitable.
int EftStringLoadML3(int language) { ModeTextsLoadGroup(&EFT_TEXTS, STRING_ML3, language); return 1; }
int EftStringLoadML4(int language) { ModeTextsLoadGroup(&EFT_TEXTS, STRING_ML4, language); return 1; }
int EftStringLoadML5(int language) { ModeTextsLoadGroup(&EFT_TEXTS, STRING_ML5, language); return 1; }
int EftStringLoadML6(int language) { ModeTextsLoadGroup(&EFT_TEXTS, STRING_ML6, language); return 1; }
int EftStringLoadMS(int language) { ModeTextsLoadGroup(&EFT_TEXTS, STRING_MS, language); return 1; }
int EftStringLoadHL(int language) { ModeTextsLoadGroup(&EFT_TEXTS, STRING_HL, language); return 1; }

// Loads through the whole descriptor instead of one group, which makes it the call to use at start
// or when the language changes. Like the group loaders it reports 1 unconditionally.
int EftStringInit(int language) {
  ModeTextsLoad(&EFT_TEXTS, language);
  return 1;
}

// The common way to read a text: the id counts within its group and not through the whole table,
// so the same id means different texts in ML5 and HL. The getters below only fix the group.
const char* EftStringGet(int id, int group) { return ModeTextsGet(&EFT_TEXTS, id, group); }
const char* EftStringGetML3(int id) { return EftStringGet(id, STRING_ML3); }
const char* EftStringGetML4(int id) { return EftStringGet(id, STRING_ML4); }
const char* EftStringGetML5(int id) { return EftStringGet(id, STRING_ML5); }
const char* EftStringGetML6(int id) { return EftStringGet(id, STRING_ML6); }
const char* EftStringGetMS(int id) { return EftStringGet(id, STRING_MS); }
const char* EftStringGetHL(int id) { return EftStringGet(id, STRING_HL); }
