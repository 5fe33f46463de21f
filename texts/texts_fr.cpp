// French display texts: the entries, order and columns of the English ones (texts_en.cpp).
// EN marks an entry that stays English in every language; nullptr an entry without a text.
#include "texts/texts.h"

namespace {

// Supplies the French wording of the display as constant tables, one per kind of text, which the
// closing definition binds into the one object that has a name outside this source. An entry
// carries no key, so its position alone ties it to its English counterpart. EN and nullptr
// therefore hold places just as texts do: in GM seven EN entries keep the "DIP" line at index 34,
// and dropping one would move it to 33. std::to_array takes the length from the list, so a lost
// entry gives a shorter table, not a gap. Texts with characters outside ASCII go through
// PANEL_TEXT; pure ASCII ones are bare literals.
constexpr const char* EN = TEXT_AS_ENGLISH;

// soft-key labels (within the key width of the English label)
constexpr auto B = std::to_array<const char*>({
    EN,
    EN,
    EN,
    "Oui",
    "Non",
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    "Plus",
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
    "Suiv.",
    EN,
    EN,
    EN,
    EN,
    PANEL_TEXT("Arrêt"),
    "Echec",
    EN,
    EN,
    " Etat :            ",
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
    PANEL_TEXT("choisir un test avec ↑/↓"),
    "Voulez-vous vraiment",
    PANEL_TEXT("Pas de clé USB!"),
    "Trop de configurations!",
    nullptr,
    nullptr,
    "Voulez-vous vraiment",
    "Voulez-vous vraiment",
    "Veuillez patienter!",
    nullptr,
    nullptr,
    "Voulez-vous vraiment",
    "Veuillez patienter!",
    PANEL_TEXT("VS7: pas de réponse!"),
    "Consultez le menu Power",
    nullptr,
    PANEL_TEXT("Fréq. d'entrée doit être > 48Hz"),
    nullptr,
    PANEL_TEXT("Les cavaliers arrière"),
    nullptr,
    nullptr,
    nullptr,
    "Veuillez patienter!",
    "Echec de la copie!",
    "Mode DC du VS7: retirez les",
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
    "Chargement des extensions...",
    PANEL_TEXT("et appuyez sur entrée  ↵"),
    PANEL_TEXT("charger les valeurs par défaut?"),
    PANEL_TEXT("Insérez-la et réessayez."),
    "Retour au setup.",
    PANEL_TEXT("Test terminé!"),
    "Test interrompu!",
    "supprimer le test?",
    PANEL_TEXT("écraser le test?"),
    PANEL_TEXT("Vérification des valeurs..."),
    "Erreur: valeurs invalides.",
    PANEL_TEXT("Surintensité"),
    PANEL_TEXT("régler l'autotransfo?"),
    PANEL_TEXT("VS7: démarrage auto..."),
    PANEL_TEXT("Vérifiez les connexions!"),
    "et connectez PWR1/PWR2!",
    PANEL_TEXT("Veuillez réessayer!"),
    PANEL_TEXT("Fréq. d'entrée doit être < 60Hz"),
    PANEL_TEXT("Tension d'entrée doit être > 20V"),
    PANEL_TEXT("doivent être en place."),
    "Consultez le menu Power.",
    PANEL_TEXT("Arrêt auto alim. EUT."),
    "Inversez L et N SVP.",
    "Copie vers USB...",
    PANEL_TEXT("Insérez une clé USB!"),
    PANEL_TEXT("cavaliers variac arrière!"),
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
    "         PAS DE RESEAU EN ENTREE        ",
    PANEL_TEXT("   Défaut état alimentation matériel    "),
    PANEL_TEXT("     Défaut fréquence entrée variac     "),
    PANEL_TEXT("      Défaut tension entrée variac      "),
    "          PAS D'ENTREE VARIAC           ",
    PANEL_TEXT("        La tension doit être 0V         "),
    PANEL_TEXT("    Modification fréquence d'entrée!    "),
    PANEL_TEXT("       Entrée: N > 50V et L-N < N       "),
    "          Veuillez patienter!           ",
    PANEL_TEXT("              Décharge HT               "),
    "          Veuillez patienter!           ",
    "             ARRET EN COURS             ",
    PANEL_TEXT("  Attendez %2dmin avant le départ       "),
    "  (Power auto: PwrOn) ou appuyez RUN/F6 ",
    "  Temps restant  :   min                ",
    "         ARRET D'URGENCE ACTIF          ",
    PANEL_TEXT("   Tension d'entrée doit être < 330V!   "),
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
    "           Generateur stoppe            ",
    "   EUT DEFAUT :   Vpk:  %4dV > %4dV   ",
    "   EUT DEFAUT :   Vpk:  %4dV < %4dV   ",
    "   EUT DEFAUT :   Ipk:  %4dA > %4dA   ",
    "   EUT DEFAUT :   Ipk:  %4dA < %4dA   ",
    PANEL_TEXT("   EUT DEFAUT :   événement externe     "),
    PANEL_TEXT("   EUT DEFAUT :   action opérateur      "),
    PANEL_TEXT("   Surintensité: I-alim : xxxxA (> xxA) "),
    PANEL_TEXT("   Timeout déclench. manuel ( > 100s )  "),
    PANEL_TEXT("   Timeout décharge HT  ( > 10s )       "),
    "   DEFAUT                               ",
});

// generator-malfunction report, 40 columns
constexpr auto GM = std::to_array<const char*>({
    PANEL_TEXT("      Dysfonctionnement générateur      "),
    "          Pas de haute tension          ",
    PANEL_TEXT("       Dépassement haute tension        "),
    PANEL_TEXT("           Auto-déclenchement           "),
    PANEL_TEXT("          Pas de déclenchement          "),
    PANEL_TEXT("             Défaut VARIAC              "),
    PANEL_TEXT("      Défaut commutateur de terre       "),
    PANEL_TEXT("          Défaut régulation HT          "),
    PANEL_TEXT("             Défaut trigger             "),
    PANEL_TEXT("          Défaut processeur IO          "),
    PANEL_TEXT("           Défaut chargeur HT           "),
    "    Pas de signal de synchronisation    ",
    PANEL_TEXT("          Défaut EXT-NEB7200 E          "),
    PANEL_TEXT("         Défaut EXT-NEB7200 D-V         "),
    PANEL_TEXT("              Défaut BASIS              "),
    PANEL_TEXT("          Défaut EXT-NEB7200 S          "),
    PANEL_TEXT("          Défaut EXT-NEB7200 F          "),
    "           Timeout charge HT            ",
    "    Tension condensateur trop basse     ",
    "        Erreur de communication         ",
    PANEL_TEXT("  Paramètres invalides pour ce module   "),
    "            Erreur sur PWR1             ",
    "            Erreur sur PWR2             ",
    PANEL_TEXT("          Aucun burst détecté!          "),
    PANEL_TEXT("          Défaut EXT-NEB7200 C          "),
    PANEL_TEXT("       Défaut EXT-NEB7200 C-SHORT       "),
    PANEL_TEXT("        VS7: sortie défectueuse         "),
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    PANEL_TEXT("          DIP : Surtempérature          "),
});

// top-line texts and formats
constexpr auto TI = std::to_array<const char*>({
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    PANEL_TEXT("USB déconnecté"),
    PANEL_TEXT("USB connecté"),
    EN,
    "ERREUR RESEAU",
    "Pas dans ce mode",
    "Correction auto",
    PANEL_TEXT("Non connecté"),
    EN,
    EN,
    "     Page    /%-3d",
    "ERREUR A DISTANCE",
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
    "Termine",
    "Echec",
    "Interrompu",
    "Disfunction",
});

// run states, 9 columns
constexpr auto RS = std::to_array<const char*>({
    "OK       ",
    "ECHEC    ",
    "TRIG man.",
    PANEL_TEXT("Pas déch."),
    PANEL_TEXT("Trop tôt "),
    "Att.charg",
});

// run report headings, 23 columns
constexpr auto RR = std::to_array<const char*>({
    PANEL_TEXT("  Dernière impulsion   "),
    "Valeurs en cas d'ECHEC ",
    " Valeurs si INTERROMPU ",
    " Valeurs si DYSFONCT.  ",
});

// run prompts, 13 columns
constexpr auto RB = std::to_array<const char*>({
    " presser TRIG",
    "..Attente HT.",
    PANEL_TEXT("-Fin procédé-"),
    "En cours...  ",
    EN,
});

// line 3 of the fixed screens
constexpr auto ML3 = std::to_array<const char*>({
    "        Bienvenue sur le NEB7200        ",
    " Commande:           Description:       ",
    PANEL_TEXT(" Menu de mise à jour du firmware.       "),
    EN,
    EN,
});

// line 4
constexpr auto ML4 = std::to_array<const char*>({
    "      Testeur Vurezavar modulaire       ",
    "",
    " Suivez les instructions du manuel.     ",
    EN,
    EN,
});

// line 5
constexpr auto ML5 = std::to_array<const char*>({
    "            par VESKAR LABS             ",
    "",
    PANEL_TEXT(" Insérez la clé USB du nouveau firmware "),
    EN,
    EN,
});

// line 6
constexpr auto ML6 = std::to_array<const char*>({
    "",
    "",
    " et appuyez sur OK (F6) pour continuer. ",
    EN,
    EN,
});

// message and test mode names
constexpr auto MS = std::to_array<const char*>({
    PANEL_TEXT("Pas de Basis détectée! Redémarrez."),
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    "-MF (Champ magn.)",
    EN,
});

// help lines of the general settings
constexpr auto HL = std::to_array<const char*>({
    "- Choisir l'emplacement de stockage      ",
    "- Nouveau setup      ",
    "- Choisir la source de PWR1              ",
    "- Choisir la source de PWR2              ",
    "- Choisir le mode de sortie du VS7       ",
    "- Choisir la tension DC du VS7           ",
    PANEL_TEXT("- Entrer le numéro de série du VS7       "),
    "- Limiteur de courant :   1A .. 20A      ",
    "- Choisir la commande du variac          ",
    "- Choisir la tension du variac           ",
    "- Angle de synchro. mise sous tension    ",
    "- Angle de synchro. mise hors tension    ",
    "- Choisir la fonction \"Power Auto\"       ",
    PANEL_TEXT("- Minutes avant démarrage auto : 0..60   "),
    PANEL_TEXT("- Minutes avant arrêt auto : 0..60       "),
    "- Action en cas de DEFAUT de l'EUT       ",
    PANEL_TEXT("- Limites des mesures de crête surge     "),
    PANEL_TEXT("- Modifier le nom de la société          "),
    PANEL_TEXT("- Modifier le nom de l'opérateur         "),
    "- NEB7200info.txt et companylogo.bmp     ",
    PANEL_TEXT("- Paramètres de l'interface RS-232       "),
    "- Choisir la langue d'affichage          ",
    PANEL_TEXT("- Bip avant chaque déclenchement         "),
    PANEL_TEXT("- Bip après un défaut                    "),
    "- Modifier l'adresse locale              ",
    "- Modifier l'adresse du serveur          ",
    PANEL_TEXT("- Protégé : accès service                "),
    "- Renommer le setup  ",
    "- IP manuelle seulement (cette version)  ",
    EN,
});

}  // namespace

// The tables are told apart by argument order, not by type: MB1 and MB2 both have 36 entries, RT
// and RR both 4, and RB and ML3 to ML6 all 5, so the types cannot reveal two of these swapped. MB1
// and MB2 also belong together by index: entry 7 reads "Voulez-vous vraiment" above "supprimer le
// test?", so an entry added to or moved in one needs the same change in the other. The extern is
// needed because a const object at namespace scope otherwise has internal linkage, and other
// sources could not link to TEXTS_FRENCH.
extern const TextLanguage TEXTS_FRENCH =
    TextLanguageOf(B, MB1, MB2, BX, TF, GM, TI, RT, RS, RR, RB, ML3, ML4, ML5, ML6, MS, HL);
