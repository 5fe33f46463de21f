// The test-mode table as the controller hands it down: one named row per mode, in mode order, and the hooks
// through which the layers below read what one mode owns.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/general.h"
#include "core/test_mode.h"
#include "modes/field/cm/cm.h"
#include "modes/impulse/surge/surge.h"
#include "modes/modes.h"
#include "panel/interface.h"
#include "tests/unit/iface_doubles.h"

namespace {

TEST(ModesTable, EveryRowSitsAtItsModeNumberAndFillsWhatEveryModeMust) {
  TestModeSetTable(TEST_MODE_TABLE);
  std::set<std::string> words;
  std::set<int> leds;
  for (int position = 0; position < TEST_MODE_COUNT; ++position) {
    const TestModeOperations* ops = TEST_MODE_TABLE[position];
    ASSERT_NE(ops, nullptr) << position;
    const std::string where = ops->fileWord != nullptr ? ops->fileWord : "row " + std::to_string(position + 1);
    EXPECT_EQ(ops->mode, position + 1) << where;
    EXPECT_EQ(TestModeGet(ops->mode), ops) << where;
    ASSERT_NE(ops->fileWord, nullptr) << where;
    EXPECT_TRUE(words.insert(ops->fileWord).second) << where << ": the file word of two modes";
    EXPECT_GT(ops->fileLines, 0) << where;
    EXPECT_LE(ops->fileLines, 99) << where << ": the settings file would reach the next mode's ids";
    EXPECT_EQ(TestModeFirstId(ops), ops->mode * 100 + 1) << where;
    EXPECT_EQ(TestModeFirstMenu(ops), ops->mode * 100 + 1) << where;
    EXPECT_EQ(TestModeOfMenu(TestModeFirstMenu(ops)), ops) << where;
    EXPECT_TRUE(ops->led > LED_ON && ops->led < LED_COUNT) << where;
    leds.insert(ops->led);
    // The entries every mode has; the rest are null where the mode truly has none.
    EXPECT_NE(ops->stringInit, nullptr) << where;
    EXPECT_NE(ops->initVars, nullptr) << where;
    EXPECT_NE(ops->getVariable, nullptr) << where;
    EXPECT_EQ(ops->init == nullptr, ops->exit == nullptr) << where << ": its own load without its own save";
    EXPECT_NE(ops->testVariable, nullptr) << where;
    EXPECT_NE(ops->variableModif, nullptr) << where;
    EXPECT_NE(ops->getLcdvars, nullptr) << where;
    EXPECT_NE(ops->getLcdscreen, nullptr) << where;
    EXPECT_NE(ops->menuAction, nullptr) << where;
    EXPECT_NE(ops->remote, nullptr) << where;
    EXPECT_NE(ops->run, nullptr) << where;
    EXPECT_NE(ops->runLogTopTab, nullptr) << where;
  }
  EXPECT_EQ(leds.size(), 7u);  // the two dip modes share the dips LED
  EXPECT_EQ(TestModeGet(0), nullptr);
  EXPECT_EQ(TestModeGet(TEST_MODE_COUNT + 1), nullptr);
  EXPECT_EQ(TestModeOfMenu(18), nullptr);  // a general menu
}

TEST(ModesTable, EachHookHasOneOwner) {
  TestModeSetTable(TEST_MODE_TABLE);
  EXPECT_EQ(TestModeWith(&TestModeOperations::moduleKind), &CM_MODE);
  EXPECT_EQ(TestModeWith(&TestModeOperations::lastPulsePeaks), &SURGE_MODE);
  for (const TestModeOperations* ops : TEST_MODE_TABLE) {
    EXPECT_TRUE(ops->moduleKind == nullptr || ops == &CM_MODE) << ops->fileWord;
    EXPECT_TRUE(ops->lastPulsePeaks == nullptr || ops == &SURGE_MODE) << ops->fileWord;
  }
  // No table handed down: no row, no owner.
  TestModeSetTable(nullptr);
  EXPECT_EQ(TestModeGet(1), nullptr);
  EXPECT_EQ(TestModeWith(&TestModeOperations::moduleKind), nullptr);
  TestModeSetTable(TEST_MODE_TABLE);
}

TEST(ModesTable, CommonModeSettingsSelectTheModule) {
  Variable type{}, disturbance{}, module{};
  VariableMake(801, &type, VARIABLE_CHOICE, nullptr, 0, 0, 1, 0, "Mains\tFreq. Range\tOther");
  VariableMake(803, &disturbance, VARIABLE_CHOICE, nullptr, 0, 0, 1, 0, "Short\tContinuous");
  VariableMake(814, &module, VARIABLE_CHOICE, nullptr, 0, 0, 1, 0, "Intern\tExtern");
  struct Case { int type; int disturbance; int module; int expected; };
  const Case cases[] = {{1, 1, 2, 2}, {1, 1, 1, 1}, {1, 2, 2, 1}, {2, 1, 2, 1}, {3, 1, 2, 1}};
  for (const Case& c : cases) {
    VariableSetIntValue(&type, c.type);
    VariableSetIntValue(&disturbance, c.disturbance);
    VariableSetIntValue(&module, c.module);
    EXPECT_EQ(CmModuleOf(&type, &disturbance, &module), c.expected) << c.type << c.disturbance << c.module;
  }
  EXPECT_EQ(CmModuleOf(&type, nullptr, &module), 1);
}

// The rows of the fixture are copies the test may change: what the core and the panel do follows them.
class ModesHooks : public doubles::Fixture {};

int ExternalUnit() { return 2; }

TEST_F(ModesHooks, TheGeneralSettingsAskTheRowThatOwnsTheModuleChoice) {
  EXPECT_EQ(GeneralGetCMModule(), 1);  // the common-mode parameters are not built yet
  rows[7].moduleKind = ExternalUnit;
  EXPECT_EQ(GeneralGetCMModule(), 2);
  rows[7].moduleKind = nullptr;  // no row owns the choice: only the mode's own module
  EXPECT_EQ(GeneralGetCMModule(), 1);
  rows[3].moduleKind = ExternalUnit;  // whichever row fills the hook is asked
  EXPECT_EQ(GeneralGetCMModule(), 2);
}

TEST_F(ModesHooks, ModeLedsAreTheRowsLeds) {
  for (int mode = 1; mode <= TEST_MODE_COUNT; ++mode) {
    InterfaceSetLed(LED_COUNT, '1');
    ASSERT_EQ(InterfaceLedsChangeModule('1', mode), 1);
    for (int led = 0; led < LED_COUNT; ++led) {
      bool modeLed = false;
      for (const TestModeOperations& row : rows) modeLed = modeLed || row.led == led;
      const char expected = !modeLed || led == rows[mode - 1].led ? '1' : '0';
      EXPECT_EQ(InterfaceGetLed(led), expected) << "mode " << mode << " led " << led;
    }
  }
  // A row that names another LED: that LED goes out with the modes' LEDs, the old one stays.
  rows[6].led = LED_TRIG;
  InterfaceSetLed(LED_COUNT, '1');
  InterfaceLedsChangeModule('1', 1);
  EXPECT_EQ(InterfaceGetLed(LED_TRIG), '0');
  EXPECT_EQ(InterfaceGetLed(LED_MF), '1');
  EXPECT_EQ(InterfaceGetLed(LED_EFT), '1');
}

}  // namespace
