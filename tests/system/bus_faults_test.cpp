// Frame faults that last many exchanges, against the real controller: the front panel and the basis module
// answer badly for the next N requests (the simulator's "times N"); the error log gets the fault's start
// line and its end line with the count, a few lines in all instead of one per exchange, and the module is
// read again after it. Each device's table runs in one start of the unit.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/support.h"

using namespace nebtest;
using std::chrono::seconds;

namespace {

using Lines = std::vector<std::string>;

struct FaultCase {
  const char* fault;  // the simulator's fault and its argument
  int times;          // requests to the device it lasts
  const char* start;  // the link's start line of the fault
  bool readFails;     // the device's status read fails while it lasts
};

// Every kind of frame fault; slow ones (each exchange waits for the deadline) last fewer requests. An
// answer later than the deadline is not here: it is read as the answer of a later request, so the module
// seems to answer again now and then.
const FaultCase CASES[] = {
    {"badsum", 60, "Bad checksum (P1ComRead)", true},
    {"badend2", 60, "Bad END_TRANSMIT 2 (P1ComRead)", true},
    {"wrongaddr", 60, "Not good slave ID (P2)", true},
    {"empty", 60, "Empty reception (P2)", true},
    {"length0", 60, "Bad length (P1ComRead)", true},
    {"stray 20", 60, "Flush com port! (ComPortFlush) 20", false},
    {"silent", 20, "Timeout state 0 (P1ComRead)", true},
    {"badend", 20, "Bad END_TRANSMIT (P1ComRead)", true},
    {"nak", 20, "Timeout state 0 (P1ComRead)", true},
};

// The error log's lines from index from on, without time and address.
Lines ErrorLinesFrom(const UnitRoot& unit, size_t from) {
  Lines out;
  const Lines all = ReadLines(unit.At("yaffs/home/log/error"));
  for (size_t i = from; i < all.size(); ++i) {
    size_t at = all[i].find("] ");
    out.push_back(at == std::string::npos ? all[i] : all[i].substr(at + 2));
  }
  return out;
}

int Count(const Lines& lines, const std::string& line) {
  int n = 0;
  for (const auto& l : lines) n += l == line;
  return n;
}

// The end line of the link's start line: "Answers again after N failed exchanges: <start>".
bool FindEnd(const Lines& lines, const std::string& start, int* failed) {
  const std::string tail = " failed exchanges: " + start;
  for (const auto& l : lines) {
    const std::string head = "Answers again after ";
    if (l.compare(0, head.size(), head) == 0 && l.size() > tail.size() &&
        l.compare(l.size() - tail.size(), tail.size(), tail) == 0) {
      *failed = std::stoi(l.substr(head.size()));
      return true;
    }
  }
  return false;
}

// Runs the table against device; fail and read are the start and end lines of its status read.
void RunTable(const std::string& device, const std::string& fail, const std::string& read) {
  UnitRoot unit;
  ASSERT_TRUE(unit.Ok()) << unit.Error();
  ASSERT_TRUE(unit.StartSimInProcess("full")) << unit.Error();
  ASSERT_EQ(unit.StartController(), 0) << unit.ControllerOutput();
  ASSERT_TRUE(WaitFor([&] {
    auto panel = ReadLines(unit.At("sim/panel.txt"));
    return !panel.empty() && IsMainMenuTitle(panel[0]);
  }, seconds(30)))
      << unit.Panel() << unit.ControllerOutput();
  for (const auto& c : CASES) {
    SCOPED_TRACE(device + " " + c.fault);
    const size_t from = ReadLines(unit.At("yaffs/home/log/error")).size();
    ASSERT_EQ(unit.Sim()->Command("fault " + device + " " + c.fault + " times " + std::to_string(c.times)), 1);
    Lines lines;
    int failed = 0;
    // The fault is over once the device answers well: the link's end line and the status read again.
    ASSERT_TRUE(WaitFor(
        [&] {
          lines = ErrorLinesFrom(unit, from);
          if (!FindEnd(lines, c.start, &failed)) return false;
          if (!c.readFails) return true;
          for (const auto& l : lines)
            if (l.rfind(read + " after ", 0) == 0) return true;
          return false;
        },
        seconds(60)))
        << unit.ErrorLog();
    std::string shown;
    for (const auto& l : lines) shown += l + "\n";
    EXPECT_EQ(Count(lines, c.start), 1) << shown;
    EXPECT_EQ(Count(lines, fail), c.readFails ? 1 : 0) << shown;
    EXPECT_GE(failed, c.times / 2) << shown;
    EXPECT_LE(failed, c.times) << shown;
    EXPECT_LE(lines.size(), 12u) << shown;
  }
  EXPECT_TRUE(GroupAlive(unit.ControllerGroup())) << unit.ControllerOutput();
}

TEST(BusFaults, ThePanelsFaultsAreLoggedWhenTheyStartAndEnd) {
  RunTable("panel", "No Status (LCDAskStatus)", "Status received again (LCDAskStatus)");
}

TEST(BusFaults, TheBasisModulesFaultsAreLoggedWhenTheyStartAndEnd) {
  RunTable("basis", "No Status (BasisModuleAskStatus)", "Status received again (BasisModuleAskStatus)");
}

}  // namespace
