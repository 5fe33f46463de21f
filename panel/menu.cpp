// Menu machine: the dispatcher between the operator and the owners of the menus (the general menus and
// the eight test modes, reached through the test-mode table), the common pop-up answers, the redraw rules,
// the top line, the entry into a test mode and the loading of a language.
#include "panel/menu.h"

#include <cstdlib>
#include <cstring>

#include "bus/basis.h"
#include "bus/drivers/power.h"
#include "core/format.h"
#include "core/general.h"
#include "core/tools.h"
#include "core/variable.h"
#include "texts/texts.h"
#include "panel/interface.h"
#include "core/log.h"
#include "panel/popup.h"
#include "core/storage.h"
#include "core/test_mode.h"
#include "platform/platform.h"

namespace {

constexpr int TOP_PERIOD = 300;  // ticks of one top-line item or message
// GetTopInfo cuts every item to this many characters before it is copied into the screen.
constexpr int TOP_TEXT_MAX = 18;

// This helper and the three after it pick the owner in one way: a menu number that belongs to a
// test mode gives that mode's row, and a null row means the general menus. The row is looked up on
// each call, so a handler that has changed ctx->menu is followed by the builders of the new owner.
int OwnerScreen(ControllerContext* ctx) {
  const TestModeOperations* ops = TestModeOfMenu(ctx->menu);
  return ops != nullptr ? ops->getLcdscreen(ctx) : MENU_CALLS.general->getLcdscreen(ctx);
}
int OwnerFields(ControllerContext* ctx) {
  const TestModeOperations* ops = TestModeOfMenu(ctx->menu);
  return ops != nullptr ? ops->getLcdvars(ctx) : MENU_CALLS.general->getLcdvars(ctx);
}
int OwnerKey(ControllerContext* ctx, int key) {
  const TestModeOperations* ops = TestModeOfMenu(ctx->menu);
  return ops != nullptr ? ops->menuAction(ctx, key) : MENU_CALLS.general->menuAction(ctx, key);
}
int OwnerEdit(ControllerContext* ctx) {
  const TestModeOperations* ops = TestModeOfMenu(ctx->menu);
  return ops != nullptr ? ops->variableModif(ctx) : MENU_CALLS.general->variableModif(ctx);
}

int SettingPosition(int id) { return VariableGetPositionInList(GeneralGetVariable(id), nullptr); }

// The power-path flags of the current test mode and the VS7 output corrections they call for (a DC output
// in an AC mode, an AC output in the DC-dip mode).
void ApplyModePowerFlags(ControllerContext* ctx, const TestModeOperations* ops) {
  // The flags are stored even when no output has to be corrected, because they must match the mode
  // just entered.
  ctx->vs7DcAllowed = ops->vs7DcAllowed;
  ctx->vs7AcAllowed = ops->vs7AcAllowed;
  bool changed = false;
  for (int input = 1; input <= 2; ++input) {
    // The source and output settings of the two inputs are reached by adding the input number to
    // the first id, so the ids of each pair must stay consecutive.
    if (SettingPosition(SETTING_POWER1_SOURCE - 1 + input) != 3) continue;  // the input is not fed by the VS7
    Variable* output = GeneralGetVariable(SETTING_VS7_OUTPUT1 - 1 + input);
    int position = VariableGetPositionInList(output, nullptr);
    // Position 5 is the DC output. The position is read once before both branches, so an output
    // gets at most one correction per call: 5 becomes 1 where DC is barred, and anything else
    // becomes 5 where AC is barred.
    if (!ops->vs7DcAllowed && position == 5) {
      VariableSetIntValue(output, 1);
      changed = true;
      if (input == 1) ctx->screen.topMessage = TOP_AUTO_CORRECTION;
    } else if (!ops->vs7AcAllowed && position != 5) {
      VariableSetIntValue(output, 5);
      changed = true;
    }
  }
  // Runs once after both inputs are settled, and is skipped when the settings already suit the
  // mode.
  if (changed) PowerGetMenuValues(ctx);
}

// The internal variac has its own output reading; with the external one selected, the voltage at
// input 2 is taken as its output.
int MeasuredVariacOutput() { return POWER.variacSelection == 1 ? POWER.variacOutputVoltage : POWER.input2Voltage; }

// POPUP_SET_VARIAC answered with F1: steps the variac toward the voltage of SETTING_VARIAC_OUTPUT.
void VariacAdjust() {
  int k = SettingPosition(SETTING_VARIAC_SELECT) == 1 ? 1600 : 3200;
  int u1 = POWER.input1Voltage;
  if (u1 < VARIAC_MIN_INPUT_VOLTAGE) {
    // Without a plausible input voltage the step count would be many times too large.
    LogF(2, "Variac not set: input 1 voltage %d V (VariacAdjust)", u1);
    return;
  }
  Variable* target = GeneralGetVariable(SETTING_VARIAC_OUTPUT);
  int level = target->intValue;
  // All integer arithmetic, so k / u1 is truncated first. With k 1600, 230 V at input 1, 200 V
  // measured and a level of 230, 1600 / 230 gives 6, and -30 * 6 / 10 gives -18, sent as 18 steps.
  // The lower limit on u1 also keeps this division away from zero.
  int steps = ((MeasuredVariacOutput() - level) * (k / u1)) / 10;
  // Bit 0 reports the internal variac and bit 1 the external one. If the selected variac is not
  // reported, the other one takes over in both POWER and the saved setting, so the two stay equal.
  // If neither is reported, nothing is sent and the last level is left unchanged.
  uint32_t state = BasisModuleLastState.stateWord;
  bool internal = state & 1u;
  bool external = state & 2u;
  if (POWER.variacSelection == 1 && !internal) {
    if (!external) return;
    POWER.variacSelection = 2;
    VariableSetIntValue(GeneralGetVariable(SETTING_VARIAC_SELECT), 2);
  } else if (POWER.variacSelection == 2 && !external) {
    if (!internal) return;
    POWER.variacSelection = 1;
    VariableSetIntValue(GeneralGetVariable(SETTING_VARIAC_SELECT), 1);
  }
  POWER.lastVariacLevel = level;
  // The step count goes out without its sign; the request carries the target level beside it.
  MENU_CALLS.variacSend(level, abs(steps), POWER.variacSelection);
}

// The keys a common pop-up answers; 0 when the pop-up leaves the key to the owner, 1 when it took it
// (closed, acted or ignored it), with redraw set when the screen changes.
int CommonPopupKey(ControllerContext* ctx, int key, bool* redraw) {
  int code = ctx->screen.popup;
  // Redraw compares screen.popup with the code MenuAction noted before the key, so clearing it
  // here is what leads to a full rebuild of the menu underneath.
  auto close = [&]() {
    ctx->screen.popup = POPUP_NONE;
    *redraw = true;
  };
  switch (code) {
    case POPUP_LOAD_DEFAULTS:
      if (key == KEY_F1) ResetVariables();
      if (key == KEY_F1 || key == KEY_F6) close();
      return 1;
    case POPUP_NO_USB: case POPUP_TOO_MANY_SETUPS: case POPUP_TEST_COMPLETED: case POPUP_TEST_ABORTED:
    case POPUP_COPY_FAILED:
      if (key == KEY_F1) close();
      return 1;
    case POPUP_SET_VARIAC:
      if (key == KEY_F1) VariacAdjust();
      if (key == KEY_F1 || key == KEY_F6) close();
      return 1;
    // These pop-ups swallow every key that reaches this function and none closes them here; they
    // stay until other code changes screen.popup. The power, shutdown and usually the print key
    // are served earlier, in MenuAction.
    case POPUP_VS7_STARTING: case POPUP_HV_DISCHARGE: case POPUP_SHUTTING_DOWN: case POPUP_COPYING_TO_USB:
    case POPUP_MEMORY_FULL: case POPUP_DISK_SPACE:
      return 1;
    case POPUP_VS7_NO_ANSWER: case POPUP_NO_POWER_INPUT: case POPUP_POWER_STATUS_FAULT:
    case POPUP_VARIAC_FREQUENCY: case POPUP_VARIAC_VOLTAGE: case POPUP_NO_VARIAC_INPUT: case POPUP_POWER_NOT_ZERO:
    case POPUP_FREQUENCY_CHANGED: case POPUP_INVERT_L_N: case POPUP_INPUT_ABOVE_330V: case POPUP_NEGATIVE_DC:
    case POPUP_DC_ON_INPUT_2: case POPUP_EUT_OVERCURRENT: case POPUP_DC_TOO_HIGH: case POPUP_DC_REDUCE:
    case POPUP_FREQUENCY_TOO_HIGH:
      // RUN only acknowledges the pop-up here and starts no test, because the key is reported as
      // taken and never reaches the owner. Both keys lead to the power menu.
      if (key == KEY_F1 || key == KEY_RUN) {
        close();
        ctx->menu = MENU_POWER;
      }
      return 1;
    case POPUP_VS7_DC_JUMPERS:
      if (key == KEY_F1 || key == KEY_F6) close();
      return 1;
    case POPUP_FACTORY_RESET:
      if (key == KEY_F1) MENU_CALLS.factoryReset(ctx);
      if (key == KEY_F1 || key == KEY_F6) close();
      return 1;
    // Pop-ups not listed above belong to the owner of the menu, whose key handler must answer
    // them.
    default:
      return 0;
  }
}

// Redraws after a key or an edit, by what changed since the noted menu, pop-up and soft-key page.
void Redraw(ControllerContext* ctx, int menu, int popup, int page) {
  // When only the soft-key page changed, just the key part is rebuilt and the screen lines are
  // sent without the fields, so the field values and the cursor stay as they are.
  if (ctx->menu == menu && ctx->screen.popup == popup && ctx->screen.page != page) {
    GetScreen(ctx, SCREEN_KEYS);
    InterfaceSendLcdscreen(ctx, OUTPUT_BOTH);
    return;
  }
  if (ctx->menu == menu && ctx->screen.popup == popup) {
    // GetMenuLcd sets the fields up afresh, so the cursor is carried across the rebuild to keep
    // the operator on the same field.
    int cursor = ctx->fields.cursor;
    GetMenuLcd(ctx);
    ctx->fields.cursor = cursor;
  } else if (ctx->menu == menu && ctx->screen.popup != POPUP_NONE) {
    // A newly opened pop-up is drawn over the lines already there. Closing one takes the next
    // branch, which rebuilds the whole menu because the pop-up overwrote some of its lines.
    GetScreen(ctx, SCREEN_POPUP);
  } else if (ctx->menu == menu) {
    GetMenuLcd(ctx);
  } else {
    // On entry to the power menu the variac field starts from the measured voltage. Redraws within
    // the menu skip this, so a level the operator has typed is kept.
    if (ctx->menu == MENU_POWER)
      VariableSetValue(GeneralGetVariable(SETTING_VARIAC_OUTPUT), nullptr, MeasuredVariacOutput(), 0.0f);
    GetMenuLcd(ctx);
  }
  InterfaceSendMenu(ctx, OUTPUT_BOTH);
}

const char* TopText(int id) { return CtrlStrGet(id, STRING_TI); }

// TopLineMessage codes TOP_POWER_INPUT_FAULT to TOP_POWER_INPUT_FAULT_TOO and their top-line texts.
int MessageTextId(int code) {
  // The table is indexed by distance from TOP_POWER_INPUT_FAULT, so its 14 entries must follow the
  // order of the codes; the fifth code gives text 17. A result of 0 tells TopItemText that the
  // code is an ordinary item.
  static constexpr int IDS[] = {10, 11, 12, 13, 17, 19, 21, 20, 22, 23, 24, 25, 26, 27};
  if (code < TOP_POWER_INPUT_FAULT || code > TOP_POWER_INPUT_FAULT_TOO) return 0;
  return IDS[code - TOP_POWER_INPUT_FAULT];
}

// The text of a top-line item or message; an unknown code shows TOP_ITEM_EUT.
void TopItemText(ControllerContext* ctx, int code, char* out, size_t size) {
  char value[32];
  if (int id = MessageTextId(code)) {
    CopyText(out, size, TopText(id));
    return;
  }
  switch (code) {
    case TOP_ITEM_PWR1:
      PowerGetIn1(value, sizeof value, nullptr, nullptr);
      Format(out, size, TopText(1), value);
      return;
    case TOP_ITEM_PWR2:
      PowerGetIn2(value, sizeof value, nullptr, nullptr);
      Format(out, size, TopText(2), value);
      return;
    case TOP_ITEM_CLOCK:
      Format(out, size, TopText(3), RTC_VALUES[RTC_DAY], RTC_VALUES[RTC_MONTH], RTC_VALUES[RTC_YEAR],
             RTC_VALUES[RTC_HOUR], RTC_VALUES[RTC_MINUTE]);
      return;
    case TOP_ITEM_ENVIRONMENT: {
      // Valid readings are -99 to 999 for temperature and 0 to 999 for humidity. Outside these a
      // separate text is shown instead of numbers, and a pressure of 0 selects the text without a
      // pressure value.
      bool valid = ctx->temperature < 1000 && ctx->humidity < 1000 && ctx->temperature > -100 && ctx->humidity >= 0;
      if (!valid)
        Format(out, size, TopText(4), 0);
      else if (ctx->pressure == 0)
        Format(out, size, TopText(5), ctx->temperature, ctx->humidity);
      else
        Format(out, size, TopText(6), ctx->temperature, ctx->humidity, ctx->pressure);
      return;
    }
    case TOP_ITEM_USB:
      CopyText(out, size, TopText(USBState() == 1 ? 8 : 7));
      return;
    default: {
      // The current is held in tenths of an ampere, so 47 shows as 4.7A. A negative reading is
      // shown as 0, since the remainder would otherwise print a second minus sign after the point.
      int current = POWER.eutCurrent < 0 ? 0 : POWER.eutCurrent;
      Format(value, sizeof value, "%3dV %2d.%1dA", POWER.eutVoltage, current / 10, current % 10);
      Format(out, size, TopText(14), value);
      return;
    }
  }
}

}  // namespace

namespace {

// Stand-ins until the controller connects the layers above the panel.
int NoScreen(ControllerContext*) { return 0; }
int NoKey(ControllerContext*, int) { return 0; }
int NoRule(int) { return 0; }
// The result 0 also means "nothing to redraw" when MenuActionClassic passes on the result of run.
int NotConnected(ControllerContext*) {
  Log("Operation above the panel not connected (MENU_CALLS)", 2);
  return 0;
}
constexpr MenuOwner NO_GENERAL_MENUS = {
    .getLcdscreen = NoScreen, .getLcdvars = NoScreen, .menuAction = NoKey, .variableModif = NoScreen,
    .testVariable = NoRule};

}  // namespace

MenuCalls MENU_CALLS = {
    .variacSend = BasisModuleSetVariac,
    .general = &NO_GENERAL_MENUS,
    .run = NotConnected,
    .stopAllSlaves = NotConnected,
    .copyRunLogToUsb = NotConnected,
    .factoryReset = NotConnected,
};

// A request for exactly SCREEN_POPUP is drawn from the pop-up catalogue and the owner is not
// asked. Any other part goes to the owner's builder, which receives only ctx, so the part is
// stored there before the call.
int GetScreen(ControllerContext* ctx, int screenPart) {
  ctx->screen.part = screenPart;
  if (screenPart & SCREEN_TOP) GetTopInfo(ctx);
  if (screenPart == SCREEN_POPUP) {
    LcdscreenGetValidation(&ctx->screen);
    return 1;
  }
  OwnerScreen(ctx);
  return 1;
}

int GetMenuLcd(ControllerContext* ctx) {
  LcdvarInits(&ctx->fields);
  // Menu 305 gives owner 3. An owner without a row in the test-mode table leaves testMode alone,
  // so the last test mode stays current while general menus are shown.
  int owner = ctx->menu / 100;
  if (const TestModeOperations* ops = TestModeGet(owner); ops != nullptr && owner != ctx->testMode) {
    ctx->testMode = owner;
    // Entering another mode's menu enters that mode, with its power-path flags as LoadMode sets them.
    ApplyModePowerFlags(ctx, ops);
    InterfaceLedsChangeModule('1', owner);
  }
  const TestModeOperations* mode = TestModeGet(ctx->testMode);
  // Set before the builders run, so they see the file word of the current mode even in a general
  // menu.
  ctx->fileWord = mode != nullptr ? mode->fileWord : nullptr;
  OwnerFields(ctx);
  MENU_CALLS.general->testVariable(SETTING_CHECK_POWER2);
  LcdscreenInit(&ctx->screen);
  GetScreen(ctx, SCREEN_ALL);
  return 1;
}

int MenuAction(ControllerContext* ctx, int key) {
  // Cleared before the key is handled, so that a message raised while serving this key survives to
  // the redraw.
  ctx->screen.topMessage = TOP_NONE;
  // Menu, pop-up and page are noted first because the handlers change them in ctx; Redraw works
  // out from the difference how much to rebuild.
  const int menu = ctx->menu;
  const int popup = ctx->screen.popup;
  const int page = ctx->screen.page;
  switch (key) {
    case KEY_PWR1: PowerSet(ctx, 0xF1); return 1;
    case KEY_PWR2: PowerSet(ctx, 0xF2); return 1;
    case KEY_SHUTDOWN: MENU_CALLS.stopAllSlaves(ctx); return 1;
    case KEY_PRINT:
      // In the two list menus the key is not used for the run log but goes on to the pop-up and
      // owner handlers.
      if (menu != MENU_SETUP_LIST && menu != MENU_SEQUENCE_LIST) {
        MENU_CALLS.copyRunLogToUsb(ctx);
        return 1;
      }
      break;
    default: break;
  }
  bool redraw = false;
  // The owner sees the key only if no common pop-up took it, and only a result of exactly 1 causes
  // a redraw.
  if (!CommonPopupKey(ctx, key, &redraw)) redraw = OwnerKey(ctx, key) == 1;
  if (redraw) Redraw(ctx, menu, popup, page);
  return 1;
}

// Shared key handling for owners with the usual soft-key pages. It changes only ctx and returns 1
// when MenuAction should redraw; a target of MENU_NONE returns 0 and leaves the menu alone.
int MenuActionClassic(ControllerContext* ctx, int key, int previousMenu, int nextMenu, int rampMenu) {
  auto go = [&](int menu) {
    if (menu == MENU_NONE) return 0;
    ctx->menu = menu;
    return 1;
  };
  if (key == KEY_F5) {
    // Pages run from 1 to 5 and wrap: 2 becomes 3, 5 becomes 1, and a value outside the range also
    // starts again at 1.
    ctx->screen.page = ctx->screen.page >= 5 || ctx->screen.page < 1 ? 1 : ctx->screen.page + 1;
    return 1;
  }
  if (key == KEY_F6) return go(nextMenu);
  if (key == KEY_RUN) return MENU_CALLS.run(ctx);
  if (key < KEY_F1 || key > KEY_F4) return 0;
  // Rows are pages 1 to 4, columns F1 to F4. Negative entries are markers: -1 is the caller's
  // previousMenu, -2 its rampMenu, and -3 opens the load-defaults pop-up. They must not collide
  // with a real menu number.
  static constexpr int PAGE_MENUS[4][4] = {
      {MENU_SETUP_EDITOR, MENU_TEST, -1, -2},
      {MENU_POWER, MENU_POWER_ON_OFF, MENU_EUT_CONTROL, MENU_NONE},
      {MENU_PROTOCOL, MENU_REMOTE_CONTROL, MENU_UTILITY, -3},
      {MENU_FIRMWARE, MENU_ETHERNET, MENU_SERVICE, MENU_DEVICES}};
  switch (ctx->screen.page) {
    case 1: case 2: case 3: case 4: {
      int target = PAGE_MENUS[ctx->screen.page - 1][key - 1];
      if (target == -1) return go(previousMenu);
      if (target == -2) return go(rampMenu);
      if (target == -3) {
        ctx->screen.popup = POPUP_LOAD_DEFAULTS;
        return 1;
      }
      return go(target);
    }
    case 5: {
      // Each pair is a contrast and a brightness change: F1 and F2 move brightness by 10, F3 and
      // F4 contrast by 5. The result 0 avoids a redraw, as no screen text changes.
      static constexpr int CHANGES[4][2] = {{0, 10}, {0, -10}, {5, 0}, {-5, 0}};
      InterfaceSetParameters(CHANGES[key - 1][0], CHANGES[key - 1][1]);
      return 0;
    }
    default:
      return 0;
  }
}

int VariableModif(ControllerContext* ctx) {
  ctx->screen.topMessage = TOP_NONE;
  const int menu = ctx->menu;
  const int popup = ctx->screen.popup;
  const int page = ctx->screen.page;
  // The source is noted before the hook, which may poll messages of its own.
  const int source = INTERFACE_STR.source;
  if (OwnerEdit(ctx) == 1)
    Redraw(ctx, menu, popup, page);
  else
    InterfaceSendMenu(ctx, (OUTPUT_BOTH - source) & OUTPUT_BOTH);
  return 1;
}

int GetTopInfo(ControllerContext* ctx) {
  Lcdscreen* s = &ctx->screen;
  const uint32_t now = PlatformTicks();
  // Counts the whole periods since topTick: 650 ticks give 2. The unsigned subtraction stays
  // correct when the tick counter wraps, and a negative distance counts as 0.
  int k = static_cast<int>(static_cast<int32_t>(now - static_cast<uint32_t>(s->topTick)) / TOP_PERIOD);
  if (k < 0) k = 0;
  int item;
  // A message is stored as its plain code. Its first display adds TOP_SHOWN to mark it and
  // restarts the period; the call that finds a full period gone shows it once more and clears it,
  // after which the normal items resume.
  if (s->topMessage > TOP_NONE && s->topMessage < TOP_SHOWN) {
    item = s->topMessage;
    s->topMessage += TOP_SHOWN;
    s->topTick = static_cast<int32_t>(now);
  } else if (s->topMessage >= TOP_SHOWN) {
    item = s->topMessage - TOP_SHOWN;
    if (k >= 1) {
      s->topMessage = TOP_NONE;
      s->topTick = static_cast<int32_t>(now);
    }
  } else {
    int active = PowerActiveInput();
    // The cycle is the number of items in rotation: one while a test runs, two with an active
    // input, three when idle. With an active input, 650 ticks give k = 2, which reaches the cycle
    // and starts again at 0.
    int cycle = (ctx->flags & FLAG_RUNNING) ? 1 : active != 0 ? 2 : 3;
    if (k >= cycle) {
      s->topTick = static_cast<int32_t>(now);
      k = 0;
    }
    if (ctx->flags & FLAG_RUNNING) item = TOP_ITEM_EUT;
    else if (active == 1) item = k == 0 ? TOP_ITEM_EUT : TOP_ITEM_PWR2;
    else if (active == 2) item = k == 0 ? TOP_ITEM_EUT : TOP_ITEM_PWR1;
    else item = TOP_ITEM_CLOCK + k;
  }
  char text[64];
  TopItemText(ctx, item, text, sizeof text);
  text[TOP_TEXT_MAX] = '\0';
  CopyText(s->topText, text);
  return 1;
}

// Returns 0 and changes nothing when testMode has no row. It only prepares the state and draws
// nothing, so the caller has to build and send the menu.
int LoadMode(ControllerContext* ctx) {
  const TestModeOperations* ops = TestModeGet(ctx->testMode);
  if (ops == nullptr) return 0;
  ctx->menu = (ctx->flags & FLAG_REMOTE) ? MENU_REMOTE : TestModeFirstMenu(ops);
  ctx->fileWord = ops->fileWord;
  // Needed here because GetMenuLcd applies the flags only when the owner of the menu differs from
  // testMode, and after this function they already agree.
  ApplyModePowerFlags(ctx, ops);
  InterfaceLedsChangeModule('1', ops->mode);
  return 1;
}

int InitLanguage(int language) {
  // Languages 2 to 5 are taken as given and any other number falls back to 1.
  if (language < 2 || language > 5) language = 1;
  CtrlStrInit(language);
  GenStringInit(language);
  // Each mode number from 1 to TEST_MODE_COUNT must have a row, while both text hooks in a row are
  // optional.
  for (int mode = 1; mode <= TEST_MODE_COUNT; ++mode) {
    const TestModeOperations* ops = TestModeGet(mode);
    if (ops->stringInit != nullptr) ops->stringInit(language);
    if (ops->stringLoadHL != nullptr) ops->stringLoadHL(language);
  }
  return 1;
}

const char* GeneralGetMode(int testMode) {
  if (TestModeGet(testMode) == nullptr) return "-";
  // Mode names start at text id 2, so mode 1 reads id 2; a number without a row gives "-".
  return GenStringGet(testMode + 1, STRING_MS);
}

