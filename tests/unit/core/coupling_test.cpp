// Coupling paths: names, network types, the masked list and stepping through it.
#include "core/coupling.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

// Filling the list with 0xA5 first means a field that CouplingInit leaves alone shows up in the
// tests instead of passing as a lucky zero. The mode is set before the list is handed out because
// CouplingAddPosition refuses a list without one. EXPECT is used, not ASSERT, since an ASSERT can
// only stand in a function that returns void.
CouplingList ListOfMode(int32_t mode) {
  CouplingList list;
  memset(&list, 0xA5, sizeof list);
  EXPECT_EQ(CouplingInit(&list), 1);
  EXPECT_EQ(CouplingSetMode(&list, nullptr, mode), 1);
  return list;
}

}  // namespace

// N and N3 share the printed name N, as PE and PE3 share PE, and a shared name is printed once:
// the ten bits of 0x3FF give eight names. A null separator joins the parts directly, just as an
// empty one does. Code 0 has a name of its own, while 0x400 is not zero but has no bit in the
// table, so it gives an empty string.
TEST(CouplingName, PartsInPrintOrderJoinedBySeparator) {
  struct Case {
    CouplingCode code;
    const char* separator;
    const char* name;
  } cases[] = {
      {COUPLING_NONE, nullptr, "No coupling"},
      {COUPLING_NONE, "-", "No coupling"},
      {COUPLING_L | COUPLING_N, "-", "L-N"},
      {COUPLING_L1 | COUPLING_N, nullptr, "L1N"},
      {COUPLING_N | COUPLING_N3, "-", "N"},
      {COUPLING_PE | COUPLING_PE3, nullptr, "PE"},
      {COUPLING_IMPULSE_OUT, "-", "Impulse-Out"},
      {COUPLING_L | COUPLING_N | COUPLING_PE, "", "LNPE"},
      // Printed in the table's order, whatever the order of the bits.
      {COUPLING_IMPULSE_OUT | COUPLING_PE3 | COUPLING_N3 | COUPLING_L123 | COUPLING_L1, "+",
       "L1+L123+N+PE+Impulse-Out"},
      {0x3FF, ", ", "L, L1, L2, L3, L123, N, PE, Impulse-Out"},
      // Bits outside the table print nothing.
      {0x400 | COUPLING_L3, "-", "L3"},
      {0x400, "-", ""},
  };
  for (const Case& c : cases) {
    char name[COUPLING_NAME_SIZE];
    // The buffer starts without a terminator, so a name that is not closed by the call fails the
    // string comparison.
    memset(name, 'x', sizeof name);
    EXPECT_EQ(CouplingGetName(c.code, name, c.separator), 1) << std::hex << c.code;
    EXPECT_STREQ(name, c.name) << std::hex << c.code;
  }
}

TEST(CouplingName, CutAtTheBufferAndRefusedWithoutOne) {
  char name[8];
  memset(name, 'x', sizeof name);
  // Of the eight bytes only five are offered: "L-L1" takes four, the terminator goes to index 4,
  // and index 5 must still hold its 'x'. A cut name still counts as success.
  EXPECT_EQ(CouplingGetName(0x3FF, name, 5, "-"), 1);
  EXPECT_STREQ(name, "L-L1");
  EXPECT_EQ(name[5], 'x');  // nothing written past the size given
  EXPECT_EQ(CouplingGetName(COUPLING_L, nullptr, 8, nullptr), 0);
  EXPECT_EQ(CouplingGetName(COUPLING_L, name, 0, nullptr), 0);
  EXPECT_EQ(name[0], 'L');
}

// A mode is one table entry, so 3 and 6, which combine the numbers of two modes, are refused like
// 0 and -1. Names are compared whole and with their case. An empty string is still a name, so it
// is refused although the 2 beside it would be a valid number; only a null name lets the number
// decide.
TEST(CouplingMode, SetByExactNameOrByNumber) {
  struct Case {
    const char* name;
    int32_t number;
    int ok;
    int32_t mode;
  } cases[] = {
      {"Impulse-Out", 0, 1, COUPLING_MODE_IMPULSE_OUT},
      {"EUT-Power", 0, 1, COUPLING_MODE_EUT_POWER},
      {"CDN-3phase", 0, 1, COUPLING_MODE_CDN_3PHASE},
      {"PFS", 0, 1, COUPLING_MODE_PFS},
      {"PFS-SRC", 0, 1, COUPLING_MODE_PFS_SRC},
      {nullptr, 1, 1, COUPLING_MODE_IMPULSE_OUT},
      {nullptr, 2, 1, COUPLING_MODE_EUT_POWER},
      {nullptr, 4, 1, COUPLING_MODE_CDN_3PHASE},
      {nullptr, 8, 1, COUPLING_MODE_PFS},
      {nullptr, 16, 1, COUPLING_MODE_PFS_SRC},
      // A name decides alone: the number beside it is not looked at.
      {"PFS", 1, 1, COUPLING_MODE_PFS},
      {"nothing", 1, 0, 0},
      {"pfs", 0, 0, 0},
      {"PFS ", 0, 0, 0},
      {"", 2, 0, 0},
      {nullptr, 3, 0, 0},
      {nullptr, 0, 0, 0},
      {nullptr, 6, 0, 0},
      {nullptr, -1, 0, 0},
  };
  for (const Case& c : cases) {
    CouplingList list;
    CouplingInit(&list);
    list.count = 2;
    list.codes[0] = COUPLING_L;
    // The list already holds a path, so the checks below show that setting a mode leaves the
    // stored paths alone. COUPLING_L stays even under Impulse-Out, where adding it would mask it
    // to 0: the mask is applied when a path is added, not when the mode changes.
    const CouplingList before = list;
    EXPECT_EQ(CouplingSetMode(&list, c.name, c.number), c.ok) << (c.name ? c.name : "null") << " " << c.number;
    if (c.ok) {
      EXPECT_EQ(list.mode, c.mode);
      EXPECT_EQ(list.count, 2);
      EXPECT_EQ(list.codes[0], COUPLING_L);
    } else {
      // A refused call must leave the whole list as it was, the mode included.
      EXPECT_EQ(memcmp(&list, &before, sizeof list), 0) << (c.name ? c.name : "null") << " " << c.number;
    }
  }
}

TEST(CouplingMode, NameOfTheListsMode) {
  const struct {
    int32_t mode;
    const char* name;
  } names[] = {{1, "Impulse-Out"}, {2, "EUT-Power"}, {4, "CDN-3phase"}, {8, "PFS"}, {16, "PFS-SRC"}};
  for (const auto& n : names) {
    CouplingList list = ListOfMode(n.mode);
    char name[COUPLING_MODE_NAME_SIZE];
    int32_t mode = -1;
    EXPECT_EQ(CouplingGetMode(&list, name, sizeof name, &mode), 1);
    EXPECT_STREQ(name, n.name);
    EXPECT_EQ(mode, n.mode);
    // Both outputs are optional; a caller that wants neither still learns whether the mode is in
    // the table.
    EXPECT_EQ(CouplingGetMode(&list, nullptr, 0, nullptr), 1);
  }

  // No mode after CouplingInit, and a mode written from outside the table: the mode is still given,
  // the name is not written.
  for (int32_t outside : {0, 3, 32}) {
    CouplingList list;
    CouplingInit(&list);
    list.mode = outside;
    char name[COUPLING_MODE_NAME_SIZE] = "kept";
    int32_t mode = -1;
    // The result tells whether a name was found, not whether the mode was written: here it is 0
    // and the number arrives all the same.
    EXPECT_EQ(CouplingGetMode(&list, name, sizeof name, &mode), 0);
    EXPECT_EQ(mode, outside);
    EXPECT_STREQ(name, "kept");
  }

  CouplingList list = ListOfMode(COUPLING_MODE_IMPULSE_OUT);
  char small[5];
  // Five bytes hold four characters and the terminator, so "Impulse-Out" becomes "Impu", and the
  // cut is not reported as a failure.
  EXPECT_EQ(CouplingGetMode(&list, small, sizeof small, nullptr), 1);
  EXPECT_STREQ(small, "Impu");
}

TEST(CouplingList, InitClearsEveryField) {
  CouplingList list;
  // All bits are set beforehand and the whole list is compared with a zeroed one, so a field added
  // to CouplingList but forgotten in CouplingInit fails here.
  memset(&list, 0xFF, sizeof list);
  EXPECT_EQ(CouplingInit(&list), 1);
  const CouplingList zero{};
  EXPECT_EQ(memcmp(&list, &zero, sizeof list), 0);
}

// The stored code is the given one ANDed with the bits of the mode: under EUT-Power, 0x13 & 0x7
// leaves 0x3. A code masked to 0 still raises the count, so the count can't be read as the number
// of usable paths.
TEST(CouplingList, AddMasksWithTheModesBits) {
  struct Case {
    int32_t mode;
    CouplingCode code;
    CouplingCode stored;
  } cases[] = {
      {COUPLING_MODE_EUT_POWER, 0x13, 0x3},
      {COUPLING_MODE_IMPULSE_OUT, 0x7, 0},  // masked to nothing, still a path of the list
      {COUPLING_MODE_IMPULSE_OUT, 0x3FF, COUPLING_IMPULSE_OUT},
      {COUPLING_MODE_EUT_POWER, 0x3FF, 0x7},
      {COUPLING_MODE_CDN_3PHASE, 0x3FF, 0x3F8},
      {COUPLING_MODE_CDN_3PHASE, 0x7, 0},
      {COUPLING_MODE_PFS, 0x3FF, 0x70},
      {COUPLING_MODE_PFS_SRC, 0x3FF, 0x70},
      {COUPLING_MODE_PFS_SRC, COUPLING_L2, COUPLING_L2},
  };
  for (const Case& c : cases) {
    CouplingList list = ListOfMode(c.mode);
    EXPECT_EQ(CouplingAddPosition(&list, c.code), 1);
    EXPECT_EQ(list.count, 1) << c.mode << " " << std::hex << c.code;
    EXPECT_EQ(list.codes[0], c.stored) << c.mode << " " << std::hex << c.code;
    // The position is still 0, so the path just added is the current one without a step.
    EXPECT_EQ(CouplingGetId(&list), c.stored);
  }
}

// Without a table entry for the mode there is no mask to apply, so nothing is stored and the count
// stays 0.
TEST(CouplingList, AddRefusedWithoutAMode) {
  for (int32_t mode : {0, 3, 64}) {
    CouplingList list;
    CouplingInit(&list);
    list.mode = mode;
    const CouplingList before = list;
    EXPECT_EQ(CouplingAddPosition(&list, COUPLING_L), 0);
    EXPECT_EQ(memcmp(&list, &before, sizeof list), 0) << mode;
  }
}

TEST(CouplingList, FullListReplacesItsLastPath) {
  CouplingList list = ListOfMode(COUPLING_MODE_CDN_3PHASE);
  // Codes that the mode keeps whole: 0x8, 0x10, ... 0xF0.
  for (CouplingCode i = 1; i <= 29; i++) ASSERT_EQ(CouplingAddPosition(&list, i << 3), 1);
  EXPECT_EQ(list.count, 29);
  EXPECT_EQ(list.codes[28], 29u << 3);
  // With 29 paths the list is full: the new code 0xF0 overwrites 0xE8 at index 28, the count stays
  // 29, and the result is still 1, so the caller is not told that a path was lost.
  EXPECT_EQ(CouplingAddPosition(&list, 30u << 3), 1);
  EXPECT_EQ(list.count, 29);
  EXPECT_EQ(list.codes[28], 30u << 3);
  EXPECT_EQ(list.codes[27], 28u << 3);
  EXPECT_EQ(list.codes[29], COUPLING_NONE);  // the slot past the paths stays empty

  // A count written from outside the bounds is brought back before it is used as an index.
  list.count = 1000;
  // 1000 is brought down to 29, which makes the list full, so the code replaces the one at index
  // 28.
  EXPECT_EQ(CouplingAddPosition(&list, COUPLING_L1), 1);
  EXPECT_EQ(list.count, 29);
  EXPECT_EQ(list.codes[28], COUPLING_L1);
  list.count = -5;
  // -5 is raised to 0, so the code goes to index 0 and the count becomes 1; the paths stored
  // behind it are no longer counted.
  EXPECT_EQ(CouplingAddPosition(&list, COUPLING_L2), 1);
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(list.codes[0], COUPLING_L2);
}

// The position field counts from 0, CouplingGetPosition from 1. CouplingNextPosition returns 1
// while the step lands on a path; the step from index 2 to 3 returns 0 although the position did
// move, so a loop over the paths has to handle the current path before it steps.
TEST(CouplingList, StepsThroughThePathsAndStopsPastTheLast) {
  CouplingList list = ListOfMode(COUPLING_MODE_EUT_POWER);
  const CouplingCode paths[] = {COUPLING_L, COUPLING_N, COUPLING_L | COUPLING_PE};
  for (CouplingCode code : paths) CouplingAddPosition(&list, code);

  EXPECT_EQ(list.position, 0);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(CouplingGetPosition(&list), i + 1);
    EXPECT_EQ(CouplingGetId(&list), paths[i]);
    EXPECT_EQ(CouplingNextPosition(&list), i < 2 ? 1 : 0) << i;
  }
  EXPECT_EQ(list.position, 3);
  // Past the end the one-based number is one more than the count, and the code read there is
  // COUPLING_NONE.
  EXPECT_EQ(CouplingGetPosition(&list), 4);
  EXPECT_EQ(CouplingGetId(&list), COUPLING_NONE);

  // Stepping on past the end keeps the position past the last path.
  EXPECT_EQ(CouplingNextPosition(&list), 0);
  EXPECT_EQ(list.position, 3);

  list.position = 1;
  // CouplingEndPosition jumps from index 1 straight to the count, 3, the same place that stepping
  // past the last path reaches.
  EXPECT_EQ(CouplingEndPosition(&list), 1);
  EXPECT_EQ(list.position, 3);
  EXPECT_EQ(CouplingNextPosition(&list), 0);

  // An empty list has no path to step to.
  CouplingList empty = ListOfMode(COUPLING_MODE_PFS);
  EXPECT_EQ(CouplingNextPosition(&empty), 0);
  EXPECT_EQ(empty.position, 0);
  // An empty list reports position 1 too, so this number alone does not prove that a path exists.
  EXPECT_EQ(CouplingGetPosition(&empty), 1);
}

TEST(CouplingList, ReplaceIsNotMaskedAndStaysInsideTheSlots) {
  CouplingList list = ListOfMode(COUPLING_MODE_IMPULSE_OUT);
  CouplingAddPosition(&list, COUPLING_IMPULSE_OUT);
  CouplingAddPosition(&list, COUPLING_IMPULSE_OUT);
  // Steps from index 0 to 1, so the replacement has to hit the second path and leave the first.
  CouplingNextPosition(&list);
  // Under Impulse-Out, CouplingAddPosition would have masked L and N to 0; a replacement stores
  // them whole.
  EXPECT_EQ(CouplingReplacePosition(&list, COUPLING_L | COUPLING_N), 1);
  EXPECT_EQ(list.codes[0], COUPLING_IMPULSE_OUT);
  EXPECT_EQ(list.codes[1], COUPLING_L | COUPLING_N);
  EXPECT_EQ(CouplingGetId(&list), COUPLING_L | COUPLING_N);

  // Valid slots run from 0 to COUPLING_SLOTS - 1. Outside them a replacement is refused without a
  // write, and reading gives COUPLING_NONE instead of memory beside the array.
  for (int32_t outside : {-1, COUPLING_SLOTS, 1000}) {
    list.position = outside;
    const CouplingList before = list;
    EXPECT_EQ(CouplingReplacePosition(&list, COUPLING_PE), 0) << outside;
    EXPECT_EQ(memcmp(&list, &before, sizeof list), 0) << outside;
    EXPECT_EQ(CouplingGetId(&list), COUPLING_NONE) << outside;
  }
}
