// Italian display texts: the entries, order and columns of the English ones (texts_en.cpp).
// EN marks an entry that stays English in every language; nullptr an entry without a text.
#include "texts/texts.h"

namespace {

// Holds the Italian wording of the display in constant tables that are matched to the English ones
// by index and gathered into one language object at the end. Translating means replacing an entry
// in place; inserting or removing one shifts all entries after it. Blanks inside the quotes are
// part of the layout, so a longer word has to take its room from the padding: "Pagina" has three
// blanks before it where the French "Page" has five, which leaves the slash at index 13 in both.
// Only the entries with arrows, the enter sign or an accented letter are wrapped in PANEL_TEXT.
constexpr const char* EN = TEXT_AS_ENGLISH;

// soft-key labels (within the key width of the English label)
constexpr auto B = std::to_array<const char*>({
    EN,
    EN,
    EN,
    "Si",
    "No",
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    "Altro",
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
    EN,
    EN,
    EN,
    EN,
    EN,
    "Succ.",
    EN,
    EN,
    EN,
    EN,
    "Ferma",
    "Err.",
    EN,
    EN,
    " Stato:            ",
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
});

// message lines 7
constexpr auto MB1 = std::to_array<const char*>({
    nullptr,
    PANEL_TEXT("scegliere un test con ↑/↓"),
    "Si vuole veramente",
    "Nessuna chiave USB!",
    "Troppe configurazioni!",
    nullptr,
    nullptr,
    "Si vuole veramente",
    "Si vuole veramente",
    "Attendere prego!",
    nullptr,
    "Corrente alim.",
    "Si vuole veramente",
    "Attendere prego!",
    "VS7: nessuna risposta!",
    "Consultare il menu Power",
    nullptr,
    "Freq. ingresso deve essere > 48Hz",
    nullptr,
    "I ponticelli posteriori",
    "Attenzione!",
    nullptr,
    nullptr,
    "Attendere prego!",
    "Copia fallita!",
    "Per VS7 modo DC: togliere i",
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

// message lines 8
constexpr auto MB2 = std::to_array<const char*>({
    "Caricamento estensioni...",
    PANEL_TEXT("e premere invio  ↵"),
    "caricare i valori di default?",
    "Inserire e riprovare.",
    "Ritorno al setup.",
    "Test completato",
    "Test interrotto!",
    "cancellare il test?",
    "sovrascrivere il test?",
    "Verifica dei valori...",
    "Errore: valori non validi.",
    "Sovracorrente",
    "impostare il variac?",
    "VS7: avvio automatico...",
    "Verificare i collegamenti!",
    "e collegare PWR1/PWR2!",
    "Riprovare prego!",
    "Freq. ingresso deve essere < 60Hz",
    "Tensione ingresso deve essere > 20V",
    "devono essere inseriti.",
    "Consultare il menu Power.",
    "Arresto auto alim. EUT.",
    "Invertire L e N prego.",
    "Copia su USB...",
    "Inserire una chiave USB!",
    "ponticelli variac posteriori!",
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

// box texts, 40 columns
constexpr auto BX = std::to_array<const char*>({
    "       NESSUNA RETE ALL INGRESSO        ",
    "  Errore stato alimentazione hardware   ",
    "    Errore frequenza ingresso variac    ",
    "    Errore tensione ingresso variac     ",
    "         NESSUN INGRESSO VARIAC         ",
    "       La tensione deve essere 0V       ",
    "    Frequenza d'ingresso modificata!    ",
    "      Ingresso: N > 50V e L-N < N       ",
    "            Attendere prego!            ",
    "               Scarica AT               ",
    "            Attendere prego!            ",
    "          SPEGNIMENTO IN CORSO          ",
    "  Attendere %2dmin prima dell'avvio     ",
    "  (Power auto: PwrOn) o premere RUN/F6. ",
    "  Tempo residuo  :   min                ",
    "      ARRESTO DI EMERGENZA ATTIVO       ",
    " Tensione ingresso deve essere < 330V!  ",
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
});

// EUT-failed report, 40 columns
constexpr auto TF = std::to_array<const char*>({
    "           Generatore bloccato          ",
    "   EUT GUASTO :   Vpk:  %4dV > %4dV   ",
    "   EUT GUASTO :   Vpk:  %4dV < %4dV   ",
    "   EUT GUASTO :   Ipk:  %4dA > %4dA   ",
    "   EUT GUASTO :   Ipk:  %4dA < %4dA   ",
    "   EUT GUASTO :   evento esterno        ",
    "   EUT GUASTO :   azione operatore      ",
    "   Sovracorrente: I-alim.: xxxxA (> xxA)",
    "   Timeout trigger manuale ( > 100s )   ",
    "   Timeout scarica AT  ( > 10s )        ",
    "   GUASTO                               ",
});

// generator-malfunction report, 40 columns
constexpr auto GM = std::to_array<const char*>({
    "      Malfunzionamento generatore       ",
    "         Nessuna alta tensione          ",
    "     Sovraelongazione alta tensione     ",
    "           Scarica spontanea            ",
    "            Nessuna scarica             ",
    "             Errore VARIAC              ",
    "      Errore interruttore di terra      ",
    "         Errore regolazione AT          ",
    "             Errore trigger             ",
    "          Errore processore IO          ",
    "          Errore caricatore AT          ",
    "     Nessun segnale di sincronismo      ",
    "          Errore EXT-NEB7200 E          ",
    "         Errore EXT-NEB7200 D-V         ",
    "              Errore BASIS              ",
    "          Errore EXT-NEB7200 S          ",
    "          Errore EXT-NEB7200 F          ",
    "           Timeout carica AT            ",
    "   Tensione condensatore troppo bassa   ",
    "        Errore di comunicazione         ",
    "   Parametri errati per questo modulo   ",
    "             Errore su PWR1             ",
    "             Errore su PWR2             ",
    "         Nessun burst rilevato!         ",
    "          Errore EXT-NEB7200 C          ",
    "       Errore EXT-NEB7200 C-SHORT       ",
    "           VS7: uscita errata           ",
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    "         DIP : Sovratemperatura         ",
});

// top-line texts and formats
constexpr auto TI = std::to_array<const char*>({
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    "USB scollegato",
    "USB collegato",
    EN,
    "Errore ingresso",
    PANEL_TEXT("Non in modalità"),
    "Correzione auto",
    "Non collegato",
    EN,
    EN,
    "   Pagina    /%-3d",
    "ERRORE REMOTO!",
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

// run end words
constexpr auto RT = std::to_array<const char*>({
    "Terminato",
    "Errore",
    "interrotto",
    "disturbo",
});

// run states, 9 columns
constexpr auto RS = std::to_array<const char*>({
    "OK       ",
    "GUASTO   ",
    "TRIG man.",
    "No scar. ",
    "Anticipo ",
    "Att.caric",
});

// run report headings, 23 columns
constexpr auto RR = std::to_array<const char*>({
    "    Ultimo impulso     ",
    "   Valori al GUASTO    ",
    "Valori all'INTERRUZIONE",
    "  Valori al DISTURBO   ",
});

// run prompts, 13 columns
constexpr auto RB = std::to_array<const char*>({
    " premere TRIG",
    "..Attesa AT..",
    "-Fine ciclo- ",
    "In corso...  ",
    EN,
});

// line 3 of the fixed screens
constexpr auto ML3 = std::to_array<const char*>({
    "       Benvenuto presso NEB7200         ",
    " Comando:            Descrizione:       ",
    " Menu aggiornamento firmware.           ",
    EN,
    EN,
});

// line 4
constexpr auto ML4 = std::to_array<const char*>({
    "       Tester Vurezavar modulare        ",
    "",
    " Seguire le istruzioni del manuale.     ",
    EN,
    EN,
});

// line 5
constexpr auto ML5 = std::to_array<const char*>({
    "            da VESKAR LABS              ",
    "",
    " Inserire chiave USB col nuovo firmware ",
    EN,
    EN,
});

// line 6
constexpr auto ML6 = std::to_array<const char*>({
    "",
    "",
    " e premere OK (F6) per continuare.      ",
    EN,
    EN,
});

// message and test mode names
constexpr auto MS = std::to_array<const char*>({
    "Nessuna Basis rilevata! Riavviare.",
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    "-MF (Campo magn.)",
    EN,
});

// help lines of the general settings
constexpr auto HL = std::to_array<const char*>({
    "- Selezionare il tipo di memoria         ",
    "- Nuovo setup        ",
    "- Selezionare la sorgente PWR1           ",
    "- Selezionare la sorgente PWR2           ",
    "- Selezionare modo uscita VS7            ",
    "- Selezionare tensione DC VS7            ",
    "- Inserire numero di serie VS7           ",
    "- Limitatore corrente:   1A .. 20A       ",
    "- Selezionare controllo variac           ",
    "- Selezionare tensione variac            ",
    "- Angolo sincronismo accensione          ",
    "- Angolo sincronismo spegnimento         ",
    "- Selezionare funzione \"Power Auto\"      ",
    "- Minuti prima avvio auto : 0..60        ",
    "- Minuti prima arresto auto : 0..60      ",
    "- Azione in caso di GUASTO EUT           ",
    "- Limiti delle misure di picco surge     ",
    "- Modificare nome della ditta            ",
    "- Modificare nome dell'operatore         ",
    "- NEB7200info.txt e companylogo.bmp      ",
    "- Parametri dell'interfaccia RS-232      ",
    "- Selezionare lingua del display         ",
    "- Segnale acustico prima di ogni trigger ",
    "- Segnale acustico dopo un guasto        ",
    "- Modificare indirizzo locale            ",
    "- Modificare indirizzo del server        ",
    "- Protetto: accesso assistenza           ",
    "- Rinomina setup     ",
    "- Solo IP manuale per questa versione    ",
    EN,
});

}  // namespace

// Binds the tables by position, in the same argument order as the French definition; extern gives
// the const object external linkage, while the tables stay private to this source. Widths count
// printed characters, not source characters: a Vpk line in TF is 38 characters long as written,
// but its two "%4d" print four characters each instead of three, which makes 40; a five-digit
// value would push it to 41. In HL the escaped quotes around Power Auto print without their
// backslashes, and the two setup entries, at index 1 and 27, are padded to 21 columns where their
// neighbours have 41.
extern const TextLanguage TEXTS_ITALIAN =
    TextLanguageOf(B, MB1, MB2, BX, TF, GM, TI, RT, RS, RR, RB, ML3, ML4, ML5, ML6, MS, HL);
