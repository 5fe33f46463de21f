// General settings: the table GENERAL_VARS with its defaults and remote binding, and the settings files of
// every table (the general one and, through the test-mode table, each mode's), read once at start-up and
// written at an orderly stop.
#include "core/general.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/format.h"
#include "core/commands.h"
#include "core/log.h"
#include "core/test_mode.h"
#include "core/tools.h"
#include "core/whole_file.h"

// Turns a constant table of defaults into the live records and lays the saved texts over them; the
// way back writes one line per id. GENERAL_DEFAULTS and GENERAL_VARS share their index, so row i
// of one describes record i of the other, while callers ask by id and are led to the position. A
// settings file holds no ids, only lines in id order, which is why the reader and the writer must
// walk the same ids. Defaults have to be set before a file is read, because lines that are absent
// change nothing. The modes' tables pass through the same two file functions with their own
// lookup.
Variable GENERAL_VARS[GENERAL_VAR_COUNT];

namespace {

constexpr int UNIT_MIN = 3;
constexpr int UNIT_V = 4;
constexpr int UNIT_A = 6;
constexpr int UNIT_DEGREE = 8;

// The choices of a record are one string with a tab between entries. A default text in the table
// is spelled exactly like one of its entries.
constexpr const char* VS7_OUTPUTS = "230V/50Hz\t230V/16.7Hz\t115V/60Hz\t115V/400Hz\tDC";
constexpr const char* ON_OFF = "on\toff";

// One row of defaults. Rows of type '1' carry a range in min and max; rows of type '3' carry a
// text, with or without choices, and leave the range at 0.
struct GeneralDefault {
  // Not unique over the whole table: SCRATCH_STEP_NUMBER has two rows, told apart only by their
  // order.
  int id;
  char type;
  const char* text;  // default text; null: the minimum, or the first choice
  int min;
  int max;
  int unit;
  const char* choices;
  // Remote code, 0 for none. Codes other than 0 must differ from each other, since GeneralRemote
  // stops at the first match.
  int remote;
};

// The records in their stored order; the settings 1 to 63 first, then the scratch fields.
constexpr GeneralDefault GENERAL_DEFAULTS[GENERAL_VAR_COUNT] = {
    {SETTING_TEST_MODE, '1', "1", 1, 8, 0, nullptr, 0},
    {SETTING_STORAGE, '3', "Intern", 0, 0, 0, "Intern\tUSB", 0},
    {SETTING_SETUP_NAME, '3', "No name", 0, 0, 0, nullptr, 0},
    {SETTING_SEQUENCE_NAME, '3', "No name", 0, 0, 0, nullptr, 0},
    {SETTING_POWER1_SOURCE, '3', "Main", 0, 0, 0, "No\tMain\tVS7", 0x9404},
    {SETTING_POWER2_SOURCE, '3', "Variac", 0, 0, 0, "No\tVariac\tVS7\tMain", 0x9405},
    {SETTING_CURRENT_LIMIT, '1', "16", 0, 20, UNIT_A, nullptr, 0x9403},
    {SETTING_VS7_OUTPUT1, '3', "230V/50Hz", 0, 0, 0, VS7_OUTPUTS, 0x9409},
    {SETTING_VS7_OUTPUT2, '3', "230V/50Hz", 0, 0, 0, VS7_OUTPUTS, 0x940A},
    {SETTING_VS7_VOLTAGE1, '1', "100", 10, 300, UNIT_V, nullptr, 0x940B},
    {SETTING_VS7_VOLTAGE2, '1', "100", 10, 300, UNIT_V, nullptr, 0x940C},
    {SETTING_VS7_ADDRESS1, '1', "10", 0, 32700, 0, nullptr, 0x940D},
    {SETTING_VS7_ADDRESS2, '1', "11", 0, 32700, 0, nullptr, 0x940E},
    {SETTING_VARIAC_OUTPUT, '1', "5", 5, 310, UNIT_V, nullptr, 0},
    {SETTING_POWER_ON_ANGLE, '1', "0", 0, 360, UNIT_DEGREE, nullptr, 0x9401},
    {SETTING_POWER_OFF_ANGLE, '1', "0", 0, 360, UNIT_DEGREE, nullptr, 0x9402},
    {SETTING_POWER_AUTO, '3', "off", 0, 0, 0, ON_OFF, 0x9406},
    {SETTING_POWER_BEFORE, '1', "0", 0, 60, UNIT_MIN, nullptr, 0x9407},
    {SETTING_POWER_AFTER, '1', "0", 0, 60, UNIT_MIN, nullptr, 0x9408},
    {SETTING_FAIL_ACTION, '3', "Protocol", 0, 0, 0, "Protocol\tNext Setup\tStop RUN", 0x9801},
    {SETTING_VPEAK_MAX, '1', "9999", 0, 9999, UNIT_V, nullptr, 0x9802},
    {SETTING_VPEAK_MIN, '1', "0", 0, 9999, UNIT_V, nullptr, 0x9803},
    {SETTING_IPEAK_MAX, '1', "9999", 0, 9999, UNIT_A, nullptr, 0x9804},
    {SETTING_IPEAK_MIN, '1', "0", 0, 9999, UNIT_A, nullptr, 0x9805},
    {SETTING_COMPANY, '3', "-", 0, 0, 0, nullptr, 0x9501},
    {SETTING_OPERATOR, '3', "-", 0, 0, 0, nullptr, 0x9502},
    {SETTING_BAUDRATE, '3', "115200", 0, 0, 0, "1200\t4800\t9600\t19200\t115200", 0},
    {SETTING_EOS, '3', "CR", 0, 0, 0, "CR\tLF\tCR+LF", 0},
    {SETTING_FLOW_CONTROL, '3', "NONE", 0, 0, 0, "NONE\tXON/XOFF", 0},
    {SETTING_DATA_BITS, '3', "8", 0, 0, 0, "7\t8", 0},
    {SETTING_STOP_BITS, '3', "1", 0, 0, 0, "1\t2", 0},
    {SETTING_PARITY, '3', "NONE", 0, 0, 0, "NONE\tEVEN\tODD", 0},
    {SETTING_LANGUAGE, '3', "English", 0, 0, 0, "English\tDeutsch\tFrancais\tItaliano\tEspanol", 0},
    {SETTING_BEEP_TRIGGER, '3', "on", 0, 0, 0, ON_OFF, 0x9806},
    {SETTING_BEEP_FAIL, '3', "on", 0, 0, 0, ON_OFF, 0x9807},
    {SETTING_RESERVED_35, '3', "none", 0, 0, 0, "none", 0},
    {SETTING_RESERVED_36, '1', "0", 0, 99, 0, nullptr, 0},
    {SETTING_RESERVED_37, '3', "USB", 0, 0, 0, "USB\tEthernet", 0},
    {SETTING_IP_MODE, '3', "Manual", 0, 0, 0, "Manual\tDHCP", 0},
    {SETTING_LOCAL_IP, '1', "192", 0, 255, 0, nullptr, 0},
    {SETTING_LOCAL_IP + 1, '1', "168", 0, 255, 0, nullptr, 0},
    {SETTING_LOCAL_IP + 2, '1', "0", 0, 255, 0, nullptr, 0},
    {SETTING_LOCAL_IP + 3, '1', "140", 0, 255, 0, nullptr, 0},
    {SETTING_DHCP_ADDRESS, '3', "", 0, 0, 0, nullptr, 0},
    {SETTING_SERVER_IP, '1', "192", 0, 255, 0, nullptr, 0},
    {SETTING_SERVER_IP + 1, '1', "168", 0, 255, 0, nullptr, 0},
    {SETTING_SERVER_IP + 2, '1', "0", 0, 255, 0, nullptr, 0},
    {SETTING_SERVER_IP + 3, '1', "130", 0, 255, 0, nullptr, 0},
    {SETTING_PASSWORD, '1', "0", 0, 30000, 0, nullptr, 0},
    {SETTING_SERVICE_LINE, '1', "1", 1, 9, 0, nullptr, 0},
    {SETTING_ACCESS_LINE, '1', "1", 1, 9, 0, nullptr, 0},
    {SETTING_SERVICE_MODULES, '1', "255", 1, 255, 0, nullptr, 0},
    {SETTING_DEBUG_SLAVE, '1', "2", 0, 99, 0, nullptr, 0},
    {SETTING_VARIAC_SELECT, '3', "Internal", 0, 0, 0, "Internal\tExternal", 0x940F},
    {SETTING_EUT_DESCRIPTION, '3', "", 0, 0, 0, nullptr, 0x9503},
    {SETTING_EUT_SERIAL, '3', "", 0, 0, 0, nullptr, 0x9504},
    {SETTING_COMMENTS, '3', "", 0, 0, 0, nullptr, 0x9505},
    {SETTING_FIRMWARE_LINE, '1', "1", 1, 3, 0, nullptr, 0},
    {SETTING_PROTOCOL_LINE, '1', "1", 1, 9, 0, nullptr, 0},
    {SETTING_PROTOCOLS_ON, '3', "yes", 0, 0, 0, "yes\tno", 0},
    {SETTING_AUTODELETE, '3', "off", 0, 0, 0, ON_OFF, 0},
    {SETTING_PROTOCOLS_MAX, '1', "50", 1, 1000, 0, nullptr, 0},
    {SETTING_DISKFULL_SEQUENCE, '3', "autodelete", 0, 0, 0, "autodelete\tno protocol", 0},
    // Scratch fields of the setup and sequence list menus, never saved.
    {SCRATCH_SETUP_PAGE, '1', "1", 1, 99, 0, nullptr, 0},
    {SCRATCH_SETUP_LINE1, '3', "Error", 0, 0, 0, nullptr, 0},
    {SCRATCH_SETUP_LINE2, '3', "Error", 0, 0, 0, nullptr, 0},
    {SCRATCH_SETUP_LINE3, '3', "Error", 0, 0, 0, nullptr, 0},
    {SCRATCH_SETUP_LINE4, '3', "Error", 0, 0, 0, nullptr, 0},
    {SCRATCH_SEQUENCE_PAGE, '1', "1", 1, 99, 0, nullptr, 0},
    {SCRATCH_SEQUENCE_LINE1, '3', "Error", 0, 0, 0, nullptr, 0},
    {SCRATCH_SEQUENCE_LINE2, '3', "Error", 0, 0, 0, nullptr, 0},
    {SCRATCH_SEQUENCE_LINE3, '3', "Error", 0, 0, 0, nullptr, 0},
    {SCRATCH_SEQUENCE_LINE4, '3', "Error", 0, 0, 0, nullptr, 0},
    {SCRATCH_STEP_PAGE, '1', "1", 1, 99, 0, nullptr, 0},
    {SCRATCH_STEP_LINE1, '3', "Error", 0, 0, 0, nullptr, 0},
    {SCRATCH_STEP_LINE2, '3', "Error", 0, 0, 0, nullptr, 0},
    {SCRATCH_STEP_LINE3, '3', "Error", 0, 0, 0, nullptr, 0},
    {SCRATCH_STEP_LINE4, '3', "Error", 0, 0, 0, nullptr, 0},
    {SCRATCH_STEP_KIND, '3', "Test Setup", 0, 0, 0, "Test Setup\tPower\tDelay\tBreak\tJumpTo", 0},
    {SCRATCH_STEP_POWER, '3', "1", 0, 0, 0, "1\t2\tOff", 0},
    {SCRATCH_STEP_NUMBER, '1', "10", 1, 1000, 0, nullptr, 0},
    {SCRATCH_STEP_TEXT, '3', "No value", 0, 0, 0, nullptr, 0},
    {SCRATCH_STEP_NUMBER, '1', "1", 1, 1000, 0, nullptr, 0},
};

// Index of each setting 1 to 63 in GENERAL_VARS (the records are not stored in id order).
constexpr std::array<int, GENERAL_SETTINGS + 1> SettingIndex() {
  // Built at compile time from the first 63 rows, which must hold each id from 1 to 63 once: an id
  // left out would keep 0 and lead to the first record. Slot 0 is not used. Example: id 56, the
  // sequence name, stands in the fourth row, so index[56] is 3.
  std::array<int, GENERAL_SETTINGS + 1> index{};
  for (int i = 0; i < GENERAL_SETTINGS; ++i) index[GENERAL_DEFAULTS[i].id] = i;
  return index;
}
constexpr auto SETTING_INDEX = SettingIndex();

// The general codes that GeneralRemote binds: every setting with a remote code.
constexpr int RemoteCount() {
  int n = 0;
  // The comparison adds 1 for a row with a code and 0 for one without.
  for (const auto& d : GENERAL_DEFAULTS) n += d.remote != 0;
  return n;
}
// Stops the build when a row gains or loses its code, so this number has to change together with
// the table.
static_assert(RemoteCount() == 27, "the general table binds 27 remote codes");

constexpr int LINE_MAX_CHARS = 198;

// Reads one line of at most LINE_MAX_CHARS characters; the rest of a longer line is dropped so that the
// line still counts as one. Returns 0 at the end of the file.
int ReadSettingsLine(FILE* f, char* line, int size) {
  if (fgets(line, size, f) == nullptr) return 0;
  size_t n = strlen(line);
  if (n > 0 && line[n - 1] == '\n') {
    // The line feed is cut off, so the record gets only its text.
    line[n - 1] = '\0';
  } else {
    // Kept as int so that EOF stays distinct from every character.
    int c;
    // Without this the tail of a long line would be read as the next id's line and shift all later
    // settings by one. A last line without a line feed ends here at EOF.
    while ((c = fgetc(f)) != EOF && c != '\n') {
    }
  }
  return 1;
}

// Renews the value text from the value before a record is saved.
void RefreshText(Variable* v) {
  // Only these four types have their text rebuilt from the value; for other types the record is
  // left untouched.
  if (v->type == '1' || v->type == '2' || v->type == 'A' || v->type == 'B') VariableValue2String(v);
}


}  // namespace

int GeneralInitVars() {
  for (int i = 0; i < GENERAL_VAR_COUNT; ++i) {
    const GeneralDefault& d = GENERAL_DEFAULTS[i];
    // Record i is filled from row i. GeneralRemote and both lookups rely on this shared position,
    // so the two tables must not be ordered separately.
    VariableMake(d.id, &GENERAL_VARS[i], d.type, d.text, d.min, d.max, 1, d.unit, d.choices);
    // The remote code is not among the arguments of VariableMake and is set afterwards.
    GENERAL_VARS[i].remoteId = d.remote;
  }
  return 1;
}

Variable* GeneralGetVariable(int id) {
  // The check comes before the index is used, as SETTING_INDEX has no slots beyond 63.
  if (id < 1 || id > GENERAL_SETTINGS) return nullptr;
  return &GENERAL_VARS[SETTING_INDEX[id]];
}

Variable* GeneralGetScratchVariable(int id, int second) {
  bool seenFirst = false;
  // The search starts behind the saved settings, so an id from 1 to 63 is never found here.
  for (int i = GENERAL_SETTINGS; i < GENERAL_VAR_COUNT; ++i) {
    if (GENERAL_DEFAULTS[i].id != id) continue;
    // Skips the first of the two records of this id once. With second set the result is
    // GENERAL_VARS[82], the jump target; without it GENERAL_VARS[80], the delay. For other ids
    // second has no effect.
    if (id == SCRATCH_STEP_NUMBER && second && !seenFirst) {
      seenFirst = true;
      continue;
    }
    return &GENERAL_VARS[i];
  }
  return nullptr;
}

int GeneralGetIpCorvantix(uint8_t out[4]) {
  // The four numbers have consecutive ids, so adding i walks from the first byte of the address to
  // the last. These ids lie within 1 to 63, so the lookup cannot give null.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(GeneralGetVariable(SETTING_LOCAL_IP + i)->intValue & 0xFF);
  return 1;
}

int GeneralGetIpServer(uint8_t out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(GeneralGetVariable(SETTING_SERVER_IP + i)->intValue & 0xFF);
  return 1;
}

// The result is the place of the chosen entry in the choices, so reordering the languages in the
// table changes the number returned.
int GeneralGetLanguage() { return VariableGetPositionInList(GeneralGetVariable(SETTING_LANGUAGE), nullptr); }

// The common-mode row owns the choice; a table without it has only the mode's own module.
int GeneralGetCMModule() {
  const TestModeOperations* owner = TestModeWith(&TestModeOperations::moduleKind);
  return owner != nullptr ? owner->moduleKind() : 1;
}

int SettingsFileRead(const char* word, int firstId, int lines, SettingsLookup lookup) {
  char path[64];
  Format(path, sizeof path, "var/%s", word);
  // The "e" opens the file close-on-exec, so a program started meanwhile does not inherit it.
  FILE* f = fopen(path, "re");
  if (f == nullptr) return 0;
  // Room for 198 characters, the line feed and the terminator, so that a line of full length is
  // taken together with its line feed.
  char line[LINE_MAX_CHARS + 2];
  // Ends at the line count or at the end of the file, whichever comes first. If a file has only 60
  // lines for 63 settings, the last three ids keep their defaults.
  for (int k = 0; k < lines && ReadSettingsLine(f, line, sizeof line); ++k) {
    Variable* v = lookup(firstId + k);
    // An id without a record still uses up its line, which keeps the following lines matched to
    // their ids.
    if (v != nullptr) VariableFromSavedString(v, line);
  }
  fclose(f);
  return 1;
}

namespace {

// What WriteSettingsLines needs to know, handed through the untyped context pointer. It lives on
// the stack of SettingsFileWrite and is valid only during that call.
struct SettingsFileLines {
  int firstId;
  int lines;
  SettingsLookup lookup;
};

int WriteSettingsLines(FILE* f, void* context) {
  const SettingsFileLines& file = *static_cast<const SettingsFileLines*>(context);
  char line[400];
  for (int k = 0; k < file.lines; ++k) {
    // Emptied for each id, otherwise an id without a record would repeat the line of the one
    // before.
    line[0] = '\0';
    Variable* v = file.lookup(file.firstId + k);
    if (v != nullptr) {
      RefreshText(v);
      Variable2SavedString(v, line, sizeof line);
    }
    // The settings line ends with the line feed; a record that wrote none still takes exactly one line.
    size_t n = strlen(line);
    // Exactly one line feed per id keeps line k + 1 on id firstId + k when the file is read back.
    if (n == 0 || line[n - 1] != '\n') AppendText(line, sizeof line, "\n");
    // A failed write ends the loop at once and reports 0 to FileWriteWhole.
    if (fputs(line, f) < 0) return 0;
  }
  return 1;
}

}  // namespace

int SettingsFileWrite(const char* word, int firstId, int lines, SettingsLookup lookup) {
  char path[64];
  Format(path, sizeof path, "var/%s", word);
  SettingsFileLines file{firstId, lines, lookup};
  return FileWriteWhole(path, WriteSettingsLines, &file);
}

int GeneralInit() {
  GeneralInitVars();
  // Must follow GeneralInitVars, which would otherwise overwrite the loaded values. The result is
  // not needed: without a file the defaults just set remain.
  SettingsFileRead("general", 1, GENERAL_SETTINGS, GeneralGetVariable);
  return 1;
}

int GeneralExit() { return SettingsFileWrite("general", 1, GENERAL_SETTINGS, GeneralGetVariable); }

// The mode's table must already hold its defaults, as GetVariables arranges by calling initVars
// first.
int ModeSettingsRead(const TestModeOperations* ops) {
  return SettingsFileRead(ops->fileWord, TestModeFirstId(ops), ops->fileLines, ops->getVariable);
}

int ModeSettingsWrite(const TestModeOperations* ops) {
  return SettingsFileWrite(ops->fileWord, TestModeFirstId(ops), ops->fileLines, ops->getVariable);
}

int GetVariables() {
  GeneralInit();
  for (int mode = 1; mode <= TEST_MODE_COUNT; ++mode) {
    const TestModeOperations* ops = TestModeGet(mode);
    // A mode with its own init takes over both steps, defaults and file, so neither is done for it
    // here.
    if (ops->init != nullptr) {
      ops->init();
      continue;
    }
    ops->initVars();
    ModeSettingsRead(ops);
  }
  return 1;
}

int SetVariables() {
  GeneralExit();
  for (int mode = 1; mode <= TEST_MODE_COUNT; ++mode) {
    const TestModeOperations* ops = TestModeGet(mode);
    // Likewise a mode with its own exit replaces the common writing of its file.
    if (ops->exit != nullptr)
      ops->exit();
    else
      ModeSettingsWrite(ops);
  }
  return 1;
}

int ResetVariables() {
  GeneralInitVars();
  // Called without a check, so every mode must supply initVars, even one whose own init is used at
  // start-up.
  for (int mode = 1; mode <= TEST_MODE_COUNT; ++mode) TestModeGet(mode)->initVars();
  return 1;
}

int ResetFactoryDefault() {
  // Resets the records in memory; var/general is not written here and takes the defaults only when
  // GeneralExit next runs.
  ResetVariables();
  ToolsDeleteFolder("ext/www/protocols/");
  // The folder is made again after its removal so that later writers find it, empty. The process
  // umask may narrow the mode 0777.
  mkdir("ext/www/protocols/", 0777);
  ToolsDeleteFolder("log/");
  mkdir("log/", 0777);
  ToolsDeleteFolder("statistics/");
  mkdir("statistics/", 0777);
  // The setups and sequences are replaced by the factory configuration only when it is there: removing
  // them with nothing to restore would leave the unit without any configuration.
  struct stat st;
  // st is filled only when stat succeeds, so the test for a folder has to come second.
  if (stat("ext/firmware/config/", &st) == 0 && S_ISDIR(st.st_mode)) {
    ToolsDeleteFolder("ext/config/");
    ToolsCopyFolder("ext/firmware/config/", "ext/");
  } else {
    Log("No factory configuration in ext/firmware/config/: setups kept (ResetFactoryDefault)", 2);
  }
  ToolsDeleteFolder("ext/savelog/");
  mkdir("ext/savelog/", 0777);
  ToolsDeleteFile("ext/www/diagnostic.tar.gz");
  ToolsDeleteFile("ext/firmware/up7200.tar.gz.old");
  ToolsDeleteFile("ext/firmware/up_ver_old");
  return 1;
}

// Finds the setting of a remote code and attaches its record to the request. The value is not
// changed here. Returns 0 when the code belongs to no general setting.
int GeneralRemote(RemoteRequest* request) {
  if (request == nullptr) return 0;
  for (int i = 0; i < GENERAL_SETTINGS; ++i) {
    // The test for 0 keeps a request with code 0 from matching the first row that has no code.
    if (GENERAL_DEFAULTS[i].remote == 0 || GENERAL_DEFAULTS[i].remote != request->code) continue;
    request->record = &GENERAL_VARS[i];
    if (GENERAL_DEFAULTS[i].id == SETTING_FAIL_ACTION) {
      // The short words of "Action if FAILED" name their entries.
      static constexpr const char* SHORT_WORDS[][2] = {{"Info", "Protocol"}, {"Next", "Next Setup"}, {"Stop", "Stop RUN"}};
      // Case is ignored: "stop" becomes "Stop RUN". An argument that is no short word, such as the
      // full "Next Setup", stays as it came.
      for (const auto& w : SHORT_WORDS)
        if (strcasecmp(request->argument, w[0]) == 0) {
          CopyText(request->argument, sizeof request->argument, w[1]);
          break;
        }
    }
    return 1;
  }
  return 0;
}

