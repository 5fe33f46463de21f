// Random setup and sequence files: loading a setup never reads or writes outside its lines and leaves
// every parameter of the mode consistent; reading a sequence keeps at most 99 whole steps, and the check
// of each step gives one of its verdicts.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bus/slaves.h"
#include "core/general.h"
#include "core/log.h"
#include "core/test_mode.h"
#include "execution/sequence.h"
#include "execution/setup.h"
#include "modes/modes.h"
#include "tests/support/scratch.h"

namespace {

// Lines a setup or sequence holds, so that a plain random run reaches the later steps of both readers.
constexpr const char* PIECES[] = {"NEB7200\n", "1.00\n", "TST eft\n", "TST \n", "VNOM ", "POL neg\n", "RAK Spike Freq\n",
                                  "RAST 7.5\n", "x.sup\n", "Power Off\n", "Delay 5\n", "Break Cable\n", "JumpTo 2\n",
                                  "LRN END\n", "\r\n", "\n", "../a.sup\n", "TTM 1e4\n", "PO1 VS7\n", "123456789"};

void Check(bool ok) {
  if (!ok) abort();
}

bool Setup() {
  static nebtest::ScratchDir* dir = nullptr;
  if (dir != nullptr) return dir->Ok();
  dir = new nebtest::ScratchDir("neb-setup-fuzz");
  if (!dir->Ok() || chdir(dir->Path().c_str()) != 0) return false;
  LOG_VALID = 0;
  TestModeSetTable(TEST_MODE_TABLE);
  GeneralInitVars();
  for (int m = 1; m <= TEST_MODE_COUNT; ++m) TestModeGet(m)->initVars();
  SlaveSetId(SLAVE_EFT, 0x90);
  SetupInit();
  SequenceInit();
  return system("mkdir -p ext/config") == 0;
}

void Write(const char* path, const std::string& text) {
  FILE* f = fopen(path, "w");
  if (f == nullptr) abort();
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || !Setup()) return 0;
  std::string text;
  const bool raw = data[0] & 0x80;
  for (size_t i = 1; i < size; ++i) {
    if (raw) text += static_cast<char>(data[i]);
    else text += PIECES[data[i] % (sizeof PIECES / sizeof PIECES[0])];
  }
  Write("ext/config/f.sup", text);
  Write("ext/config/f.ssu", text);
  SetupInitPath(FOLDER_FLASH);
  int32_t mode = 0;
  const int loaded = SetupLoad("f", &mode);
  Check(loaded == SETUP_DONE || (loaded >= SETUP_CANNOT_READ && loaded <= SETUP_MODULE_MISSING));
  for (int id = 101;; ++id) {
    const Variable* v = TestModeGet(1)->getVariable(id);
    if (v == nullptr) break;
    Check(memchr(v->text, '\0', sizeof v->text) != nullptr);
    if (v->type == '1' || v->type == '2' || v->type == 'A' || v->type == 'B')
      Check(v->min <= v->intValue && v->intValue <= v->max);
  }
  SequenceInitPath(FOLDER_FLASH);
  const int read = SequenceReadFile(1);
  Check(read == 1 || read == 11 || read == 12);
  Check(SequenceTest.steps >= 0 && SequenceTest.steps <= SEQUENCE_STEPS_MAX);
  for (int n = 1; n <= SequenceTest.steps; ++n) {
    Check(memchr(SequenceTest.lines[n - 1], '\0', FILE_LINE_SIZE) != nullptr);
    const char* verdict = SequenceGetTestInfo(n);
    Check(verdict != nullptr && verdict[0] != '\0');
  }
  return 0;
}
