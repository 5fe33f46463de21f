// A unit for the system tests that drive it from the PC's end of the remote line: the simulator and the
// controller started on a fresh root, the PC's port opened, and the controller answering it (every answer that
// was late from the start-up read away).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/system/remote_pc.h"

namespace nebtest {

inline ::testing::AssertionResult StartUnitForPc(UnitRoot& unit, RemotePc& pc,
                                                 const std::vector<std::string>& simArgs = {"--scenario", "full"}) {
  if (!unit.Ok()) return ::testing::AssertionFailure() << unit.Error();
  if (!unit.StartSim(simArgs)) return ::testing::AssertionFailure() << unit.SimOutput();
  if (unit.StartController() != 0) return ::testing::AssertionFailure() << unit.ControllerOutput();
  if (!pc.Open(unit.At("dev/pc"))) return ::testing::AssertionFailure() << "the PC's port did not open";
  if (!pc.WaitForController()) return ::testing::AssertionFailure() << "no answer: " << unit.ErrorLog();
  return ::testing::AssertionSuccess();
}

}  // namespace nebtest
