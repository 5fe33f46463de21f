// Sequence files: the list of the current folder, the loaded sequence with the check of each step, the
// step editor and its backup. A step is told by its first word, so that the text of a break never turns
// it into another step; every edit and every restore is written whole (a power cut leaves the old file
// or the new one), and a backup is restored only onto the sequence it was taken of.
#include "execution/sequence.h"

#include <dirent.h>
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/codes.h"
#include "core/format.h"
#include "core/log.h"
#include "core/tools.h"
#include "core/whole_file.h"
#include "execution/setup.h"
#include "platform/platform.h"
#include "remote/dispatch.h"
#include "remote/link.h"

namespace {

// Serves as the list's filter, as the ending SequenceReadFile and SequenceCreate pass for a path,
// and so must match the files already stored.
constexpr const char* SUFFIX = ".ssu";
constexpr const char* SETUP_SUFFIX = ".sup";
// Compared whole with the first line, as VERSION is with the second, so one extra character in
// either makes the file unreadable to the loader and the counter.
constexpr const char* HEADER = "NEB7200";
constexpr const char* VERSION = "1.00";
constexpr const char* END_LINE = "LRN END";
constexpr const char* BACKUP = "ext/config/seq_backup";
constexpr const char* EDIT_TEMPORARY = ".tmp";  // in the folder of the sequence edited
// "Delay 1000" passes the step check and "Delay 1001" is a bad parameter; the lower limit is 1.
constexpr int DELAY_MAX = 1000;

constexpr FileListTexts TEXTS = {"Bad Seq setup name", "SequenceGetPath", "Sequence Setup not exist",
                                 "SequenceRename"};

int SEQUENCE_RUNNING = 0;
// Shared result text of SequenceGetSeqInfo: the next successful call overwrites what an earlier
// caller still points to.
char INFO[32] = "";
// The sequence file the backup was taken of ("" none): a backup is never restored onto another one.
char BACKUP_OF[FILE_PATH_SIZE] = "";

struct StepWord {
  const char* word;
  int kind;
};
// Setup steps have no entry because they start with a file name, not a fixed word;
// SequenceStepKindOf tells them by their suffix after this table has found no match.
constexpr StepWord STEP_WORDS[] = {{"Power", STEP_POWER}, {"Break", STEP_BREAK}, {"Delay", STEP_DELAY},
                                   {"JumpTo", STEP_JUMP}};

// The path of the sequence at list position; "" when there is none.
void PathOfPosition(int position, char* path, size_t size) {
  // Emptied before the checks, so a caller that gets a bad position sees "" and never an old path.
  path[0] = '\0';
  // Positions count from 1 and entries from 0, hence the - 1 below: position 1 is entries[0], and
  // position files is the last valid one.
  if (position < 1 || position > SequenceIntern.files || SequenceIntern.entries == nullptr) return;
  Format(path, size, "%s%s", SequenceIntern.folder, SequenceIntern.entries[position - 1]->d_name);
}

// Reads the two header lines; 1, or 0 with the log of the line that failed (op names the operation).
int ReadHeader(FILE* f, const char* op) {
  char line[FILE_LINE_SIZE];
  // The comma logs first and then yields 0. The number in the text tells the cases apart: 2 first
  // line unreadable, 1 wrong header, 4 second line unreadable, 3 wrong version.
  if (!FileReadLine(f, line, sizeof line)) return LogF(2, "Bad Sequence setup file 2 (%s)", op), 0;
  if (strcmp(line, HEADER) != 0) return LogF(2, "Bad Sequence setup file 1 (%s)", op), 0;
  if (!FileReadLine(f, line, sizeof line)) return LogF(2, "Bad Sequence setup file 4 (%s)", op), 0;
  if (strcmp(line, VERSION) != 0) return LogF(2, "Bad Sequence setup file 3 (%s)", op), 0;
  return 1;
}

// The argument after the step's word ("" when none).
const char* Argument(const char* line) {
  // Skips the first word, then the run of spaces: "Delay  50" gives "50", and "Break" alone gives
  // the terminating "". The result points into line and lives no longer than it does.
  const char* p = line;
  while (*p != '\0' && *p != ' ') ++p;
  while (*p == ' ') ++p;
  return p;
}

// Totals start at 0 and CountSteps adds to them, so a fresh object is needed for each count.
struct Counts {
  int setups = 0;
  int commands = 0;
};

enum CountResult { COUNT_MISSING, COUNT_BAD, COUNT_DONE };

// Counts the recognised steps of the sequence at position up to "LRN END".
CountResult CountSteps(int position, Counts* counts) {
  char path[FILE_PATH_SIZE];
  PathOfPosition(position, path, sizeof path);
  FILE* f = FileOpenLogged(path, "SequenceGetInfo");
  if (f == nullptr) return COUNT_MISSING;
  if (!ReadHeader(f, "SequenceGetInfo")) {
    fclose(f);
    return COUNT_BAD;
  }
  char line[FILE_LINE_SIZE];
  // A file without the end line is counted to its end. There is no limit of SEQUENCE_STEPS_MAX
  // here, unlike in SequenceReadFile.
  while (FileReadLine(f, line, sizeof line) && strstr(line, END_LINE) == nullptr) {
    // Unrecognised lines are left out of both totals, while SequenceReadFile loads them as steps.
    // A file with "Power 1", "Foo" and "Delay 5" counts 2 here but has 3 loaded steps.
    const int kind = SequenceStepKindOf(line);
    if (kind == STEP_SETUP)
      ++counts->setups;
    else if (kind != STEP_BAD)
      ++counts->commands;
  }
  fclose(f);
  return COUNT_DONE;
}

// Rewrites the sequence at position whole, with line (and its LF) inserted before line index insertAt
// (0-based) or line index dropAt left out; -1 for neither. 1, 0 when the insertion point was not reached,
// 11 when the file cannot be read or written.
int RewriteSequence(int position, int insertAt, const char* insert, int dropAt, const char* op) {
  char path[FILE_PATH_SIZE];
  PathOfPosition(position, path, sizeof path);
  FILE* in = path[0] != '\0' ? PlatformOpenFile(path, "re") : nullptr;
  if (in == nullptr) {
    LogF(2, "Error with file 1 (%s)", op);
    return 11;
  }
  char temporary[FILE_PATH_SIZE];
  // The folder already ends in a slash: "ext/config/" gives "ext/config/.tmp".
  Format(temporary, sizeof temporary, "%s%s", SequenceIntern.folder, EDIT_TEMPORARY);
  WholeFile out{};
  if (!WholeFileOpen(&out, path, temporary)) {
    fclose(in);
    LogF(2, "Error with file 2 (%s)", op);
    return 11;
  }
  char line[FILE_LINE_SIZE + 2];
  // Counts file lines including the two header lines: 0 is the header, 1 the version, 2 the first
  // step.
  int index = 0;
  // A deletion has nothing to insert, so it starts as fulfilled; otherwise the test after the loop
  // would discard it.
  bool inserted = insertAt < 0;
  bool ok = true;
  while (ok && fgets(line, sizeof line, in) != nullptr) {
    // An insertion needs an existing line at that index to go in front of. With three steps, the
    // end line has index 5, so adding after step 3 (insertAt 5) places the new step just before
    // "LRN END".
    if (index == insertAt) {
      ok = fprintf(out.stream, "%s\n", insert) >= 0;
      inserted = true;
    }
    if (index != dropAt && ok) ok = fputs(line, out.stream) >= 0;
    // A line longer than the buffer continues in the next read: it is one line, one index.
    if (strchr(line, '\n') != nullptr) ++index;
  }
  fclose(in);
  // Leaves the sequence as it was, either after a failed write (11) or because the file ended
  // before the insertion point (0). The second case is not logged.
  if (!ok || !inserted) {
    WholeFileDrop(&out);
    if (!ok) LogF(2, "Error with file 2 (%s)", op);
    return ok ? 0 : 11;
  }
  if (!WholeFileCommit(&out)) {
    LogF(2, "Error with file 2 (%s)", op);
    return 11;
  }
  // Set after the commit, so a refused or failed edit does not mark the sequence as modified.
  // SequenceTest still holds the old steps: load the file again before using step numbers for
  // another edit.
  SequenceTest.modified = 1;
  return 1;
}

// Callback for FileListWrite. The three lines are the smallest file that ReadHeader accepts and
// that ends properly, giving a sequence of 0 steps.
int WriteNewSequence(FILE* f, void*) { return fprintf(f, "%s\n%s\n%s\n", HEADER, VERSION, END_LINE) >= 0 ? 1 : 0; }

}  // namespace

FileList SequenceIntern = {SUFFIX, &TEXTS, "ext/config/", 0, 0, "", nullptr};
SequenceTestStruct SequenceTest{};

// The modified flag is cleared separately because SequenceExit leaves it alone. BACKUP_OF is not
// touched either, so a backup taken earlier can still be restored.
int SequenceInit() {
  FileListInit(&SequenceIntern);
  INFO[0] = '\0';
  SEQUENCE_RUNNING = 0;
  SequenceExit();
  SequenceTest.modified = 0;
  return 1;
}

// Forgets the loaded steps by zeroing the counts. The old lines stay in the array but are out of
// reach, since the readers compare their step number with steps first. SequenceReadFile relies on
// this to leave an empty sequence when loading fails.
int SequenceExit() {
  SequenceTest.steps = 0;
  SequenceTest.setupSteps = 0;
  SequenceTest.current = 0;
  return 1;
}

int SequenceIsRunning() { return SEQUENCE_RUNNING != 0 ? 1 : 0; }
void SequenceSetRunning(int running) { SEQUENCE_RUNNING = running != 0 ? 1 : 0; }

int SequenceInitPath(int folder) { return FileListInitPath(&SequenceIntern, folder); }
int SequenceIsInList(const char* entry) { return FileListIsInList(&SequenceIntern, entry); }
int SequenceGetPath(const char* name, char* path, size_t size, const char* suffix) {
  return FileListGetPath(&SequenceIntern, name, path, size, suffix);
}
int SequenceRename(const char* oldName, const char* newName) {
  return FileListRename(&SequenceIntern, oldName, newName);
}
int SequenceRemoveSuffixe(char* name) { return FileListRemoveSuffix(&SequenceIntern, name); }
int SequenceList2Buffer(char* buffer, size_t size) { return FileListToBuffer(&SequenceIntern, buffer, size); }
int SequenceFile2Buffer(const char* name, char* buffer, size_t size) {
  return FileListFileToBuffer(&SequenceIntern, name, buffer, size);
}
int SequenceBuffer2File(const char* text, const char* name) {
  const int written = FileListBufferToFile(&SequenceIntern, text, name);
  // Rereads the folder so that the new file gets a position; positions remembered from before may
  // then mean another file.
  if (written == SETUP_DONE) SequenceInitPath(FOLDER_CURRENT);
  return written;
}

int SequenceCreate(const char* name, int overwrite) {
  char path[FILE_PATH_SIZE];
  const int checked = SequenceGetPath(name, path, sizeof path, SUFFIX);
  // SETUP_DONE means the name is usable and still free. An existing file passes only with
  // overwrite, and any other code goes back to the caller unchanged.
  if (checked != SETUP_DONE && !(overwrite && checked == SETUP_EXISTS)) return checked;
  if (!FileListWrite(&SequenceIntern, path, WriteNewSequence, nullptr)) {
    Log("Error with file (SequenceCreate)", 2);
    return SETUP_CANNOT_CREATE;
  }
  SequenceInitPath(FOLDER_CURRENT);
  return SETUP_DONE;
}

int SequenceDelete(const char* name) { return FileListDelete(&SequenceIntern, name); }

int SequenceGetPositionNb() { return SequenceIntern.files; }
int SequenceGetPageNb() { return FileListPageCount(SequenceIntern.files); }
int SequenceGetFirstPositionInPage(int page) { return FileListFirstInPage(page, SequenceIntern.files); }
int SequenceGetLastPositionInPage(int page) { return FileListLastInPage(page, SequenceIntern.files); }
const char* SequenceGetNameByPosition(int position, char* out, size_t size) {
  return FileListNameByPosition(&SequenceIntern, position, out, size);
}
const char* SequenceGetNameWithMenuPositions(int line, int page, char* out, size_t size) {
  return SequenceGetNameByPosition(SequenceGetFirstPositionInPage(page) + line - 1, out, size);
}
int SequenceSetCurrentNbByMenuPosition(int line, int page) {
  // Stored without a range check, so a line below the last entry can leave current beyond files;
  // users of it must check, as PathOfPosition does.
  SequenceIntern.current = SequenceGetFirstPositionInPage(page) + line - 1;
  return SequenceIntern.current;
}
int SequenceGetCurrentNb() { return SequenceIntern.current; }
void SequenceSetCurrentNb(int position) { SequenceIntern.current = position; }

int SequenceStepKindOf(const char* line) {
  if (line == nullptr) return STEP_BAD;
  // The length of the first word must match too, so "Breaks" is not a Break. The comparison is
  // case-sensitive, and the fixed words win over the suffix: "Power test.sup" is a power step.
  const size_t word = strcspn(line, " ");
  for (const StepWord& w : STEP_WORDS)
    if (strlen(w.word) == word && strncmp(line, w.word, word) == 0) return w.kind;
  // A setup step names a file of the folder: a plain name ending in ".sup".
  const size_t n = strlen(line);
  // More than four characters means at least one before the suffix; SequenceGetTestNameByPosition
  // cuts four off on the strength of this.
  if (n > 4 && strcmp(line + n - 4, SETUP_SUFFIX) == 0 && RemoteIsPlainName(line)) return STEP_SETUP;
  return STEP_BAD;
}

int SequenceReadFile(int position) {
  // Comes first so that each failure below leaves no steps of the previous sequence behind.
  SequenceExit();
  char name[FILE_NAME_MAX + 1];
  SequenceGetNameByPosition(position, name, sizeof name);
  char path[FILE_PATH_SIZE];
  // Here SETUP_EXISTS is the good answer. For any other, the path is emptied so that the open
  // fails and the result is 11.
  if (SequenceGetPath(name, path, sizeof path, SUFFIX) != SETUP_EXISTS) path[0] = '\0';
  FILE* f = FileOpenLogged(path, "SequenceLoad");
  if (f == nullptr) return 11;
  if (!ReadHeader(f, "SequenceLoad")) {
    fclose(f);
    return 12;
  }
  char line[FILE_LINE_SIZE];
  // The limit is tested before the read, which keeps the index within the arrays; steps beyond the
  // 99th are ignored.
  while (SequenceTest.steps < SEQUENCE_STEPS_MAX && FileReadLine(f, line, sizeof line)) {
    if (strstr(line, END_LINE) != nullptr) break;
    // Unrecognised lines are stored as well. That keeps loaded step n at file line index n + 1,
    // the offset SequenceAddTest and SequenceDeleteTest depend on.
    CopyText(SequenceTest.lines[SequenceTest.steps], line);
    // Provisional: no step has been checked yet, and SequenceGetTestInfo replaces this with the
    // real status.
    SequenceTest.status[SequenceTest.steps] = STEP_OK;
    if (SequenceStepKindOf(line) == STEP_SETUP) ++SequenceTest.setupSteps;
    ++SequenceTest.steps;
  }
  fclose(f);
  // Kept because the list may move to another folder later, while the setups must still be looked
  // up where this sequence was read.
  SequenceTest.folder = FileListFolderNumber(&SequenceIntern);
  return 1;
}

const char* SequenceGetTestInfo(int n) {
  // A number out of range becomes an empty line, which falls through to "ERROR Bad Command" and
  // stores no status.
  const char* line = n >= 1 && n <= SequenceTest.steps ? SequenceTest.lines[n - 1] : "";
  // Starts from failure: a case has to prove its argument good, and one that does not simply
  // leaves these two values.
  int status = STEP_ERROR;
  const char* verdict = "ERROR Bad Parameter";
  const char* argument = Argument(line);
  int number = 0;
  switch (SequenceStepKindOf(line)) {
    case STEP_SETUP: {
      // The setups of a sequence lie in the folder it was read from.
      if (SequenceTest.folder != FOLDER_CURRENT && FileListFolderNumber(&SetupIntern) != SequenceTest.folder)
        SetupInitPath(SequenceTest.folder);
      char path[FILE_PATH_SIZE];
      Format(path, sizeof path, "%s%s", SetupIntern.folder, line);
      char name[FILE_LINE_SIZE];
      CopyText(name, line);
      SetupRemoveSuffixe(name);
      // The path needs the suffix and the type lookup needs the name without it, hence the two
      // copies. A missing file keeps STEP_ERROR; a present setup whose module is absent gets its
      // own status.
      if (!ToolsIsFileExist(path)) {
        verdict = "ERROR Test Not found";
      } else if (!SetupModulePresent(SetupGetTestTypByName(name))) {
        verdict = "ERROR Ext. missing";
        status = STEP_MODULE_MISSING;
      } else {
        verdict = "Setup File OK";
        status = STEP_OK;
      }
      break;
    }
    case STEP_POWER:
      // The argument must match in full, so "Power 3" fails; "Off" is accepted in upper or lower
      // case.
      if (strcmp(argument, "1") == 0 || strcmp(argument, "2") == 0 || strcasecmp(argument, "Off") == 0) status = STEP_OK;
      break;
    case STEP_BREAK:
      // Up to 15 characters pass, and so does an empty text.
      if (strlen(argument) < SEQUENCE_BREAK_TEXT) status = STEP_OK;
      break;
    case STEP_DELAY:
      if (RemoteArgumentInteger(argument, &number) && number >= 1 && number <= DELAY_MAX) status = STEP_OK;
      break;
    case STEP_JUMP:
      // The limit is the loaded step count: with 5 steps, "JumpTo 5" passes and "JumpTo 6" fails.
      // Deleting a step can therefore turn a good jump bad, which shows after loading and checking
      // again.
      if (RemoteArgumentInteger(argument, &number) && number >= 1 && number <= SequenceTest.steps) status = STEP_OK;
      break;
    default: verdict = "ERROR Bad Command"; break;
  }
  if (status == STEP_OK && SequenceStepKindOf(line) != STEP_SETUP) verdict = "Command OK";
  if (n >= 1 && n <= SequenceTest.steps) SequenceTest.status[n - 1] = status;
  return verdict;
}

const char* SequenceGetSeqInfo(int line, int page) {
  Counts counts;
  switch (CountSteps(SequenceGetFirstPositionInPage(page) + line - 1, &counts)) {
    case COUNT_MISSING: return "read error";
    case COUNT_BAD: return "Bad Setup file";
    default: break;
  }
  // Two-digit counts give 20 characters, well within INFO.
  Format(INFO, sizeof INFO, "Tests:%2d Commands:%2d", counts.setups, counts.commands);
  return INFO;
}

int SequenceGetNumberOfTests(int position) {
  Counts counts;
  // A missing or bad file also gives 0, so 0 does not prove that the sequence is empty.
  return CountSteps(position, &counts) == COUNT_DONE ? counts.setups + counts.commands : 0;
}

int SequenceAddTest(int kind, int number, const char* text, int position, int after) {
  char clean[FILE_LINE_SIZE] = "";
  if (text != nullptr) CopyText(clean, text);
  // A step takes a number or a text, never both. A text of spaces counts as text here, since
  // trimming comes later.
  if (number != 0 && clean[0] != '\0') return 0;
  // Trailing spaces would be stored with the step and make "Power 1 " fail the exact comparison in
  // SequenceGetTestInfo.
  size_t n = strlen(clean);
  while (n > 0 && clean[n - 1] == ' ') clean[--n] = '\0';
  char line[FILE_LINE_SIZE];
  // Only the form of the line is made here; ranges are not checked. "Delay 5000" is written and
  // reported as a bad parameter once loaded and checked.
  switch (kind) {
    case STEP_SETUP: Format(line, sizeof line, "%s", clean); break;
    case STEP_POWER: Format(line, sizeof line, "%s %s", "Power", clean); break;
    case STEP_DELAY: Format(line, sizeof line, "%s %d", "Delay", number); break;
    // Without a text the word stands alone, with no space behind it.
    case STEP_BREAK:
      if (clean[0] == '\0')
        Format(line, sizeof line, "%s", "Break");
      else
        Format(line, sizeof line, "%s %s", "Break", clean);
      break;
    case STEP_JUMP: Format(line, sizeof line, "%s %d", "JumpTo", number); break;
    default: return 0;
  }
  // No control byte may split the step into two lines.
  for (char* c = line; *c != '\0'; ++c)
    if (static_cast<unsigned char>(*c) < 0x20) *c = ' ';
  // These limits come from the loaded sequence, so position must be the sequence last read by
  // SequenceReadFile.
  if (SequenceTest.steps >= SEQUENCE_STEPS_MAX || after < 0 || after > SequenceTest.steps) return 0;
  // The two header lines shift the index: after 0 inserts before index 2, the first step, and
  // after 4 before index 6.
  return RewriteSequence(position, after + 2, line, -1, "SequenceAddTest");
}

int SequenceDeleteTest(int n, int position) {
  if (n < 1 || n > SequenceTest.steps) return 0;
  // Step 1 is line index 2, so step n is index n + 1; deleting step 3 leaves out index 4.
  return RewriteSequence(position, -1, nullptr, n + 1, "SequenceDeleteTest");
}

int SequenceBackupSeq(int position) {
  char path[FILE_PATH_SIZE];
  PathOfPosition(position, path, sizeof path);
  // Forgotten before copying: if the copy fails, no earlier owner may vouch for whatever BACKUP
  // then contains.
  BACKUP_OF[0] = '\0';
  if (path[0] == '\0' || !ToolsIsFileExist(path) || !FileCopyWhole(path, BACKUP)) {
    Log("Error with file (SequenceBackup)", 2);
    return 11;
  }
  // Held in memory only, so after a restart of the program an old backup file belongs to no
  // sequence and is not restored.
  CopyText(BACKUP_OF, path);
  return 1;
}

int SequenceBackupRestore(int position) {
  char path[FILE_PATH_SIZE];
  PathOfPosition(position, path, sizeof path);
  if (path[0] == '\0' || !ToolsIsFileExist(path)) {
    Log("Error with file (SequenceRestoreBackup)", 2);
    return 11;
  }
  // Only the backup of this very sequence goes back, copied over it: the file is never deleted first.
  if (strcmp(BACKUP_OF, path) != 0 || !ToolsIsFileExist(BACKUP)) {
    Log("Backup of another sequence: not restored (SequenceRestoreBackup)", 2);
    return 11;
  }
  // On failure the backup and its owner are kept, so the restore can be tried again.
  if (!FileCopyWhole(BACKUP, path)) {
    Log("Error with file 2 (SequenceRestoreBackup)", 2);
    return 11;
  }
  // A backup serves for one successful restore. SequenceTest is not reloaded and its modified flag
  // is not cleared; both are left to the caller.
  return SequenceBackupRemove();
}

int SequenceBackupRemove() {
  ToolsDeleteFile(BACKUP);
  BACKUP_OF[0] = '\0';
  return 1;
}

int SequenceGetTestPageNb() { return FileListPageCount(SequenceTest.steps); }
int SequenceGetFirstTestPositionInPage(int page) { return FileListFirstInPage(page, SequenceTest.steps); }
int SequenceGetLastTestPositionInPage(int page) { return FileListLastInPage(page, SequenceTest.steps); }

// The result is built in SequenceTest.currentName, which the next call and RunSequenceLogStartTest
// overwrite; pass out to keep a copy. A number out of range gives "".
const char* SequenceGetTestNameByPosition(int n, char* out, size_t size, int withSuffix) {
  SequenceTest.currentName[0] = '\0';
  if (n >= 1 && n <= SequenceTest.steps) {
    const char* line = SequenceTest.lines[n - 1];
    char name[FILE_LINE_SIZE];
    CopyText(name, line);
    if (SequenceStepKindOf(line) == STEP_SETUP) {
      // The setup kind guarantees more than four characters, so the index cannot go below zero.
      name[strlen(name) - 4] = '\0';
      // Cut before the suffix is appended, so a long name loses its own characters and not the
      // ".sup".
      name[FILE_NAME_MAX] = '\0';
      if (withSuffix == 1) AppendText(name, sizeof name, SETUP_SUFFIX);
    } else {
      name[FILE_NAME_MAX] = '\0';
    }
    CopyText(SequenceTest.currentName, name);
  }
  if (out != nullptr && size > 0) CopyText(out, size, SequenceTest.currentName);
  return SequenceTest.currentName;
}

const char* SequenceGetTestNameWithMenuPositions(int line, int page, char* out, size_t size, int withSuffix) {
  return SequenceGetTestNameByPosition(SequenceGetFirstTestPositionInPage(page) + line - 1, out, size, withSuffix);
}

int SequenceSetCurrentTestNbByMenuPosition(int line, int page) {
  SequenceTest.current = SequenceGetFirstTestPositionInPage(page) + line - 2;
  return SequenceTest.current;
}
void SequenceSetCurrentTestNb(int n) { SequenceTest.current = n; }
int SequenceGetCurrentTestNb() { return SequenceTest.current; }
void SequenceSetTestToAdd(const char* text) { CopyText(SequenceTest.toAdd, text != nullptr ? text : ""); }
const char* SequenceGetTestToAdd() { return SequenceTest.toAdd; }
void SequenceSetModified(int modified) { SequenceTest.modified = modified; }
int SequenceIsModified() { return SequenceTest.modified; }

int SequenceCopyUSB(ControllerContext* ctx, const char* name, int overwrite) {
  const int copied = FileListCopyUsb(&SequenceIntern, name, overwrite);
  // An existing destination is turned into a question to the user and reported as 1, so 1 does not
  // prove that a copy was made. Without a context no pop-up opens, yet the result is the same.
  if (copied != SETUP_EXISTS) return copied;
  if (ctx != nullptr) ctx->screen.popup = POPUP_OVERWRITE_SEQUENCE;
  return 1;
}

int SequenceDeleteTestUSB(const char* name) { return FileListDeleteUsbCopy(&SequenceIntern, name); }
