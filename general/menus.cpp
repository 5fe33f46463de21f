// General menus and their builders: the test-mode selection, the power, EUT, protocol, remote, utility
// and network settings pages and the protocol pages; the service and setup-editor menus are reached
// through the same builders and handed to their own modules. The builders keep no state: every menu is
// rebuilt from the general settings, POWER, the slave table and the context each time.
#include "general/menus.h"

#include <sys/stat.h>

#include <cstring>

#include "bus/basis.h"
#include "bus/drivers/power.h"
#include "bus/slaves.h"
#include "core/format.h"
#include "core/general.h"
#include "core/log.h"
#include "core/screen.h"
#include "core/storage.h"
#include "core/test_mode.h"
#include "core/tools.h"
#include "core/variable.h"
#include "general/calls.h"
#include "general/network.h"
#include "general/rules.h"
#include "general/service_menus.h"
#include "general/setup_menus.h"
#include "panel/interface.h"
#include "texts/texts.h"

namespace {

// TestMode numbers as the general menus list them.
enum GeneralTestMode { MODE_EFT = 1, MODE_ESD, MODE_SURGE, MODE_DIP_AC, MODE_DIP_DC, MODE_VAR, MODE_MF, MODE_CM };

// Soft-key label ids (string group B) and the two-line message of menu 1.
enum KeyLabelId {
  // The values are string ids, so they follow the string table and not the key order. The bare 0
  // in some of the label calls below is LABEL_NONE.
  LABEL_NONE = 0, LABEL_BACK = 3, LABEL_SETUP = 6, LABEL_MAIN = 7, LABEL_MAIN1 = 8, LABEL_TEST = 9,
  LABEL_RAMP = 10, LABEL_MENU = 11, LABEL_POWER = 13, LABEL_PWRON = 14, LABEL_EUT = 15, LABEL_PROT = 16,
  LABEL_REM = 17, LABEL_UTIL = 18, LABEL_RESET = 19, LABEL_FIRM = 20, LABEL_ETH = 21, LABEL_SERV = 22,
  LABEL_CONTRAST = 23, LABEL_BRIGHTNESS = 24, LABEL_CONN = 40,
};
constexpr int MESSAGE_CHOOSE_TEST = 2;
// Mode 0 does not exist, so string 1 is free for this message: MODE_EFT (1) takes string 2 and
// MODE_CM (8) takes string 9.
constexpr int MESSAGE_NO_BASIS = 1;  // string group MS; the test-mode names follow at mode + 1

// Help line ids (string group HL).
enum HelpId {
  // Names without a number count on from the one before, so HELP_PWR2 is 4 and HELP_OPERATOR is
  // 19. A name inserted in the middle shifts the ids behind it up to the next explicit number and
  // shows wrong help lines.
  HELP_PWR1 = 3, HELP_PWR2, HELP_VS7_OUTPUT, HELP_VS7_VOLTAGE, HELP_VS7_SERIAL, HELP_CURRENT_LIMIT,
  HELP_VARIAC_SELECT, HELP_VARIAC_VOLTAGE, HELP_ANGLE_ON, HELP_ANGLE_OFF, HELP_POWER_AUTO, HELP_BEFORE,
  HELP_AFTER, HELP_FAIL_ACTION, HELP_SURGE_LIMITS, HELP_COMPANY, HELP_OPERATOR, HELP_RS232 = 21, HELP_LANGUAGE,
  HELP_BEEP_TRIGGER, HELP_BEEP_FAIL, HELP_LOCAL_ADDRESS, HELP_IP_SETTING = 29,
};

// Source positions of settings 4 and 5.
enum Power1Source { PWR1_NO = 1, PWR1_MAIN, PWR1_VS7 };
// The two lists are ordered differently: the mains source is position 2 for Power1 but 4 for
// Power2, while VS7 is 3 in both. Compare each setting with its own enum.
enum Power2Source { PWR2_NO = 1, PWR2_VARIAC, PWR2_VS7, PWR2_MAIN };
constexpr int VS7_OUTPUT_DC = 5;  // position of "DC" in the VS7 output lists

constexpr int LAST_GENERAL_MENU = MENU_PROTOCOL_HEADER;
constexpr int HEADER_PAD = 28;  // company and operator names from the info file are padded to this width
constexpr int INFO_LINE_LIMIT = 40;  // bytes of an info-file line read at once (39 characters)
constexpr int MAC_LINE_LIMIT = 20;

constexpr const char* USB_LOGO = "usb/companylogo.bmp";
// WEB_LOGO lies inside this folder, which the import creates before it copies; change the two
// paths together.
constexpr const char* WEB_LOGO_FOLDER = "ext/www/logos/";
constexpr const char* WEB_LOGO = "ext/www/logos/companylogo.bmp";
constexpr const char* USB_INFO = "usb/NEB7200info.txt";
constexpr const char* INFO_COPY = "NEB7200info.txt";
constexpr const char* MAC_FILE = "hwether";
// A logo larger than this is not copied into the served web folder.
constexpr long LOGO_MAX_BYTES = 1024L * 1024L;

// A row does more than name a menu: IsGeneral looks the number up here, so a menu without a row is
// answered with 2 (not ours) by the screen, field and key entry points.
struct MenuTitle {
  int menu;
  const char* title;
};
// The screen name of every general menu (English in every language); menu 17 keeps the name it had.
constexpr MenuTitle TITLES[] = {
    {MENU_TEST, "Test"},
    {MENU_SETUP_EDITOR, "Setup Editor Main"},
    {MENU_SETUP_ADD, "Add a new test setup"},
    {MENU_POWER, "Power"},
    {MENU_POWER_ON_OFF, "Power On/Off"},
    {MENU_EUT_CONTROL, "EUT-Control"},
    {MENU_PROTOCOL, "Protocol"},
    {MENU_REMOTE_CONTROL, "Remote Control"},
    {MENU_UTILITY, "Utility"},
    {MENU_SETUP_LIST, "Test Setups"},
    {MENU_UPGRADE, "Upgrade Firmware"},
    {MENU_ETHERNET, "Ethernet utility"},
    {MENU_SERVICE_PASSWORD, "VSKL Access"},
    {MENU_SERVICE_ACCESS, "VSKL Access"},
    {MENU_SERVICE_VALUES, "VSKL Parameters"},
    {MENU_SERVICE, "Service Menu"},
    {MENU_REMOTE, "Remote Mode"},
    {MENU_UPLOAD_USB, "Upload Firmware from USB"},
    {MENU_DEVICES, "Connected devices"},
    {MENU_FIRMWARE, "Update Firmware to:"},
    {MENU_FIRMWARE_RESTORE, "Restore to old Firmware"},
    {MENU_SEQUENCE_LIST, "Sequence Setups"},
    {MENU_SEQUENCE_ADD, "Add a new Sequence Setup"},
    {MENU_SEQUENCE_RUN, "Run Sequence"},
    {MENU_SEQUENCE_EDIT, "Edit Sequence"},
    {MENU_SEQUENCE_NEXT, "Choose Next Test"},
    {MENU_SEQUENCE_SETUPS, "Choose Next Test"},
    {MENU_SEQUENCE_SAVE, "Save Sequence As..."},
    {MENU_UPLOAD_FTP, "Upload Firmware from FTP Server"},
    {MENU_PROTOCOL_SETTINGS, "Protocol Settings"},
    {MENU_PROTOCOL_HEADER, "Protocol Header"},
};

// Returns null for a number without a row, which IsGeneral uses as its membership test; a caller
// that prints the title has to rule null out first.
const char* TitleOf(int menu) {
  for (const MenuTitle& t : TITLES)
    if (t.menu == menu) return t.title;
  return nullptr;
}

// The welcome menu has no title row, so it is named here; the entry points then hand it to the
// service menus.
bool IsGeneral(int menu) { return menu == MENU_WELCOME || TitleOf(menu) != nullptr; }

bool In(int menu, std::initializer_list<int> menus) {
  for (int m : menus)
    if (m == menu) return true;
  return false;
}

// Menus of the service part and of the setup editor, whose own builders and keys live in their modules.
bool IsServiceMenu(int menu) {
  // Works on ranges of menu numbers, so a number added between the password and the restore menu
  // goes to the service module without a change here.
  return menu == MENU_UPGRADE || (menu >= MENU_SERVICE_PASSWORD && menu <= MENU_FIRMWARE_RESTORE) ||
         menu == MENU_UPLOAD_FTP;
}
bool IsSetupMenu(int menu) {
  // The sequence menus are matched as a range too; the first and last of them must stay the ends
  // of that range.
  return In(menu, {MENU_SETUP_EDITOR, MENU_SETUP_ADD, MENU_SETUP_LIST}) ||
         (menu >= MENU_SEQUENCE_LIST && menu <= MENU_SEQUENCE_SAVE);
}
// The settings pages that share the soft-key pages of the test menus.
bool UsesSharedPages(int menu) {
  // For these menus GeneralGetLcdscreen leaves the soft keys of the current page in place, and
  // GeneralMenuAction sends the keys to SharedPagesAction. Both sides must agree, or labels and
  // keys drift apart.
  return In(menu, {MENU_POWER, MENU_POWER_ON_OFF, MENU_EUT_CONTROL, MENU_REMOTE_CONTROL, MENU_UTILITY, MENU_ETHERNET});
}

// The result is compared with 1-based positions, as in the two source enums above. It is read anew
// on each call, so a changed setting counts at the next build.
int Position(int id) { return VariableGetPositionInList(GeneralGetVariable(id), nullptr); }
bool Connected(int family) { return SlaveGetId(family) != 0; }
// Either of the two low bits is enough: a state word of 5 gives 5 & 3 = 1, connected, while 4
// gives 0, not connected.
bool VariacConnected() { return (BasisModuleLastState.stateWord & 3u) != 0; }

// ---- Fields -----------------------------------------------------------------------------------------

// Fills the next slot; the help (or displayed) text and the extra number are set when given.
struct FieldMaker {
  // Points to the field list in the context, which the maker does not own; a build overwrites it
  // from the first slot on.
  Lcdvars* list;
  // Index of the next free slot. Right after Make it equals the 1-based number of the field just
  // made, which FieldsTest uses for the cursor.
  int slot = 0;
  // Returns null when the list is full: the field is then dropped instead of being written past
  // the end. A caller that changes the returned field has to test it first.
  Lcdvar* Make(char kind, int setting, const char* name, int nameColumn, int nameLine, int valueColumn,
               int valueLine, int width, const char* help) {
    if (slot >= LCD_FIELDS) return nullptr;
    Lcdvar* f = &list->fields[slot++];
    // Setting 0 makes a field without a variable. Such a text field shows its help text, which is
    // how messages, measured values and fixed words like AC reach the screen.
    LcdvarMake(f, setting != 0 ? GeneralGetVariable(setting) : nullptr, kind, name, nameColumn, nameLine,
               valueColumn, valueLine, width);
    // The text is copied into the field, so callers may pass a local buffer and reuse it right
    // away, as FieldsPower does with its measured values.
    if (help != nullptr) CopyText(f->help, help);
    return f;
  }
  // Counts a slot without writing to it, to keep the number of slots equal between variants of a
  // menu.
  void Skip() {
    if (slot < LCD_FIELDS) ++slot;
  }
  // Until this runs, the list still carries the count of the menu built before, so it has to
  // follow the last Make.
  void Done() { list->count = slot; }
};

const char* Help(int id) { return GenStringGetHL(id); }

// The frequency value 9999 is shown as dashes: 230 and 50 give "230V  50Hz", 230 and 9999 give
// "230V  --Hz". Both forms have the same width, so the new text covers the old one completely.
void PowerText(char* out, size_t size, int voltage, int frequency) {
  if (frequency == 9999)
    Format(out, size, "%3dV  --Hz", voltage);
  else
    Format(out, size, "%3dV %3dHz", voltage, frequency);
}

// Which test modes the connected modules allow.
bool ModeAvailable(int mode) {
  // MODE_VAR needs the dip module and the variac together, MODE_MF the variac alone, and MODE_CM
  // either of two modules. A number outside the list gives false, so GeneralModeAvailable can be
  // asked about any number.
  switch (mode) {
    case MODE_EFT: return Connected(SLAVE_EFT);
    case MODE_ESD: return Connected(SLAVE_ESD);
    case MODE_SURGE: return Connected(SLAVE_SURGE);
    case MODE_DIP_AC: case MODE_DIP_DC: return Connected(SLAVE_DIP);
    case MODE_VAR: return Connected(SLAVE_DIP) && VariacConnected();
    case MODE_MF: return VariacConnected();
    case MODE_CM: return Connected(SLAVE_CM) || Connected(SLAVE_CSHORT);
    default: return false;
  }
}

void FieldsTest(ControllerContext* ctx, FieldMaker& m) {
  ctx->fields.cursor = 1;
  if (!Connected(SLAVE_BASIS)) {
    // This message takes the place of the list. GeneralMenuActionTest looks at the first field to
    // tell the two apart and opens the device list instead of choosing a mode.
    m.Make(FIELD_TEXT, 0, "error", 0, 0, 2, 3, 0, GenStringGetMS(MESSAGE_NO_BASIS));
    return;
  }
  for (int mode = MODE_EFT; mode <= MODE_CM; ++mode) {
    if (!ModeAvailable(mode)) continue;
    m.Make(FIELD_LIST_LINE, SETTING_TEST_MODE, nullptr, 0, 0, mode, 3, 18, GenStringGetMS(mode + 1));
    // Make has already advanced the slot, so it is the 1-based line of this mode: the first field
    // made gives cursor 1.
    if (mode == ctx->testMode) ctx->fields.cursor = m.slot;
  }
}

// Each variant of Power1 and of Power2 takes four slots, so Power2 starts at index 4 and the
// measured texts sit at indexes 2 and 6. GeneralActualizeMenu relies on these places; a field
// added or removed here has to be matched there.
void FieldsPower(FieldMaker& m) {
  char text[32];
  int source1 = Position(SETTING_POWER1_SOURCE);
  // A position outside the list is treated as no source, for example 0 or 4 becomes 1, so that one
  // of the two layouts below is built in full.
  if (source1 < PWR1_NO || source1 > PWR1_VS7) source1 = PWR1_NO;
  int source2 = Position(SETTING_POWER2_SOURCE);
  if (source2 < PWR2_NO || source2 > PWR2_MAIN) source2 = PWR2_NO;

  m.Make(FIELD_CHOICE, SETTING_POWER1_SOURCE, "Power1:", 2, 3, 16, 3, 0, Help(HELP_PWR1));
  if (source1 == PWR1_VS7) {
    m.Make(FIELD_CHOICE, SETTING_VS7_OUTPUT1, "Output:", 2, 4, 9, 4, 0, Help(HELP_VS7_OUTPUT));
    // The voltage can be edited for the DC output alone. Otherwise a fixed text fills the same
    // slot, so the serial number behind it keeps its index.
    if (Position(SETTING_VS7_OUTPUT1) == VS7_OUTPUT_DC)
      m.Make(FIELD_EDIT, SETTING_VS7_VOLTAGE1, "Voltage :", 2, 5, 16, 5, 3, Help(HELP_VS7_VOLTAGE));
    else
      m.Make(FIELD_TEXT, 0, "Voltage :", 2, 5, 17, 5, 0, "AC");
    m.Make(FIELD_EDIT, SETTING_VS7_ADDRESS1, "VS7 SN  :", 2, 6, 15, 6, 5, Help(HELP_VS7_SERIAL));
  } else {
    m.Make(FIELD_TEXT, 0, nullptr, 0, 0, 2, 4, 0, source1 == PWR1_NO ? "Input < 20V." : "Input >= 20V.");
    GeneralMeasuredInput1(text, sizeof text);
    m.Make(FIELD_TEXT, 0, "Meas.:", 2, 5, 10, 5, 0, text);
    m.Make(FIELD_EDIT, SETTING_CURRENT_LIMIT, "Current Lim.:", 2, 6, 17, 6, 2, Help(HELP_CURRENT_LIMIT));
  }

  m.Make(FIELD_CHOICE, SETTING_POWER2_SOURCE, "Power2:", 22, 3, 34, 3, 0, Help(HELP_PWR2));
  // Measured ahead of the switch because two of its branches show it. The buffer is free again, as
  // the Power1 field holds its own copy.
  GeneralMeasuredInput2(text, sizeof text);
  switch (source2) {
    case PWR2_VARIAC:
      m.Make(FIELD_CHOICE, SETTING_VARIAC_SELECT, "Select:", 22, 4, 32, 4, 0, Help(HELP_VARIAC_SELECT));
      m.Make(FIELD_TEXT, 0, "Meas.:", 22, 5, 30, 5, 0, text);
      m.Make(FIELD_EDIT, SETTING_VARIAC_OUTPUT, "Output:", 22, 6, 30, 6, 3, Help(HELP_VARIAC_VOLTAGE));
      break;
    case PWR2_VS7:
      m.Make(FIELD_CHOICE, SETTING_VS7_OUTPUT2, "Output:", 22, 4, 29, 4, 0, Help(HELP_VS7_OUTPUT));
      if (Position(SETTING_VS7_OUTPUT2) == VS7_OUTPUT_DC)
        m.Make(FIELD_EDIT, SETTING_VS7_VOLTAGE2, "Voltage :", 22, 5, 36, 5, 3, Help(HELP_VS7_VOLTAGE));
      else
        m.Make(FIELD_TEXT, 0, "Voltage :", 22, 5, 37, 5, 0, "AC");
      m.Make(FIELD_EDIT, SETTING_VS7_ADDRESS2, "VS7 SN  :", 22, 6, 35, 6, 5, Help(HELP_VS7_SERIAL));
      break;
    // Covers no source and mains. Both show the measured input and differ in the threshold text
    // alone.
    default:
      m.Make(FIELD_TEXT, 0, nullptr, 0, 0, 22, 4, 0, source2 == PWR2_NO ? "Input < 20V." : "Input >= 20V.");
      m.Make(FIELD_TEXT, 0, "Meas.:", 22, 5, 30, 5, 0, text);
      // There is no fourth field here, so the slot is merely counted; the menu has eight slots
      // whichever sources are chosen.
      m.Skip();
      break;
  }
}

void FieldsPowerOnOff(FieldMaker& m) {
  m.Make(FIELD_EDIT, SETTING_POWER_ON_ANGLE, "Power on  :", 2, 3, 16, 3, 3, Help(HELP_ANGLE_ON));
  m.Make(FIELD_EDIT, SETTING_POWER_OFF_ANGLE, "Power off :", 2, 4, 16, 4, 3, Help(HELP_ANGLE_OFF));
  m.Make(FIELD_CHOICE, SETTING_POWER_AUTO, "Power auto :", 22, 3, 37, 3, 0, Help(HELP_POWER_AUTO));
  // The two times are made for position 1 alone, so the menu has five fields then and three
  // otherwise. Nothing may rely on a fixed index behind the third field.
  if (Position(SETTING_POWER_AUTO) == 1) {
    m.Make(FIELD_EDIT, SETTING_POWER_BEFORE, "Before test:", 22, 4, 35, 4, 2, Help(HELP_BEFORE));
    m.Make(FIELD_EDIT, SETTING_POWER_AFTER, "After test :", 22, 5, 35, 5, 2, Help(HELP_AFTER));
  }
  // The phase angles matter only with a dip module, which switches at them.
  const int dip = Connected(SLAVE_DIP) ? 1 : 0;
  // The flag is set on the setting's variable and not on the field, so it outlives this menu until
  // something sets it again.
  GeneralGetVariable(SETTING_POWER_ON_ANGLE)->visible = dip;
  GeneralGetVariable(SETTING_POWER_OFF_ANGLE)->visible = dip;
}

void FieldsEutControl(ControllerContext* ctx, FieldMaker& m) {
  m.Make(FIELD_CHOICE, SETTING_FAIL_ACTION, "Action if FAILED:", 2, 3, 20, 3, 0, Help(HELP_FAIL_ACTION));
  // The peak limits belong to the surge mode; in the other modes the menu ends after its first
  // field.
  if (ctx->testMode != MODE_SURGE) return;
  const char* help = Help(HELP_SURGE_LIMITS);
  m.Make(FIELD_EDIT, SETTING_VPEAK_MAX, "Vpeak-max :", 2, 5, 15, 5, 4, help);
  m.Make(FIELD_EDIT, SETTING_VPEAK_MIN, "Vpeak-min :", 2, 6, 15, 6, 4, help);
  m.Make(FIELD_EDIT, SETTING_IPEAK_MAX, "Ipeak-max :", 22, 5, 35, 5, 4, help);
  m.Make(FIELD_EDIT, SETTING_IPEAK_MIN, "Ipeak-min :", 22, 6, 35, 6, 4, help);
}

void FieldsProtocol(FieldMaker& m) {
  // As in the test list, the value column carries the value of the line: 3 deletes and 4 moves.
  // Both lines share one setting, so these two numbers are all that tells them apart.
  m.Make(FIELD_LIST_LINE, SETTING_PROTOCOL_LINE, nullptr, 0, 0, 3, 4, 38, "- Delete all Protocols");
  m.Make(FIELD_LIST_LINE, SETTING_PROTOCOL_LINE, nullptr, 0, 0, 4, 4, 38, "- Move Protocols to USB");
}

void FieldsRemoteControl(FieldMaker& m) {
  const char* help = Help(HELP_RS232);
  m.Make(FIELD_CHOICE, SETTING_BAUDRATE, "Baudrate :", 2, 3, 15, 3, 0, help);
  m.Make(FIELD_CHOICE, SETTING_EOS, "EOS      :", 2, 4, 16, 4, 0, help);
  m.Make(FIELD_CHOICE, SETTING_FLOW_CONTROL, "Protocol :", 2, 5, 13, 5, 0, help);
  m.Make(FIELD_CHOICE, SETTING_DATA_BITS, "Databit  :", 22, 3, 38, 3, 0, help);
  m.Make(FIELD_CHOICE, SETTING_STOP_BITS, "Stopbit  :", 22, 4, 38, 4, 0, help);
  m.Make(FIELD_CHOICE, SETTING_PARITY, "Parity   :", 22, 5, 35, 5, 0, help);
}

void FieldsUtility(FieldMaker& m) {
  m.Make(FIELD_CHOICE, SETTING_LANGUAGE, "Language:", 2, 3, 12, 3, 0, Help(HELP_LANGUAGE));
  m.Make(FIELD_CHOICE, SETTING_BEEP_TRIGGER, "Beep on Trig :", 2, 4, 17, 4, 0, Help(HELP_BEEP_TRIGGER));
  m.Make(FIELD_CHOICE, SETTING_BEEP_FAIL, "Beep on FAIL :", 2, 5, 17, 5, 0, Help(HELP_BEEP_FAIL));
  // Make gives null when the list is full, so the extra number is set inside the test. The clock
  // fields have no setting behind them.
  if (Lcdvar* f = m.Make(FIELD_DATE, 0, "System clock :", 2, 6, 17, 6, 0, nullptr)) f->extra = 1;
  if (Lcdvar* f = m.Make(FIELD_TIME, 0, "-", 28, 6, 30, 6, 0, nullptr)) f->extra = 1;
}

// The first line of the MAC address file, at most MAC_LINE_LIMIT - 1 bytes, or the fallback address.
void MacText(char* out, size_t size) {
  // The fallback goes in first, so a file that is missing or empty leaves a usable address without
  // further handling.
  CopyText(out, size, NetworkFallbackMac());
  FILE* f = fopen(MAC_FILE, "re");
  if (f == nullptr) return;
  char line[MAC_LINE_LIMIT];
  if (fgets(line, sizeof line, f) != nullptr) {
    // strcspn gives the index of the newline, or the length if there is none, so the write stays
    // inside the buffer either way. An address of 17 characters plus newline and terminator takes
    // 19 of the 20 bytes.
    line[strcspn(line, "\n")] = '\0';
    CopyText(out, size, line);
  }
  fclose(f);
}

void FieldsEthernet(FieldMaker& m) {
  // Which of the two address forms shows follows the IP setting, whatever the saved visible flags say, so
  // the fixed address and the DHCP address never overlap on line 4.
  const bool manual = Position(SETTING_IP_MODE) != 2;
  // Counts through four consecutive setting ids, one for each part of the address; the fields
  // below use the same offsets 0 to 3, so the ids must stay next to each other.
  for (int id = SETTING_LOCAL_IP; id < SETTING_LOCAL_IP + 4; ++id) GeneralGetVariable(id)->visible = manual ? 1 : 0;
  Variable* dhcp = GeneralGetVariable(SETTING_DHCP_ADDRESS);
  dhcp->visible = manual ? 0 : 1;
  // With DHCP the address is asked for at each build, so the page shows the one in force when it
  // was drawn and not a saved one.
  if (!manual) {
    char address[VARIABLE_TEXT_SIZE];
    GetIpLinux(address, sizeof address);
    VariableSetValue(dhcp, address, 0, 0.0f);
  }
  // The network-mode rule of the common-mode table (it hides a field that mode never shows).
  if (const TestModeOperations* cm = TestModeGet(MODE_CM); cm != nullptr && cm->testVariable != nullptr)
    cm->testVariable(SETTING_IP_MODE);

  const char* local = Help(HELP_LOCAL_ADDRESS);
  m.Make(FIELD_CHOICE, SETTING_IP_MODE, "IP setting  :", 2, 3, 16, 3, 3, Help(HELP_IP_SETTING));
  m.Make(FIELD_EDIT, SETTING_LOCAL_IP, "Local IP    :", 2, 4, 16, 4, 3, local);
  m.Make(FIELD_EDIT, SETTING_LOCAL_IP + 1, ".", 19, 4, 20, 4, 3, local);
  m.Make(FIELD_EDIT, SETTING_LOCAL_IP + 2, ".", 23, 4, 24, 4, 3, local);
  m.Make(FIELD_EDIT, SETTING_LOCAL_IP + 3, ".", 27, 4, 28, 4, 3, local);
  // Made in both cases and at the same place as the fixed address; the visible flags set above
  // decide which of them shows. The menu thus has seven fields in either IP setting.
  m.Make(FIELD_TEXT, SETTING_DHCP_ADDRESS, "IP Address  :", 2, 4, 16, 4, 0, nullptr);
  char mac[MAC_LINE_LIMIT];
  MacText(mac, sizeof mac);
  m.Make(FIELD_TEXT, 0, "MAC address :", 2, 5, 16, 5, 0, mac);
}

void FieldsProtocolSettings(FieldMaker& m) {
  // These help lines are English in every language.
  m.Make(FIELD_CHOICE, SETTING_PROTOCOLS_ON, "- Create Protocols :", 2, 3, 35, 3, 0,
         "- Turn creation off Protocols on/off     ");
  m.Make(FIELD_CHOICE, SETTING_AUTODELETE, "- Autodelete old Protocols :", 2, 4, 35, 4, 0,
         "- auto free space for new Protocols      ");
  m.Make(FIELD_CHOICE, SETTING_DISKFULL_SEQUENCE, "- Diskfull during .ssu :", 2, 5, 27, 5, 0,
         "- protocols when Diskfull during Sequence");
  m.Make(FIELD_EDIT, SETTING_PROTOCOLS_MAX, "- Maximum Protocols :", 2, 6, 34, 6, 4,
         "- maximum saves Protocols                ");
}

void FieldsProtocolHeader(FieldMaker& m) {
  m.Make(FIELD_EDIT, SETTING_COMPANY, "Company:", 2, 3, 12, 3, 15, Help(HELP_COMPANY));
  m.Make(FIELD_EDIT, SETTING_OPERATOR, "Operator:", 2, 4, 12, 4, 15, Help(HELP_OPERATOR));
}

// ---- Keys -------------------------------------------------------------------------------------------

int GoTo(ControllerContext* ctx, int menu) {
  // Changes the menu number and nothing else. The returned 1 asks for a rebuild, which is when the
  // fields of the new menu are made.
  ctx->menu = menu;
  return 1;
}

int GeneralMenuActionTest(ControllerContext* ctx, int key) {
  if (key == KEY_F1) return GoTo(ctx, MENU_SETUP_EDITOR);
  if (key != KEY_F6 && key != KEY_RUN) return 0;
  const Lcdvars& f = ctx->fields;
  // An empty list (no module for any mode) or a first field that cannot be edited (the message
  // about the basis) means there is nothing to choose, so the key leads to the device list.
  if (f.count == 0 || !LcdvarIsEditable(&f.fields[0])) return GoTo(ctx, MENU_DEVICES);
  // The cursor is passed as a line and not as a mode; a line without a mode gives 0 and the menu
  // stays as it is.
  return GeneralChooseTestMode(ctx, f.cursor);
}

// The keys of the settings pages are those of the test menus, with the current mode's first menu before
// and after them.
int SharedPagesAction(ControllerContext* ctx, int key) {
  // The ramp menu of each mode as its menu number within the mode (0: the mode has none).
  static constexpr int RAMP_STEP[] = {0, 4, 3, 4, 5, 2, 0, 0, 0};
  const TestModeOperations* ops = TestModeGet(ctx->testMode);
  // The range test also protects the table above, which has entries for 0 to 8 only.
  if (ops == nullptr || ctx->testMode < MODE_EFT || ctx->testMode > MODE_CM) return 0;
  const int first = TestModeFirstMenu(ops);
  const int step = RAMP_STEP[ctx->testMode];
  // The ramp menu number is the mode times 100 plus the step: mode 4 with step 5 gives 405. Step 0
  // gives MENU_NONE, as for mode 6.
  return MenuActionClassic(ctx, key, first, first, step != 0 ? ctx->testMode * 100 + step : MENU_NONE);
}

int GeneralMenuActionProt(ControllerContext* ctx, int key) {
  // Has to come before the normal keys, because F1 confirms the deletion here but leaves the menu
  // otherwise. The question is recognised by the low byte of the code; higher bits are ignored.
  if ((ctx->screen.popup & 0xFF) == POPUP_DELETE_PROTOCOLS) {
    if (key == KEY_F1) {
      // The result is not looked at: the question closes whether or not the deletion worked.
      GENERAL_CALLS.deleteProtocols(ctx);
      ctx->screen.popup = POPUP_NONE;
      return 1;
    }
    if (key == KEY_F6) {
      ctx->screen.popup = POPUP_NONE;
      return 1;
    }
    return 0;  // the question stays until it is answered
  }
  switch (key) {
    case KEY_F1: return GoTo(ctx, MENU_TEST);
    case KEY_F3: case KEY_F4: return GoTo(ctx, MENU_PROTOCOL_HEADER);
    case KEY_F5: case KEY_F6: return GoTo(ctx, MENU_PROTOCOL_SETTINGS);
    // Other keys change nothing but still report 1, so the page is drawn again.
    default: return 1;
  }
}

int GeneralMenuActionProtSettings(ControllerContext* ctx, int key) {
  if (key == KEY_F1) ctx->menu = MENU_PROTOCOL;
  return 1;
}

// Draws and sends the pop-up at once instead of waiting for the rebuild after the key, so a
// message can appear while the same key press is still at work.
void ShowPopup(ControllerContext* ctx, int code) {
  ctx->screen.popup = code;
  GetScreen(ctx, SCREEN_POPUP);
  InterfaceSendLcdscreen(ctx, OUTPUT_BOTH);
}

int GeneralMenuActionProtHeader(ControllerContext* ctx, int key) {
  const int popup = ctx->screen.popup & 0xFF;
  // Tested before the normal keys, since F1 closes the report here and the menu stays open;
  // without a report F1 goes back to the protocol menu.
  if (popup == POPUP_HEADER_COPY_FAILED || popup == POPUP_HEADER_COPY_DONE) {
    if (key != KEY_F1) return 0;  // the report stays until F1
    ctx->screen.popup = POPUP_NONE;
    return 1;
  }
  switch (key) {
    case KEY_F1: return GoTo(ctx, MENU_PROTOCOL);
    case KEY_F4: case KEY_F5: case KEY_F6:
      // The import runs inside this key press, so the notice must be sent before it starts. The
      // next call runs the import first, as its argument, and then replaces the notice with the
      // result.
      ShowPopup(ctx, POPUP_HEADER_COPYING);
      ShowPopup(ctx, GeneralGetInfoFileAndCompanyLogo() ? POPUP_HEADER_COPY_DONE : POPUP_HEADER_COPY_FAILED);
      return 1;
    default: return 1;
  }
}

// ---- Import -----------------------------------------------------------------------------------------

bool Readable(const char* path) {
  FILE* f = fopen(path, "re");
  if (f == nullptr) return false;
  fclose(f);
  return true;
}

long FileSize(const char* path) {
  FILE* f = fopen(path, "re");
  if (f == nullptr) return -1;
  // A failed seek or tell gives -1, like a file that cannot be opened. That is below the logo
  // limit, so the import then goes on and leaves the verdict to the copy.
  long size = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
  fclose(f);
  return size;
}

bool IsRegularFile(const char* path) {
  struct stat st {};
  // False for a folder or device of that name as well as for a missing path, so a copy counts only
  // if a real file stands at its destination.
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Copies source to destination; true only when the copy ran through and the destination is a file (a stale
// copy of an earlier import is removed first, so it never passes for this one).
bool Copied(const char* source, const char* destination) {
  ToolsDeleteFile(destination);
  return ToolsCopyFile(source, destination) == 0 && IsRegularFile(destination);
}

}  // namespace

void GeneralMeasuredInput1(char* out, size_t size) { PowerText(out, size, POWER.input1Voltage, POWER.input1Frequency); }

void GeneralMeasuredInput2(char* out, size_t size) {
  // With the variac as source and selection 1, the voltage is the variac's output while the
  // frequency is that of its input. In the other cases both values come from input 2.
  if (Position(SETTING_POWER2_SOURCE) == PWR2_VARIAC && POWER.variacSelection == 1)
    PowerText(out, size, POWER.variacOutputVoltage, POWER.variacInputFrequency);
  else
    PowerText(out, size, POWER.input2Voltage, POWER.input2Frequency);
}

int GeneralModeAvailable(int mode) { return ModeAvailable(mode) ? 1 : 0; }

// Turns a 1-based line of the test menu into a mode number, 0 for no mode. The menu is checked
// first because the field list belongs to whichever menu was built last.
int GeneralTestModeOfLine(const ControllerContext* ctx, int line) {
  const Lcdvars& f = ctx->fields;
  if (ctx->menu != MENU_TEST || line < 1 || line > f.count || f.count > LCD_FIELDS) return 0;
  const Lcdvar& field = f.fields[line - 1];
  // The kind must be tested before the column is trusted as a mode: the basis message has 2 as its
  // real column, which would otherwise pass for MODE_ESD.
  if (field.kind != FIELD_LIST_LINE || LcdvarIsHide(&field) || TestModeGet(field.valueColumn) == nullptr) return 0;
  return field.valueColumn;
}

int GeneralChooseTestMode(ControllerContext* ctx, int line) {
  const int chosen = GeneralTestModeOfLine(ctx, line);
  if (chosen == 0) return 0;  // a line the list does not have chooses no mode
  Variable* mode = GeneralGetVariable(SETTING_TEST_MODE);
  VariableSetValue(mode, nullptr, chosen, 0.0f);
  // Read back from the variable instead of taken from the chosen number, so the context holds what
  // the setting really stores. It must be set before LoadMode, which is given the context alone.
  ctx->testMode = mode->intValue;
  LoadMode(ctx);
  return 1;
}

// Builds in layers: shared soft keys, screen name, top line, then the menu's own soft keys or its
// module's builder. Later layers overwrite earlier ones, so their order matters. Returns 2 for a
// menu that is not a general one and 1 otherwise.
int GeneralGetLcdscreen(ControllerContext* ctx) {
  Lcdscreen* s = &ctx->screen;
  const int menu = ctx->menu;
  // Runs before the ownership test, so menus of other owners get the soft keys of the current page
  // too, although the method then answers 2.
  if (s->part & SCREEN_KEYS) {
    switch (s->page) {
      case 1: LcdscreenBottomCode(s, LABEL_SETUP, LABEL_TEST, LABEL_MAIN1, LABEL_RAMP, LABEL_MENU, LABEL_MAIN1, 0); break;
      case 2: LcdscreenBottomCode(s, LABEL_POWER, LABEL_PWRON, LABEL_EUT, LABEL_NONE, LABEL_MENU, LABEL_MAIN1, 0); break;
      case 3: LcdscreenBottomCode(s, LABEL_PROT, LABEL_REM, LABEL_UTIL, LABEL_RESET, LABEL_MENU, LABEL_MAIN1, 0); break;
      case 4: LcdscreenBottomCode(s, LABEL_FIRM, LABEL_ETH, LABEL_SERV, LABEL_CONN, LABEL_MENU, LABEL_MAIN1, 0); break;
      default:
        LcdscreenBottomCode(s, LABEL_BRIGHTNESS, LABEL_NONE, LABEL_CONTRAST, LABEL_NONE, LABEL_MENU, LABEL_MAIN1, 0);
        break;
    }
  }
  if (!IsGeneral(menu)) return 2;
  // The welcome menu has no title, so the screen name stays that of the menu before it.
  if (const char* title = TitleOf(menu)) CopyText(ctx->screenName, title);
  if (In(menu, {MENU_TEST, MENU_SETUP_EDITOR, MENU_SETUP_ADD, MENU_SETUP_LIST, MENU_WELCOME}) ||
      (menu >= MENU_SEQUENCE_LIST && menu <= MENU_SEQUENCE_SAVE))
    s->topRefresh = 0;

  if (s->part & SCREEN_TOP) {
    if ((menu >= MENU_POWER && menu <= MENU_UTILITY) || (menu >= MENU_UPGRADE && menu <= MENU_SERVICE) ||
        In(menu, {MENU_REMOTE, MENU_DEVICES, MENU_PROTOCOL_SETTINGS, MENU_PROTOCOL_HEADER})) {
      // The password menu is the exception whose top line differs from its screen name.
      LcdscreenMakeTop(s, menu == MENU_SERVICE_PASSWORD ? "Service Menu" : TitleOf(menu), s->topText);
    } else if (menu == MENU_TEST) {
      char name[23];
      // The format below pads the name to 22 characters but would not shorten it, so this buffer
      // of 23 bytes does the cutting.
      CopyText(name, DEVICE_FULL_NAME);
      // A long version or serial number is cut so the title still fits the line.
      char title[64];
      // With values of four characters the line is exactly full: 22 for the name, 2 for " v", 4
      // for the version, 6 for "  S/N:" and 4 for the number make 38.
      Format(title, sizeof title, "%-22s v%4s  S/N:%4s", name, PACKET_VERSION, SERIALNB);
      title[38] = '\0';
      LcdscreenMakeTop(s, title, nullptr);
    }
  }

  // Handed over after the top line is made, so the service builder can still replace it. A 2 is
  // passed on; any other result becomes 1.
  if (IsServiceMenu(menu) || menu == MENU_WELCOME) return ServiceMenusGetLcdscreen(ctx) == 2 ? 2 : 1;
  if (IsSetupMenu(menu)) return SetupMenusGetLcdscreen(ctx) == 2 ? 2 : 1;

  if (s->part & SCREEN_KEYS) {
    // Replaces the shared labels written at the start of the method, so it has to stay behind
    // them.
    switch (menu) {
      case MENU_TEST:
        LcdscreenBottomCode(s, LABEL_SETUP, 0, 0, 0, 0, LABEL_MAIN, MESSAGE_CHOOSE_TEST);
        break;
      case MENU_PROTOCOL:
        LcdscreenMakeBottom(s, "Exit", nullptr, "Header", nullptr, "Settings", nullptr, nullptr, nullptr);
        break;
      case MENU_PROTOCOL_SETTINGS:
        LcdscreenBottomCode(s, LABEL_BACK, 0, 0, 0, 0, 0, 0);
        break;
      case MENU_PROTOCOL_HEADER:
        LcdscreenMakeBottom(s, CtrlStrGetB(LABEL_BACK), nullptr, nullptr, "Copy from USB", nullptr, nullptr, nullptr,
                            nullptr);
        break;
      default: break;  // the settings pages keep the shared soft-key pages
    }
  }
  return 1;
}

// Menus of the service and setup modules return their module's result unchanged; the others are
// built here into the context's list and return 1.
int GeneralGetLcdvars(ControllerContext* ctx) {
  const int menu = ctx->menu;
  if (!IsGeneral(menu)) return 2;
  if (IsServiceMenu(menu) || menu == MENU_WELCOME) return ServiceMenusGetLcdvars(ctx);
  if (IsSetupMenu(menu)) return SetupMenusGetLcdvars(ctx);
  FieldMaker m{&ctx->fields};
  switch (menu) {
    case MENU_TEST: FieldsTest(ctx, m); break;
    case MENU_POWER: FieldsPower(m); break;
    case MENU_POWER_ON_OFF: FieldsPowerOnOff(m); break;
    case MENU_EUT_CONTROL: FieldsEutControl(ctx, m); break;
    case MENU_PROTOCOL: FieldsProtocol(m); break;
    case MENU_REMOTE_CONTROL: FieldsRemoteControl(m); break;
    case MENU_UTILITY: FieldsUtility(m); break;
    case MENU_ETHERNET: FieldsEthernet(m); break;
    case MENU_PROTOCOL_SETTINGS: FieldsProtocolSettings(m); break;
    case MENU_PROTOCOL_HEADER: FieldsProtocolHeader(m); break;
    // A general menu without a builder here ends up with an empty list, since Done then sets the
    // count to 0 and the fields of the menu before it disappear.
    default: break;
  }
  m.Done();
  return 1;
}

// The order of the tests picks the owner: shared pages, then the setup module, then the single
// menus. Returns 2 for a menu that is not a general one; otherwise the handler's result goes back
// unchanged.
int GeneralMenuAction(ControllerContext* ctx, int key) {
  const int menu = ctx->menu;
  if (!IsGeneral(menu)) return 2;
  if (UsesSharedPages(menu)) return SharedPagesAction(ctx, key);
  if (IsSetupMenu(menu)) return SetupMenusMenuAction(ctx, key);
  switch (menu) {
    case MENU_TEST: return GeneralMenuActionTest(ctx, key);
    case MENU_PROTOCOL: return GeneralMenuActionProt(ctx, key);
    case MENU_PROTOCOL_SETTINGS: return GeneralMenuActionProtSettings(ctx, key);
    case MENU_PROTOCOL_HEADER: return GeneralMenuActionProtHeader(ctx, key);
    case MENU_UPGRADE: return GeneralMenuActionLoadF(ctx, key);
    case MENU_SERVICE_PASSWORD: return GeneralMenuActionVskl1(ctx, key);
    case MENU_SERVICE_ACCESS: return GeneralMenuActionVskl2(ctx, key);
    case MENU_SERVICE_VALUES: return GeneralMenuActionReg(ctx, key);
    case MENU_SERVICE: return GeneralMenuActionService(ctx, key);
    // Takes the remaining general menus, among them the welcome menu, for which the service module
    // has one common key method.
    default: return ServiceMenusMenuAction(ctx, key);
  }
}

int GeneralActualizeMenu(ControllerContext* ctx) {
  if (ctx->menu == MENU_UPGRADE) return ServiceMenusActualize(ctx);
  // A pop-up covers the fields; the refresh waits for the menu to be drawn again.
  if (ctx->menu != MENU_POWER || ctx->screen.popup != POPUP_NONE) return 1;
  // Slots 3 and 7 (field indexes 2 and 6) hold the measured inputs, when they are text fields.
  auto refresh = [&](int index, void (*measure)(char*, size_t)) {
    Lcdvar* f = &ctx->fields.fields[index];
    // Checks that the slot really holds a measured text: a field with a variable or of another
    // kind is left alone, as is an index beyond the current count.
    if (ctx->fields.count <= index || f->kind != FIELD_TEXT || f->variable != nullptr) return;
    // As large as the field's own text, so both are cut at the same length and the comparison
    // below stays exact.
    char text[sizeof f->help];
    measure(text, sizeof text);
    // An unchanged value is not sent, which keeps steady inputs from causing traffic to the
    // displays.
    if (strcmp(text, f->help) == 0) return;
    CopyText(f->help, text);
    InterfaceSendLcdvar(ctx, OUTPUT_BOTH, index);
  };
  // The source has to be asked as well: with VS7 on AC this slot holds the fixed word AC, also a
  // text without a variable, and the measured value would overwrite it.
  if (Position(SETTING_POWER1_SOURCE) != PWR1_VS7) refresh(2, GeneralMeasuredInput1);
  if (Position(SETTING_POWER2_SOURCE) != PWR2_VS7) refresh(6, GeneralMeasuredInput2);
  return 1;
}

// Takes the text between the quotes of one line: Company: "Lab 1" gives Lab 1. Each call uses up a
// line even when it holds no value, so the order of the lines decides which value belongs to which
// setting. On 0 the output is empty, provided it has room.
int GeneralInfoFileGetNextValue(FILE* file, char* out, size_t size) {
  if (out == nullptr || size == 0) return 0;
  out[0] = '\0';
  if (file == nullptr) return 0;
  char line[INFO_LINE_LIMIT];
  if (fgets(line, sizeof line, file) == nullptr) return 0;
  // The rest of a line longer than the limit is dropped, so the next value comes from the next line.
  if (strchr(line, '\n') == nullptr) {
    // An int and not a char, so that the end of the file differs from a byte of value 255.
    int c;
    while ((c = fgetc(file)) != EOF && c != '\n') {
    }
  }
  const char* quote = strchr(line, '"');
  if (quote == nullptr) return 0;
  const char* value = quote + 1;
  // The value ends at the closing quote or at the end of what was read, so a line cut by the limit
  // before its closing quote still gives its beginning.
  const size_t length = strcspn(value, "\"\r\n");
  if (length == 0) return 0;
  // Cut to leave one byte for the terminator; size is at least 1 here, so the subtraction cannot
  // wrap around.
  const size_t n = length < size - 1 ? length : size - 1;
  memcpy(out, value, n);
  out[n] = '\0';
  return 1;
}

// Imports the logo and the info file independently: a failed logo does not stop the info file, but
// it turns the final result into 0. Without a stick, or with neither file on it, the result is 0
// as well.
int GeneralGetInfoFileAndCompanyLogo() {
  if (USBState() != 1) return 0;
  int taken = 0;
  bool failed = false;
  if (Readable(USB_LOGO)) {
    // Creates the folder first if needed, as the copy has to find its destination folder.
    ToolsGetPath(WEB_LOGO_FOLDER, PATH_CHECK | PATH_CREATE, nullptr, 0, nullptr);
    if (FileSize(USB_LOGO) > LOGO_MAX_BYTES) {
      LogF(2, "Company logo larger than %ld bytes: not copied (GeneralGetInfoFileAndCompanyLogo)", LOGO_MAX_BYTES);
      failed = true;
    } else if (Copied(USB_LOGO, WEB_LOGO)) {
      taken = 1;
    } else {
      Log("Copy of the company logo failed (GeneralGetInfoFileAndCompanyLogo)", 2);
      failed = true;
    }
  }
  // Without an info file the logo alone decides: 1 if it was copied, 0 if it failed or was not
  // there.
  if (!Readable(USB_INFO)) return failed ? 0 : taken;
  FILE* f = nullptr;
  // The values are read from the local copy and not from the stick. A failed copy and a failed
  // open both leave f null, so one test covers them.
  if (Copied(USB_INFO, INFO_COPY)) f = fopen(INFO_COPY, "re");
  if (f == nullptr) {
    Log("Copy of the info file failed (GeneralGetInfoFileAndCompanyLogo)", 2);
    return 0;
  }
  char value[VARIABLE_TEXT_SIZE + 1];
  // The lines are bound to settings by their order: company, operator, EUT description, serial
  // number, comments. The two loops share the file position and cannot be swapped.
  for (int id : {SETTING_COMPANY, SETTING_OPERATOR}) {
    // A line without a value leaves the present company or operator as it is.
    if (!GeneralInfoFileGetNextValue(f, value, sizeof value)) continue;
    char padded[VARIABLE_TEXT_SIZE + 1];
    // Pads with spaces on the right: a value of 5 characters gets 23 of them. The width is a
    // minimum, so a longer value is not shortened by it.
    Format(padded, sizeof padded, "%-*s", HEADER_PAD, value);
    VariableSetValue(GeneralGetVariable(id), padded, 0, 0.0f);
  }
  for (int id : {SETTING_EUT_DESCRIPTION, SETTING_EUT_SERIAL, SETTING_COMMENTS}) {
    // The result is ignored on purpose of clearing: a missing line or value leaves the text empty,
    // and the setting is emptied with it, unlike company and operator above.
    GeneralInfoFileGetNextValue(f, value, sizeof value);
    VariableSetValue(GeneralGetVariable(id), value, 0, 0.0f);
  }
  fclose(f);
  // The settings read above are kept even when a failed logo makes the result 0.
  return failed ? 0 : 1;
}

// The table through which the general menus are called. GeneralActualizeMenu is not in it and has
// to be called by name.
const MenuOwner GENERAL_MENUS = {
    .getLcdscreen = GeneralGetLcdscreen,
    .getLcdvars = GeneralGetLcdvars,
    .menuAction = GeneralMenuAction,
    .variableModif = GeneralVariableModif,
    .testVariable = GeneralTestVariable,
};
