// German display texts: the entries, order and columns of the English ones (texts_en.cpp).
// EN marks an entry that stays English in every language; nullptr an entry without a text.
#include "texts/texts.h"

namespace {

// EN is the address of one inline array, the same object in every source file, and TextGroupLoad
// puts the English entry of the same position in its place. nullptr does not fall back to English:
// it leaves the line without a text, as in MB1 entry 1, where message 1 has only its MB2 line.
// Texts with umlauts need PANEL_TEXT, which yields one byte per character: "Zu früh" with its two
// blanks fills the 9 columns of RS, while its UTF-8 form takes 10 bytes. Ä, Ö, Ü and their small
// forms convert, but ß has no panel byte and stops the compilation.
constexpr const char* EN = TEXT_AS_ENGLISH;

// soft-key labels (within the key width of the English label)
constexpr auto B = std::to_array<const char*>({
    EN,
    EN,
    EN,
    "Ja",
    "Nein",
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    "Mehr",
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
    "Vor",
    EN,
    EN,
    EN,
    EN,
    "Abbr.",
    "Fehl.",
    EN,
    EN,
    " Status:           ",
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
    PANEL_TEXT("Test mit ↑/↓ auswählen"),
    "Wollen Sie wirklich die",
    "Kein USB-Stick!",
    "Zu viele Konfigurationen!",
    nullptr,
    nullptr,
    "Wollen Sie den Test",
    "Wollen Sie den Test",
    "Bitte warten!",
    nullptr,
    "I-Versorgung",
    "Wollen Sie wirklich den",
    "Bitte warten!",
    "VS7: keine Antwort!",
    PANEL_TEXT("Bitte im Power-Menü"),
    nullptr,
    "Eingangsfreq. muss > 48Hz sein",
    nullptr,
    PANEL_TEXT("Brücken an der Rückseite"),
    nullptr,
    nullptr,
    nullptr,
    "Bitte warten!",
    "Kopieren fehlgeschlagen!",
    PANEL_TEXT("Für VS7-DC-Betrieb die"),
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
    "Lade Erweiterungen...",
    PANEL_TEXT("und Enter drücken  ↵"),
    "Standardwerte laden?",
    "Bitte einstecken und wiederholen.",
    PANEL_TEXT("Zurück zum Setup."),
    "Test completed!",
    "Test abgebrochen!",
    PANEL_TEXT("wirklich löschen?"),
    PANEL_TEXT("wirklich überschreiben?"),
    PANEL_TEXT("Werte werden geprüft..."),
    PANEL_TEXT("Fehler: ungültige Werte."),
    PANEL_TEXT("Überstrom"),
    "Stelltrafo einstellen?",
    "VS7: Autostart...",
    PANEL_TEXT("Bitte Anschlüsse prüfen!"),
    "PWR1/PWR2 verbinden!",
    "Bitte erneut versuchen!",
    "Eingangsfreq. muss < 60Hz sein",
    "Eingangsspannung muss > 20V sein",
    PANEL_TEXT("müssen gesteckt sein."),
    PANEL_TEXT("Bitte Power-Menü beachten."),
    "EUT-Versorgung: Autostopp.",
    "Bitte L und N tauschen.",
    "Kopiere auf USB...",
    "Bitte USB-Stick einstecken!",
    PANEL_TEXT("Stelltrafo-Brücken entfernen!"),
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
    "           KEIN NETZ AM EINGANG         ",
    "     Hardware-Netzstatus fehlerhaft     ",
    "   Fehler Eingangsfrequenz Stelltrafo   ",
    "   Fehler Eingangsspannung Stelltrafo   ",
    "        KEIN STELLTRAFO-EINGANG         ",
    "         Spannung muss 0V sein          ",
    PANEL_TEXT("       Eingangsfrequenz geändert!       "),
    "      Eingang: N > 50V und L-N < N      ",
    "             Bitte warten!              ",
    "              HV-Entladung              ",
    "             Bitte warten!              ",
    "             HERUNTERFAHREN             ",
    "  Bitte %2dmin bis zum Start warten     ",
    PANEL_TEXT("  (Power auto: PwrOn) o. RUN/F6 drücken."),
    "  Restzeit       :   min                ",
    "             NOT-AUS AKTIV              ",
    "   Eingangsspannung muss < 330V sein!   ",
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
    "           Generator gestoppt           ",
    "   EUT AUSFALL:   Vpk:  %4dV > %4dV   ",
    "   EUT AUSFALL:   Vpk:  %4dV < %4dV   ",
    "   EUT AUSFALL:   Ipk:  %4dA > %4dA   ",
    "   EUT AUSFALL:   Ipk:  %4dA < %4dA   ",
    "   EUT AUSFALL:   externes Ereignis     ",
    "   EUT AUSFALL:   Bedienereingriff      ",
    PANEL_TEXT("   Überstrom: I-Versorg.: xxxxA (> xxA) "),
    PANEL_TEXT("   Zeitüberschr. Handtrigger ( > 100s ) "),
    PANEL_TEXT("   Zeitüberschr. HV-Entladung ( > 10s ) "),
    "   AUSFALL                              ",
});

// generator-malfunction report, 40 columns
constexpr auto GM = std::to_array<const char*>({
    "         Generator-Fehlfunktion         ",
    "           Keine Hochspannung           ",
    PANEL_TEXT("     Überschwingen der Hochspannung     "),
    PANEL_TEXT("             Selbstzündung              "),
    PANEL_TEXT("             Keine Zündung              "),
    "           Stelltrafo-Fehler            ",
    "         Fehler Erdungsschalter         ",
    "           Fehler HV-Regelung           ",
    "             Triggerfehler              ",
    "          Fehler IO-Prozessor           ",
    "           Fehler HV-Ladeteil           ",
    "      Kein Synchronisationssignal       ",
    "          Fehler EXT-NEB7200 E          ",
    "         Fehler EXT-NEB7200 D-V         ",
    "              Fehler BASIS              ",
    "          Fehler EXT-NEB7200 S          ",
    "          Fehler EXT-NEB7200 F          ",
    PANEL_TEXT("      Zeitüberschreitung HV-Ladung      "),
    "     Kondensatorspannung zu niedrig     ",
    "          Kommunikationsfehler          ",
    PANEL_TEXT("  Ungültige Parameter für dieses Modul  "),
    "             Fehler an PWR1             ",
    "             Fehler an PWR2             ",
    "          Kein Burst erkannt!           ",
    "          Fehler EXT-NEB7200 C          ",
    "       Fehler EXT-NEB7200 C-SHORT       ",
    "        VS7: Ausgang fehlerhaft         ",
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    PANEL_TEXT("          DIP : Übertemperatur          "),
});

// top-line texts and formats
constexpr auto TI = std::to_array<const char*>({
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    "USB getrennt",
    "USB verbunden",
    EN,
    "NETZ FEHLER",
    "Nicht in d. Modus",
    "Autokorrektur",
    "Nicht verbunden",
    EN,
    EN,
    "    Seite    /%-3d",
    "REMOTE-FEHLER!",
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
    "Beendet",
    "Erfolglos",
    "Abgebrochen",
    "Stoerung",
});

// run states, 9 columns
constexpr auto RS = std::to_array<const char*>({
    "OK       ",
    "AUSFALL  ",
    "Hand TRIG",
    "k. Entl. ",
    PANEL_TEXT("Zu früh  "),
    "Laden... ",
});

// run report headings, 23 columns
constexpr auto RR = std::to_array<const char*>({
    "    Letzter Impuls     ",
    "   Werte bei AUSFALL   ",
    "   Werte bei ABBRUCH   ",
    PANEL_TEXT("   Werte bei STÖRUNG   "),
});

// run prompts, 13 columns
constexpr auto RB = std::to_array<const char*>({
    PANEL_TEXT(" TRIG drücken"),
    "..Warte HV...",
    "-Prozessende-",
    "In Arbeit... ",
    EN,
});

// line 3 of the fixed screens
constexpr auto ML3 = std::to_array<const char*>({
    "       Willkommen beim NEB7200          ",
    " Befehl:             Beschreibung:      ",
    PANEL_TEXT(" Menü Firmware-Update.                  "),
    EN,
    EN,
});

// line 4
constexpr auto ML4 = std::to_array<const char*>({
    "       Modularer Vurezavar Tester       ",
    "",
    " Anweisungen im Handbuch befolgen.      ",
    EN,
    EN,
});

// line 5
constexpr auto ML5 = std::to_array<const char*>({
    "            von VESKAR LABS             ",
    "",
    " USB-Stick mit neuer Firmware stecken   ",
    EN,
    EN,
});

// line 6
constexpr auto ML6 = std::to_array<const char*>({
    "",
    "",
    " und mit OK (F6) fortfahren.            ",
    EN,
    EN,
});

// message and test mode names
constexpr auto MS = std::to_array<const char*>({
    "Keine Basis erkannt! Bitte neu starten.",
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    "-MF (Magnetfeld)",
    EN,
});

// help lines of the general settings
constexpr auto HL = std::to_array<const char*>({
    PANEL_TEXT("- Bitte Speicherort wählen               "),
    "- Neues Setup        ",
    PANEL_TEXT("- Bitte Quelle für PWR1 wählen           "),
    PANEL_TEXT("- Bitte Quelle für PWR2 wählen           "),
    PANEL_TEXT("- Bitte VS7-Ausgangsmodus wählen         "),
    PANEL_TEXT("- Bitte VS7-DC-Spannung wählen           "),
    "- Bitte VS7-Seriennummer eingeben        ",
    "- Strombegrenzung:   1A .. 20A           ",
    PANEL_TEXT("- Bitte Stelltrafo-Steuerung wählen      "),
    PANEL_TEXT("- Bitte Stelltrafo-Spannung wählen       "),
    "- Synchronwinkel beim Einschalten        ",
    "- Synchronwinkel beim Ausschalten        ",
    PANEL_TEXT("- Funktion \"Power Auto\" wählen           "),
    "- Minuten bis Autostart : 0..60          ",
    "- Minuten bis Autostopp : 0..60          ",
    "- Aktion bei EUT-AUSFALL                 ",
    "- Grenzwerte Surge-Spitzenmessung        ",
    PANEL_TEXT("- Firmenname ändern                      "),
    PANEL_TEXT("- Name des Bedieners ändern              "),
    "- NEB7200info.txt und companylogo.bmp    ",
    "- Parameter der RS-232-Schnittstelle     ",
    PANEL_TEXT("- Anzeigesprache wählen                  "),
    "- Signalton vor jedem Trigger            ",
    "- Signalton nach Ausfall                 ",
    PANEL_TEXT("- Lokale Geräteadresse ändern            "),
    PANEL_TEXT("- Serveradresse ändern                   "),
    PANEL_TEXT("- Geschützt: Servicezugang               "),
    "- Setup umbenennen   ",
    "- Nur manuelle IP-Adresse (diese Version)",
    EN,
});

}  // namespace

// The arguments must follow the order of StringGroup, because TextLanguageOf stores argument g at
// index g: B lands at 1, HL at 17, and index 0 stays null. A list whose length differs from
// STRING_GROUP_PLACE stops the compilation, for example B with 43 entries instead of 44. Swapped
// lists of equal length still compile, such as MB1 and MB2 with 36 each or ML3 to ML6 with 5 each,
// and so do misplaced entries and wrong column widths. Only the addresses of the arrays are kept,
// so the lists must have static storage; the table itself is complete before run-time
// initialization starts.
extern const TextLanguage TEXTS_GERMAN =
    TextLanguageOf(B, MB1, MB2, BX, TF, GM, TI, RT, RS, RR, RB, ML3, ML4, ML5, ML6, MS, HL);
