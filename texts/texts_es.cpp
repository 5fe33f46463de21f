// Spanish display texts: the entries, order and columns of the English ones (texts_en.cpp).
// EN marks an entry that stays English in every language; nullptr an entry without a text.
#include "texts/texts.h"

namespace {

// An entry equal to EN is replaced by the English one when the language is loaded. PANEL_TEXT
// accepts á, é, í, ó, ú and ñ, but PanelExactFromLatin1 gives -1 for Á, Í, Ó, Ú, Ñ, ¡ and ¿, so
// using one of these stops the compilation. Hence "Angulo", "Ultimo" and "TENSION" stand without
// accents, and questions and exclamations carry only their closing mark. An accented text must go
// through PANEL_TEXT even where it would look right in the source: "Más" is 3 bytes in the panel's
// code page but 4 in UTF-8, which would shift everything behind it.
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
    PANEL_TEXT("Más"),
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
    "Sig.",
    EN,
    EN,
    EN,
    EN,
    "Parar",
    "Fallo",
    EN,
    EN,
    " Estado:           ",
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
    PANEL_TEXT("elija un ensayo con ↑/↓"),
    "Desea realmente",
    "Sin memoria USB!",
    "Demasiadas configuraciones!",
    nullptr,
    nullptr,
    "Desea realmente",
    "Desea realmente",
    "Espere por favor!",
    nullptr,
    nullptr,
    "Desea realmente",
    "Espere por favor!",
    "VS7: sin respuesta!",
    PANEL_TEXT("Consulte el menú Power"),
    nullptr,
    "Frec. entrada debe ser > 48Hz",
    nullptr,
    "Los puentes traseros",
    nullptr,
    nullptr,
    nullptr,
    "Espere por favor!",
    "Copia fallida!",
    "Modo DC del VS7: retire los",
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
    "Cargando extensiones...",
    PANEL_TEXT("y pulse enter  ↵"),
    "cargar los valores por defecto?",
    PANEL_TEXT("Insértela e inténtelo de nuevo."),
    "Volver al setup.",
    "Ensayo completado.",
    "Ensayo abortado!",
    "borrar el ensayo?",
    "sobrescribir el ensayo?",
    "Verificando valores...",
    PANEL_TEXT("Error: valores no válidos."),
    "Sobrecorriente",
    "ajustar el variac?",
    "VS7: arranque auto...",
    "Verifique las conexiones!",
    "y conecte PWR1/PWR2!",
    PANEL_TEXT("Inténtelo de nuevo!"),
    "Frec. entrada debe ser < 60Hz",
    PANEL_TEXT("Tensión entrada debe ser > 20V"),
    "deben estar colocados.",
    PANEL_TEXT("Consulte el menú Power."),
    "Parada auto alim. EUT.",
    "Invierta L y N por favor.",
    "Copiando a USB...",
    "Inserte una memoria USB!",
    "puentes traseros del variac!",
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
    "        NO HAY TENSION DE ENTRADA       ",
    "     Fallo estado hardware potencia     ",
    "    Fallo frecuencia entrada variac     ",
    PANEL_TEXT("      Fallo tensión entrada variac      "),
    "         NO HAY ENTRADA VARIAC          ",
    PANEL_TEXT("         La tensión debe ser 0V         "),
    PANEL_TEXT("    Modificación frecuencia entrada!    "),
    "       Entrada: N > 50V y L-N < N       ",
    "           Espere por favor!            ",
    "              Descarga AT               ",
    "           Espere por favor!            ",
    "           APAGANDO EL EQUIPO           ",
    "  Espere %2dmin antes del inicio        ",
    "  (Power auto: PwrOn) o pulse RUN/F6.   ",
    "  Tiempo restante:   min                ",
    "      PARADA DE EMERGENCIA ACTIVA       ",
    PANEL_TEXT("    Tensión entrada debe ser < 330V!    "),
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
    "           Generador parado             ",
    "   FALLO EUT  :   Vpk:  %4dV > %4dV   ",
    "   FALLO EUT  :   Vpk:  %4dV < %4dV   ",
    "   FALLO EUT  :   Ipk:  %4dA > %4dA   ",
    "   FALLO EUT  :   Ipk:  %4dA < %4dA   ",
    "   FALLO EUT  :   evento externo        ",
    PANEL_TEXT("   FALLO EUT  :   acción del operador   "),
    "   Sobrecorriente: I-alim: xxxxA (> xxA)",
    "   Timeout disparo manual ( > 100s )    ",
    "   Timeout descarga AT  ( > 10s )       ",
    "   FALLO                                ",
});

// generator-malfunction report, 40 columns
constexpr auto GM = std::to_array<const char*>({
    "    Mal funcionamiento del generador    ",
    PANEL_TEXT("            Sin alta tensión            "),
    PANEL_TEXT("      Sobreimpulso de alta tensión      "),
    "              Autodisparo               ",
    "              Sin disparo               ",
    "              Fallo VARIAC              ",
    "      Fallo interruptor de tierra       ",
    PANEL_TEXT("          Fallo regulación AT           "),
    "            Fallo de disparo            ",
    "          Fallo procesador IO           ",
    "           Fallo cargador AT            ",
    PANEL_TEXT("      Sin señal de sincronización       "),
    "          Fallo EXT-NEB7200 E           ",
    "         Fallo EXT-NEB7200 D-V          ",
    "              Fallo BASIS               ",
    "          Fallo EXT-NEB7200 S           ",
    "          Fallo EXT-NEB7200 F           ",
    "            Timeout carga AT            ",
    PANEL_TEXT("   Tensión condensador demasiado baja   "),
    PANEL_TEXT("         Error de comunicación          "),
    PANEL_TEXT("  Parámetros erróneos para este módulo  "),
    "             Error en PWR1              ",
    "             Error en PWR2              ",
    "          No se detecta burst!          ",
    "          Fallo EXT-NEB7200 C           ",
    "       Fallo EXT-NEB7200 C-SHORT        ",
    PANEL_TEXT("          VS7: salida errónea           "),
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    "         DIP : Sobretemperatura         ",
});

// top-line texts and formats
constexpr auto TI = std::to_array<const char*>({
    EN,
    EN,
    EN,
    EN,
    EN,
    EN,
    "USB desconectado",
    "USB conectado",
    EN,
    "FALLA TENSION(IN)",
    "No en este modo",
    PANEL_TEXT("Corrección auto"),
    "No conectado",
    EN,
    EN,
    PANEL_TEXT("   Página    /%-3d"),
    "ERROR REMOTO!",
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
    "Completado",
    "Fallo",
    "Abortado",
    "Malfunction",
});

// run states, 9 columns
constexpr auto RS = std::to_array<const char*>({
    "OK       ",
    "FALLO    ",
    "TRIG man.",
    "Sin desc.",
    "Temprano ",
    "Esp.carga",
});

// run report headings, 23 columns
constexpr auto RR = std::to_array<const char*>({
    "    Ultimo impulso     ",
    "   Valores en FALLO    ",
    "  Valores al ABORTAR   ",
    " Valores en MALFUNCION ",
});

// run prompts, 13 columns
constexpr auto RB = std::to_array<const char*>({
    " pulse TRIG  ",
    "..Espera AT..",
    "-Fin proceso-",
    "En proceso...",
    EN,
});

// line 3 of the fixed screens
constexpr auto ML3 = std::to_array<const char*>({
    "         Bienvenido a NEB7200           ",
    PANEL_TEXT(" Comando:            Descripción:       "),
    PANEL_TEXT(" Menú de carga de firmware.             "),
    EN,
    EN,
});

// line 4
constexpr auto ML4 = std::to_array<const char*>({
    "      Ensayador Vurezavar modular       ",
    "",
    " Siga las instrucciones del manual.     ",
    EN,
    EN,
});

// line 5
constexpr auto ML5 = std::to_array<const char*>({
    "            de VESKAR LABS              ",
    "",
    " Inserte memoria USB con nuevo firmware ",
    EN,
    EN,
});

// line 6
constexpr auto ML6 = std::to_array<const char*>({
    "",
    "",
    " y pulse OK (F6) para continuar.        ",
    EN,
    EN,
});

// message and test mode names
constexpr auto MS = std::to_array<const char*>({
    "No se detecta Basis! Reinicie.",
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
    "- Seleccione la memoria                  ",
    "- Nuevo setup        ",
    "- Seleccione la fuente de PWR1           ",
    "- Seleccione la fuente de PWR2           ",
    "- Seleccione modo de salida del VS7      ",
    PANEL_TEXT("- Seleccione tensión DC del VS7          "),
    PANEL_TEXT("- Introduzca número de serie del VS7     "),
    "- Limitador de corriente:   1A .. 20A    ",
    "- Seleccione el control del variac       ",
    PANEL_TEXT("- Seleccione la tensión del variac       "),
    "- Angulo de sincronismo al encender      ",
    "- Angulo de sincronismo al apagar        ",
    PANEL_TEXT("- Seleccione función \"Power Auto\"        "),
    "- Minutos antes del arranque : 0..60     ",
    "- Minutos antes de la parada : 0..60     ",
    PANEL_TEXT("- Acción cuando el EUT FALLA             "),
    PANEL_TEXT("- Límites de medidas de pico surge       "),
    "- Modificar nombre de la empresa         ",
    "- Modificar nombre del operador          ",
    "- NEB7200info.txt y companylogo.bmp      ",
    PANEL_TEXT("- Parámetros de la interfaz RS-232       "),
    "- Seleccione idioma de pantalla          ",
    "- Pitido antes de cada disparo           ",
    "- Pitido tras un fallo                   ",
    PANEL_TEXT("- Modificar dirección local              "),
    PANEL_TEXT("- Modificar dirección del servidor       "),
    "- Protegido: acceso de servicio          ",
    "- Renombrar setup    ",
    PANEL_TEXT("- Solo IP manual en esta versión         "),
    EN,
});

}  // namespace

// An entry's place in its list is its id, so a new text must go to the same place in every
// language. MB1 and MB2 entries of one id are read together: id 8 gives "Desea realmente" and
// "borrar el ensayo?", so changing one half means checking the other. Null entries may differ by
// language: MB1 entry 12 is null here, leaving only "Sobrecorriente" from MB2, while German has a
// text in both. Formats must keep their conversions in number, type and order; the Vpk lines of TF
// have 38 characters because each %4d grows from 3 to 4 columns, giving 40 when filled.
extern const TextLanguage TEXTS_SPANISH =
    TextLanguageOf(B, MB1, MB2, BX, TF, GM, TI, RT, RS, RR, RB, ML3, ML4, ML5, ML6, MS, HL);
