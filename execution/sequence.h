// Sequence files "*.ssu": lists of up to 99 steps (a setup, "Power", "Delay", "Break", "JumpTo") that the
// sequence engine runs; the sequence list of the current folder (SequenceIntern), the loaded sequence
// (SequenceTest) with the check of each step, the step editor's insert and delete, the one-file backup
// that undoes a series of edits, and the sequence-running word the test runs read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/context.h"
#include "execution/file_list.h"

constexpr int SEQUENCE_STEPS_MAX = 99;
constexpr int SEQUENCE_STEP_TEXT = 19;  // the step to add and the current step name
constexpr int SEQUENCE_BREAK_TEXT = 16;  // a break text is shorter than this

enum SequenceStepKind { STEP_BAD = 0, STEP_SETUP = 1, STEP_POWER, STEP_DELAY, STEP_BREAK, STEP_JUMP };
enum SequenceStepStatus { STEP_OK = 0, STEP_ERROR = 1, STEP_MODULE_MISSING = 2 };

extern FileList SequenceIntern;

struct SequenceTestStruct {
  int32_t steps;
  int32_t setupSteps;
  int32_t current;
  int32_t status[SEQUENCE_STEPS_MAX];
  char lines[SEQUENCE_STEPS_MAX][FILE_LINE_SIZE];
  char toAdd[SEQUENCE_STEP_TEXT + 1];
  char currentName[SEQUENCE_STEP_TEXT + 1];
  int32_t modified;
  int32_t folder;  // FileFolder the loaded sequence was read from: its setups are taken from there
};
extern SequenceTestStruct SequenceTest;

int SequenceInit();
int SequenceExit();
// 1 while a sequence runs: a test run then returns its RunResult instead of showing its end screens.
int SequenceIsRunning();
void SequenceSetRunning(int running);

int SequenceInitPath(int folder);
int SequenceIsInList(const char* entry);
int SequenceGetPath(const char* name, char* path, size_t size, const char* suffix);
int SequenceRename(const char* oldName, const char* newName);
int SequenceRemoveSuffixe(char* name);
int SequenceList2Buffer(char* buffer, size_t size);
int SequenceFile2Buffer(const char* name, char* buffer, size_t size);
int SequenceBuffer2File(const char* text, const char* name);
// A new sequence (the header and the end line); an existing one is replaced only with overwrite.
int SequenceCreate(const char* name, int overwrite = 0);
int SequenceDelete(const char* name);

int SequenceGetPositionNb();
int SequenceGetPageNb();
int SequenceGetFirstPositionInPage(int page);
int SequenceGetLastPositionInPage(int page);
const char* SequenceGetNameByPosition(int position, char* out, size_t size);
const char* SequenceGetNameWithMenuPositions(int line, int page, char* out, size_t size);
int SequenceSetCurrentNbByMenuPosition(int line, int page);
int SequenceGetCurrentNb();
void SequenceSetCurrentNb(int position);

// Loads the sequence at list position into SequenceTest: 1, 11 (missing or unreadable) or 12 (bad header).
int SequenceReadFile(int position);
// The kind of a step line (by its first word; a setup step is a plain name ending in ".sup").
int SequenceStepKindOf(const char* line);
// Checks loaded step n (1-based), stores its status and returns the verdict text.
const char* SequenceGetTestInfo(int n);
// "Tests:%2d Commands:%2d" of the sequence on menu line line of page page, or an error text.
const char* SequenceGetSeqInfo(int line, int page);
int SequenceGetNumberOfTests(int position);

// Inserts a step after step after (0 first) into the sequence at position: 1, 0 refused (nothing
// written), 11 when the file cannot be read or written.
int SequenceAddTest(int kind, int number, const char* text, int position, int after);
int SequenceDeleteTest(int n, int position);
int SequenceBackupSeq(int position);
int SequenceBackupRestore(int position);
int SequenceBackupRemove();

int SequenceGetTestPageNb();
int SequenceGetFirstTestPositionInPage(int page);
int SequenceGetLastTestPositionInPage(int page);
const char* SequenceGetTestNameByPosition(int n, char* out, size_t size, int withSuffix);
const char* SequenceGetTestNameWithMenuPositions(int line, int page, char* out, size_t size, int withSuffix);
int SequenceSetCurrentTestNbByMenuPosition(int line, int page);
void SequenceSetCurrentTestNb(int n);
int SequenceGetCurrentTestNb();
void SequenceSetTestToAdd(const char* text);
const char* SequenceGetTestToAdd();
void SequenceSetModified(int modified);
int SequenceIsModified();

// As SetupCopyUSB; an existing destination opens pop-up 30 (without overwrite).
int SequenceCopyUSB(ControllerContext* ctx, const char* name, int overwrite = 0);
int SequenceDeleteTestUSB(const char* name);
