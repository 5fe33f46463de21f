// General parameter rules: after a change of a general setting they correct the settings that depend on
// it (power inputs, VS7 outputs, voltages and addresses, variac output and selection) and report a
// TopLineMessage; the edit hook of the general menus then carries out what the edit sets in motion.
#include "general/rules.h"

#include "general/calls.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bus/basis.h"
#include "bus/drivers/power.h"
#include "bus/slaves.h"
#include "core/format.h"
#include "core/general.h"
#include "core/log.h"
#include "core/test_mode.h"
#include "core/variable.h"
#include "general/menus.h"
#include "general/network.h"
#include "panel/interface.h"
#include "panel/menu.h"
#include "platform/platform.h"

namespace {

// List positions of the VS7 output (those of the power inputs are PowerSourceType).
constexpr int VS7_OUTPUT_FIRST = 1;  // "230V/50Hz"
constexpr int VS7_OUTPUT_DC = 5;
enum VariacChoice { VARIAC_INTERNAL = 1, VARIAC_EXTERNAL = 2 };
enum IpMode { IP_MANUAL = 1, IP_DHCP = 2 };

// The test mode whose dip level follows power input 2, and the one whose step size the network rule hides.

constexpr int VS7_VOLTAGE_MIN = 10;
constexpr int VS7_ADDRESS_RESERVED = 7;  // the bus address no VS7 source may take
constexpr int VARIAC_OUTPUT_FLOOR = 5;

// Lines of the list menus that the edit of their setting chooses.
enum AccessLine { ACCESS_PARAMETERS = 1, ACCESS_DEBUG = 2, ACCESS_FACTORY_RESET = 3, ACCESS_TESTS = 4 };
enum ServiceLine { SERVICE_SELFTEST = 1, SERVICE_FACTORY_RESET = 2 };
enum ProtocolLine { PROTOCOL_DELETE_ALL = 1, PROTOCOL_MOVE_TO_USB = 2 };
enum SelfTestKind { SELF_TEST_STANDARD = 0, SELF_TEST_EXTENDED = 1 };

constexpr int SERVICE_ACCESS_FACTORY = 7221;

Variable* Setting(int id) { return GeneralGetVariable(id); }
int Position(int id) { return VariableGetPositionInList(Setting(id), nullptr); }
void SetPosition(int id, int position) { VariableSetIntValue(Setting(id), position); }
int Value(int id) { return Setting(id)->intValue; }
void SetValue(int id, int value) { VariableSetValue(Setting(id), nullptr, value, 0.0f); }

// Rule 50: the variac choice follows the variacs the basis module reports.
int RuleVariacSelection() {
  const uint32_t state = BasisModuleLastState.stateWord;
  const bool internal = state & 1u, external = state & 2u;
  if (internal && !external && Position(SETTING_VARIAC_SELECT) == VARIAC_EXTERNAL) {
    SetPosition(SETTING_VARIAC_SELECT, VARIAC_INTERNAL);
    return TOP_NOT_CONNECTED;
  }
  if (!internal && external && Position(SETTING_VARIAC_SELECT) == VARIAC_INTERNAL) {
    SetPosition(SETTING_VARIAC_SELECT, VARIAC_EXTERNAL);
    return TOP_NOT_CONNECTED;
  }
  if (!internal && !external) {
    SetPosition(SETTING_POWER2_SOURCE, POWER_SOURCE_NO);
    return TOP_NOT_CONNECTED;
  }
  return TOP_NONE;
}

// Rule 4: one VS7 source cannot feed both inputs unless both are DC, and input 1 on the VS7 does not go
// with input 2 on the mains.
int RuleInput1() {
  if (Position(SETTING_POWER1_SOURCE) != POWER_SOURCE_VS7) return TOP_NONE;
  const int input2 = Position(SETTING_POWER2_SOURCE);
  if (input2 == POWER_SOURCE_VS7 && Position(SETTING_VS7_OUTPUT2) == VS7_OUTPUT_DC) {
    SetPosition(SETTING_VS7_OUTPUT1, VS7_OUTPUT_DC);
    return TOP_NONE;
  }
  if (input2 == POWER_SOURCE_VS7 || input2 == POWER2_SOURCE_MAIN) {
    SetPosition(SETTING_POWER1_SOURCE, POWER_SOURCE_NO);
    return TOP_AUTO_CORRECTION;
  }
  return TOP_NONE;
}

// The level of the current mode when that mode switches the EUT to input 2 for it; null otherwise.
Variable* LevelOnInput2() {
  const TestModeOperations* mode = TestModeGet(Value(SETTING_TEST_MODE));
  return mode != nullptr && mode->levelOnInput2 ? mode->getVariable(TestModeFirstId(mode)) : nullptr;
}

// Rule 5 (and the check of input 2 alone, without the variac choice, after every menu build).
int RuleInput2(bool withVariac) {
  int result = TOP_NONE;
  if (withVariac && Position(SETTING_POWER2_SOURCE) == POWER2_SOURCE_VARIAC) result = RuleVariacSelection();
  const int input1 = Position(SETTING_POWER1_SOURCE);
  if (Position(SETTING_POWER2_SOURCE) == POWER_SOURCE_VS7) {
    if (input1 == POWER_SOURCE_VS7 && Position(SETTING_VS7_OUTPUT1) == VS7_OUTPUT_DC) {
      SetPosition(SETTING_VS7_OUTPUT2, VS7_OUTPUT_DC);
    } else if (input1 == POWER_SOURCE_VS7 || input1 == POWER1_SOURCE_MAIN) {
      SetPosition(SETTING_POWER2_SOURCE, POWER_SOURCE_NO);
      result = TOP_AUTO_CORRECTION;
    }
  }
  // A mode that switches the EUT to input 2 for its level (the AC dips): without a source there, the
  // level is an interruption.
  const int input2 = Position(SETTING_POWER2_SOURCE);
  if (input2 == POWER_SOURCE_NO || input2 == POWER2_SOURCE_MAIN) {
    if (Variable* level = LevelOnInput2()) VariableSetValue(level, nullptr, 0, 0.0f);
  }
  return result;
}

// Rules 9 and 10: in the DC-dip mode the VS7 DC voltages are the mode's nominal voltage and its dip level.
int RuleVs7Voltages(int id) {
  const TestModeOperations* dc = TestModeWith(&TestModeOperations::setDcVoltages);
  if (dc == nullptr || dc->setVs7Voltages == nullptr || Value(SETTING_TEST_MODE) != dc->mode) return TOP_ITEM_EUT;
  Variable* v1 = Setting(SETTING_VS7_VOLTAGE1);
  Variable* v2 = Setting(SETTING_VS7_VOLTAGE2);
  for (Variable* v : {v1, v2}) {
    VariableSetMin(v, VS7_VOLTAGE_MIN);
    if (v->intValue < VS7_VOLTAGE_MIN) VariableSetValue(v, nullptr, VS7_VOLTAGE_MIN, 0.0f);
  }
  const int32_t entered1 = v1->intValue, entered2 = v2->intValue;
  dc->setDcVoltages(id == SETTING_VS7_VOLTAGE1 ? &entered1 : nullptr, &entered2);
  dc->setVs7Voltages(nullptr);
  const bool changed = v2->intValue != entered2 || (id == SETTING_VS7_VOLTAGE1 && v1->intValue != entered1);
  return changed ? TOP_AUTO_CORRECTION : TOP_ITEM_EUT;
}

// The next address above from (downward from the top of the range), skipping the reserved one and avoid.
int FreeAddress(const Variable* v, int from, int avoid) {
  for (int a = from + 1; a <= v->max; ++a)
    if (a != VS7_ADDRESS_RESERVED && a != avoid) return a;
  for (int a = from - 1; a >= v->min; --a)
    if (a != VS7_ADDRESS_RESERVED && a != avoid) return a;
  return from;
}

// Rules 11 and 12: the two VS7 sources keep apart bus addresses, the changed one off the reserved one.
int RuleVs7Addresses(int id) {
  Variable* changed = Setting(id);
  Variable* other = Setting(id == SETTING_VS7_ADDRESS1 ? SETTING_VS7_ADDRESS2 : SETTING_VS7_ADDRESS1);
  int result = TOP_NONE;
  if (changed->intValue == VS7_ADDRESS_RESERVED) {
    SetValue(changed->id, FreeAddress(changed, VS7_ADDRESS_RESERVED, other->intValue));
    result = TOP_AUTO_CORRECTION;
  }
  if (changed->intValue == other->intValue) {
    SetValue(other->id, FreeAddress(other, other->intValue, changed->intValue));
    result = TOP_AUTO_CORRECTION;
  }
  return result;
}

// Rule 13: the variac gives at most 110 % of its input voltage.
int RuleVariacOutput() {
  const int input = POWER.variacSelection == VARIAC_INTERNAL ? POWER.variacInputVoltage : POWER.input1Voltage;
  const int limit = input * 11 / 10;
  Variable* output = Setting(SETTING_VARIAC_OUTPUT);
  if (limit < VARIAC_OUTPUT_FLOOR) {
    SetValue(output->id, VARIAC_OUTPUT_FLOOR);
    return TOP_AUTO_CORRECTION;
  }
  if (output->intValue > limit) {
    SetValue(output->id, limit);
    return TOP_AUTO_CORRECTION;
  }
  return TOP_NONE;
}

// Rule 49: the digits of "Debug Slave" read as hexadecimal are the bus address to trace.
int RuleDebugSlave() {
  const char* text = VariableGetStrValue(Setting(SETTING_DEBUG_SLAVE));
  char* end = nullptr;
  const unsigned long address = strtoul(text, &end, 16);
  if (end != text && address <= 0xFF) SlavesSetDebugId(static_cast<int>(address));
  return TOP_NONE;
}

// Rule 54: the fixed address fields show in manual mode, the obtained address with DHCP.
int RuleIpMode() {
  const bool dhcp = Position(SETTING_IP_MODE) == IP_DHCP;
  for (int i = 0; i < 4; ++i) Setting(SETTING_LOCAL_IP + i)->visible = !dhcp;
  Setting(SETTING_DHCP_ADDRESS)->visible = dhcp;
  return TOP_ITEM_EUT;
}

bool IsPowerSetting(int id) {
  return (id >= SETTING_POWER1_SOURCE && id <= SETTING_VS7_ADDRESS2) ||
         (id >= SETTING_POWER_ON_ANGLE && id <= SETTING_POWER_AFTER) || id == SETTING_VARIAC_SELECT;
}

int Rules(int id) {
  switch (id) {
    case SETTING_POWER1_SOURCE: case SETTING_VS7_OUTPUT1: return RuleInput1();
    case SETTING_POWER2_SOURCE: case SETTING_VS7_OUTPUT2: return RuleInput2(true);
    case SETTING_VS7_VOLTAGE1: case SETTING_VS7_VOLTAGE2: return RuleVs7Voltages(id);
    case SETTING_VS7_ADDRESS1: case SETTING_VS7_ADDRESS2: return RuleVs7Addresses(id);
    case SETTING_VARIAC_OUTPUT: return RuleVariacOutput();
    case SETTING_BAUDRATE: case SETTING_EOS: case SETTING_FLOW_CONTROL: case SETTING_DATA_BITS:
    case SETTING_STOP_BITS: case SETTING_PARITY:
      // The line takes the new settings at once: the PC must follow them.
      INTERFACE_CALLS.remoteInit();
      return TOP_NONE;
    case SETTING_LOCAL_IP: case SETTING_LOCAL_IP + 1: case SETTING_LOCAL_IP + 2: case SETTING_LOCAL_IP + 3:
      NetworkSetFixedAddress();
      return TOP_NONE;
    case SETTING_DEBUG_SLAVE: return RuleDebugSlave();
    case SETTING_VARIAC_SELECT: return RuleVariacSelection();
    case SETTING_IP_MODE: return RuleIpMode();
    default: return TOP_NONE;
  }
}

// A snapshot of what the check of input 2 may change, to tell whether it changed anything.
struct Input2State {
  int input2, output2, dipLevel;
  bool operator!=(const Input2State& o) const {
    return input2 != o.input2 || output2 != o.output2 || dipLevel != o.dipLevel;
  }
};
Input2State Input2Now() {
  const Variable* level = LevelOnInput2();
  return {Position(SETTING_POWER2_SOURCE), Position(SETTING_VS7_OUTPUT2), level != nullptr ? level->intValue : 0};
}

struct AccessState {
  int wrong;
  uint32_t lockedUntil;
};
AccessState ACCESS = {0, 0};

}  // namespace

int GeneralTestVariable(int id) {
  if (id == SETTING_CHECK_POWER2) {
    const Input2State before = Input2Now();
    const int result = RuleInput2(false);
    // The power record must use what the settings now say: a VS7 set back here must not stay in use.
    if (Input2Now() != before) PowerGetMenuValues(nullptr);
    return result;
  }
  const int result = Rules(id);
  if (IsPowerSetting(id)) PowerGetMenuValues(nullptr);
  return result;
}

int GeneralListFileNumber(int page, int line, int count) {
  if (page < 1) return 0;
  int first = 4 * page - 3;
  if (first > count) first = 1;
  return first + line - 1;
}

int GeneralServiceAccessNumber() {
  FILE* f = fopen("var/access", "re");
  if (f == nullptr) return SERVICE_ACCESS_FACTORY;
  char line[16] = "";
  const bool read = fgets(line, sizeof line, f) != nullptr;
  fclose(f);
  char* end = nullptr;
  const long n = read ? strtol(line, &end, 10) : -1;
  const bool fourDigits = read && end == line + 4 && (*end == '\0' || *end == '\n') && n >= 0;
  return fourDigits ? static_cast<int>(n) : SERVICE_ACCESS_FACTORY;
}

int GeneralServiceAccessCheck(int entered) {
  const uint32_t now = PlatformTicks();
  if (ACCESS.wrong >= SERVICE_ACCESS_TRIES) {
    if (static_cast<int32_t>(now - ACCESS.lockedUntil) < 0) return 0;
    ACCESS.wrong = 0;
  }
  if (entered == GeneralServiceAccessNumber()) {
    ACCESS.wrong = 0;
    return 1;
  }
  if (++ACCESS.wrong >= SERVICE_ACCESS_TRIES) ACCESS.lockedUntil = now + SERVICE_ACCESS_LOCK_TICKS;
  return 0;
}

namespace {

// Id 1: the chosen line of the test-mode list enters the test mode that line carries.
void ChooseTestMode(ControllerContext* ctx) {
  const int line = Value(SETTING_TEST_MODE);
  const Lcdvars& list = ctx->fields;
  // Only a line the list shows: a number from outside beyond it names no mode, and the mode stays.
  const bool listed = line >= 1 && line <= list.count && line <= LCD_FIELDS &&
                      list.fields[line - 1].kind == FIELD_LIST_LINE &&
                      TestModeGet(list.fields[line - 1].valueColumn) != nullptr;
  if (!listed) {
    if (TestModeGet(ctx->testMode) != nullptr) SetValue(SETTING_TEST_MODE, ctx->testMode);
    return;
  }
  const Lcdvar& field = list.fields[line - 1];
  SetValue(SETTING_TEST_MODE, field.valueColumn);
  ctx->testMode = field.valueColumn;
  LoadMode(ctx);
}

// Ids 7 and 8: the current test mode decides whether the VS7 may give DC or AC.
void CheckVs7Output(ControllerContext* ctx, int id) {
  Variable* output = Setting(id);
  bool corrected = false;
  if (!ctx->vs7DcAllowed && VariableGetPositionInList(output, nullptr) == VS7_OUTPUT_DC) {
    VariableSetIntValue(output, VS7_OUTPUT_FIRST);
    corrected = true;
  }
  if (!ctx->vs7AcAllowed && VariableGetPositionInList(output, nullptr) != VS7_OUTPUT_DC) {
    VariableSetIntValue(output, VS7_OUTPUT_DC);
    corrected = true;
  }
  if (corrected) {
    ctx->screen.topMessage = TOP_AUTO_CORRECTION;
    PowerGetMenuValues(ctx);
  }
  if (VariableGetPositionInList(output, nullptr) == VS7_OUTPUT_DC) ctx->screen.popup = POPUP_VS7_DC_JUMPERS;
}

// Id 54: the address is applied at once, fixed or by DHCP.
void ApplyIpMode(ControllerContext* ctx) {
  if (const TestModeOperations* cm = TestModeGet(TEST_MODE_CM); cm != nullptr && cm->testVariable != nullptr)
    cm->testVariable(SETTING_IP_MODE);
  if (Position(SETTING_IP_MODE) == IP_MANUAL) {
    NetworkSetFixedAddress();
    return;
  }
  Variable* obtained = Setting(SETTING_DHCP_ADDRESS);
  VariableSetValue(obtained, "Connecting to Server...", 0, 0.0f);
  // The client blocks the controller: the operator sees why before it starts.
  const int index = LcdvarGetPositionFromId(&ctx->fields, SETTING_DHCP_ADDRESS);
  if (index < ctx->fields.count) InterfaceSendLcdvar(ctx, OUTPUT_BOTH, index);
  StartDHCPClient();
  char address[VARIABLE_TEXT_SIZE];
  GetIpLinux(address, sizeof address);
  VariableSetValue(obtained, address, 0, 0.0f);
}

// Ids 95 to 98 and 87, 89 to 91: the name on a line of a list page renamed to the edited text.
void RenameListLine(ControllerContext* ctx, int list, int line) {
  const int page = GeneralGetScratchVariable(list == SETUP_LIST ? SCRATCH_SETUP_PAGE : SCRATCH_SEQUENCE_PAGE, 0)->intValue;
  Variable* edited = GeneralGetScratchVariable(ctx->fields.changedId, 0);
  if (edited == nullptr) return;
  const int count = GENERAL_CALLS.listCount(list);
  const int number = GeneralListFileNumber(page, line, count);
  // A line beyond the list names no file: the rename is refused with an empty old name.
  char oldName[16] = "";
  if (number >= 1 && number <= count) GENERAL_CALLS.listEntry(list, number, oldName, sizeof oldName);
  GENERAL_CALLS.rename(list, oldName, VariableGetStrValue(edited));
}

void RebuildStepMenu(ControllerContext* ctx) {
  const int cursor = ctx->fields.cursor;
  LcdvarInits(&ctx->fields);
  ctx->fields.cursor = cursor;
  GeneralGetLcdvars(ctx);
  ctx->screen.part = SCREEN_BODY | SCREEN_KEYS;
  GeneralGetLcdscreen(ctx);
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
}

}  // namespace

int GeneralVariableModif(ControllerContext* ctx) {
  const int id = ctx->fields.changedId;
  const int rules = GeneralTestVariable(id);
  if (rules != TOP_NONE) ctx->screen.topMessage = rules;
  const int ruleResult = rules != TOP_NONE;
  switch (id) {
    case SETTING_TEST_MODE: ChooseTestMode(ctx); return 1;
    case SETTING_VS7_OUTPUT1: case SETTING_VS7_OUTPUT2: CheckVs7Output(ctx, id); return 1;
    case SETTING_VARIAC_OUTPUT: ctx->screen.popup = POPUP_SET_VARIAC; return 1;
    case SETTING_LANGUAGE:
      ctx->language = Position(SETTING_LANGUAGE);
      InitLanguage(ctx->language);
      return 1;
    case SETTING_PASSWORD: {
      const int entered = Value(SETTING_PASSWORD);
      // The entry is cleared at once, so the number is neither shown again nor saved.
      VariableSetIntValue(Setting(SETTING_PASSWORD), 0);
      ctx->menu = GeneralServiceAccessCheck(entered) ? MENU_SERVICE_ACCESS : MENU_TEST;
      return 1;
    }
    case SETTING_ACCESS_LINE:
      switch (Value(SETTING_ACCESS_LINE)) {
        case ACCESS_PARAMETERS: ctx->menu = MENU_SERVICE_VALUES; break;
        case ACCESS_DEBUG: GENERAL_CALLS.debugProcess(ctx); ctx->menu = MENU_SERVICE_ACCESS; break;
        case ACCESS_FACTORY_RESET: ctx->screen.popup = POPUP_FACTORY_RESET; break;
        case ACCESS_TESTS:
          GENERAL_CALLS.testFctsProcess(ctx, SELF_TEST_EXTENDED);
          ctx->menu = MENU_SERVICE_ACCESS;
          break;
        default: break;
      }
      return 1;
    case SETTING_IP_MODE: ApplyIpMode(ctx); return ruleResult;
    case SETTING_FIRMWARE_LINE: {
      static constexpr int TARGETS[] = {MENU_UPLOAD_USB, MENU_UPLOAD_FTP, MENU_FIRMWARE_RESTORE};
      const int line = Value(SETTING_FIRMWARE_LINE);
      if (line >= 1 && line <= 3) ctx->menu = TARGETS[line - 1];
      return 1;
    }
    case SETTING_SERVICE_LINE:
      if (Value(SETTING_SERVICE_LINE) == SERVICE_SELFTEST) {
        GENERAL_CALLS.testFctsProcess(ctx, SELF_TEST_STANDARD);
        ctx->menu = MENU_SERVICE;
      } else if (Value(SETTING_SERVICE_LINE) == SERVICE_FACTORY_RESET) {
        ctx->screen.popup = POPUP_FACTORY_RESET;
      }
      return 1;
    case SETTING_PROTOCOL_LINE:
      if (Value(SETTING_PROTOCOL_LINE) == PROTOCOL_DELETE_ALL)
        ctx->screen.popup = POPUP_DELETE_PROTOCOLS;
      else if (Value(SETTING_PROTOCOL_LINE) == PROTOCOL_MOVE_TO_USB)
        GENERAL_CALLS.moveProtocolsToUsb(ctx);
      return 1;
    case SETTING_PROTOCOLS_MAX: GENERAL_CALLS.runLogList(ctx, 0); return ruleResult;
    case SCRATCH_STEP_KIND: RebuildStepMenu(ctx); return ruleResult;
    case SCRATCH_SETUP_LINE4: RenameListLine(ctx, SETUP_LIST, 4); return 1;
    case SCRATCH_SETUP_LINE3: RenameListLine(ctx, SETUP_LIST, 3); return 1;
    case SCRATCH_SETUP_LINE2: RenameListLine(ctx, SETUP_LIST, 2); return 1;
    case SCRATCH_SETUP_LINE1: RenameListLine(ctx, SETUP_LIST, 1); return 1;
    case SCRATCH_SEQUENCE_LINE4: RenameListLine(ctx, SEQUENCE_LIST, 4); return 1;
    case SCRATCH_SEQUENCE_LINE3: RenameListLine(ctx, SEQUENCE_LIST, 3); return 1;
    case SCRATCH_SEQUENCE_LINE2: RenameListLine(ctx, SEQUENCE_LIST, 2); return 1;
    case SCRATCH_SEQUENCE_LINE1: RenameListLine(ctx, SEQUENCE_LIST, 1); return 1;
    case SETTING_POWER1_SOURCE: case SETTING_POWER2_SOURCE: case SETTING_POWER_AUTO:
    case SCRATCH_STEP_LINE4: case SCRATCH_STEP_LINE3: case SCRATCH_STEP_LINE2: case SCRATCH_STEP_LINE1:
    case SCRATCH_STEP_PAGE: case SCRATCH_SEQUENCE_PAGE: case SCRATCH_SETUP_PAGE:
      return 1;
    default: return ruleResult;
  }
}
