// Setup editor menus. A key acts only on a list entry that the page shows, and a question acts on the
// entry chosen when it was asked (noted then), never on whatever is under the cursor when it is answered;
// a failure to save, add, copy or rename shows a pop-up, never the list as if it had been done.
#include "execution/setup_menus.h"

#include <cstring>

#include "bus/drivers/power.h"
#include "core/codes.h"
#include "core/format.h"
#include "core/general.h"
#include "core/screen.h"
#include "core/storage.h"
#include "core/variable.h"
#include "execution/sequence.h"
#include "execution/sequence_run.h"
#include "execution/setup.h"
#include "panel/interface.h"
#include "texts/texts.h"

namespace {

// Soft-key labels (string group B) and texts of the top line (TI), help lines (HL).
enum Label {
  LABEL_EXIT = 2, LABEL_BACK = 3, LABEL_SAVE = 25, LABEL_ADD = 26, LABEL_LOAD = 27, LABEL_DEL = 28, LABEL_NEXT = 29,
  LABEL_PAGE_NEXT = 31, LABEL_PAGE_PREVIOUS = 32, LABEL_RUN = 33, LABEL_NEW = 41, LABEL_EDIT = 42, LABEL_SELECT = 43,
};
constexpr int TI_PAGE = 16;
constexpr int TI_STEP_PAGE = 18;
constexpr int HELP_MEDIA = 1, HELP_NAME = 2, HELP_SETUP_LINE = 28, HELP_SEQUENCE_LINE = 30;
constexpr const char* PAGE_HELP = "- Indicate here the page to load         ";
constexpr int CURSOR_FIRST_LINE = 2;  // slot 1 is the page field

// These are the one-based positions in the choice list of SCRATCH_STEP_KIND. AddStep also hands
// the same number to SequenceAddTest as the step kind, so the order here, the choice list and the
// sequence code have to change together.
enum StepKindPosition { KIND_SETUP = 1, KIND_POWER, KIND_DELAY, KIND_BREAK, KIND_JUMP };
// The row is picked by LineSet and the column by the screen line minus one. Four columns mean that
// a page may show at most four entries; a longer page would index past the row in MakeListPage.
constexpr int SCRATCH_LINES[4][4] = {
    {SCRATCH_SETUP_LINE1, SCRATCH_SETUP_LINE2, SCRATCH_SETUP_LINE3, SCRATCH_SETUP_LINE4},
    {SCRATCH_SEQUENCE_LINE1, SCRATCH_SEQUENCE_LINE2, SCRATCH_SEQUENCE_LINE3, SCRATCH_SEQUENCE_LINE4},
    {SCRATCH_STEP_LINE1, SCRATCH_STEP_LINE2, SCRATCH_STEP_LINE3, SCRATCH_STEP_LINE4},
};
// The values are row indexes into SCRATCH_LINES, so a new set needs a row at the same place.
// LINES_STEP serves two menus, the step editor and the setup chooser of a step.
enum LineSet { LINES_SETUP = 0, LINES_SEQUENCE = 1, LINES_STEP = 2 };
constexpr int DELAY_LIMIT = 1000000;

// The entry a question was asked about (the sequence to delete, the step to remove, the file to copy).
int ASKED_ENTRY = 0;

// Some ids have two records, told apart by second. SCRATCH_STEP_NUMBER is used this way: record 0
// holds the delay and record 1 the jump target, so switching the step kind does not carry one
// number into the other.
Variable* Scratch(int id, int second = 0) { return GeneralGetScratchVariable(id, second); }
int Page(int id) { return Scratch(id)->intValue; }
// The page is stored without comparing it with the list. MakeListPage pulls a page beyond the end
// back to the last one when the fields are next built.
void SetPage(int id, int page) { VariableSetIntValue(Scratch(id), page); }
int Position(const Variable* v) { return VariableGetPositionInList(v, nullptr); }
const char* SettingText(int id) { return VariableGetStrValue(GeneralGetVariable(id)); }

// Changing the menu number is all that happens here; fields and keys of the new menu are built
// later from ctx->menu. The result 1 means that the key was used, where the handlers return 0 for
// a key they ignore.
int GoTo(ControllerContext* ctx, int menu) {
  ctx->menu = menu;
  return 1;
}
// The menu stays the same, so the next key comes back to the same handler. That is why the
// handlers with pop-ups test PopupOf before they look at their ordinary keys.
int Open(ControllerContext* ctx, int popup) {
  ctx->screen.popup = popup;
  return 1;
}
int Close(ControllerContext* ctx) { return Open(ctx, POPUP_NONE); }
// A refused request: its pop-up opens, and 0 says that nothing was done.
int Refuse(ControllerContext* ctx, int popup) {
  Open(ctx, popup);
  return 0;
}
// Draws and sends the pop-up at once instead of waiting for the handler to return. The callers
// start a long step next and then set another pop-up or none, so without this the message would
// never reach the display.
void Show(ControllerContext* ctx, int popup) {
  ctx->screen.popup = popup;
  GetScreen(ctx, SCREEN_POPUP);
  InterfaceSendLcdscreen(ctx, OUTPUT_BOTH);
}
// Only the low byte is compared with the POPUP_ numbers, so higher bits in the field do not
// disturb the handlers' tests.
int PopupOf(const ControllerContext* ctx) { return ctx->screen.popup & 0xFF; }

// The entry of a list (count entries, page on setting pageId) under the cursor; 0 when the cursor is on
// the page field or on a line the page does not show.
int EntryUnderCursor(const ControllerContext* ctx, int pageId, int count) {
  // Works from the same page record and the same first and last entry as MakeListPage, so both
  // agree on what is shown. Example: a page with entries 5 to 6 has two lines; cursor 2 gives 5,
  // cursor 3 gives 6, and cursor 1 or 4 gives 0.
  const int page = Page(pageId);
  const int first = FileListFirstInPage(page, count);
  if (first == 0 || count == 0) return 0;
  const int lines = FileListLastInPage(page, count) - first + 1;
  const int cursor = ctx->fields.cursor;
  if (cursor < CURSOR_FIRST_LINE || cursor >= CURSOR_FIRST_LINE + lines) return 0;
  return first + cursor - CURSOR_FIRST_LINE;
}

// F5 the previous page (from the first to the last), F6 the next (from the last to the first).
int PageKey(int key, int pageId, int pages) {
  // Every key other than KEY_F5 counts as forward, so callers pass only the page keys. The
  // comparisons are not plain equality, so a page number beyond a list that became shorter wraps
  // too: page 5 of 3 goes to 1 with F6.
  int page = Page(pageId);
  if (key == KEY_F5) page = page <= 1 ? pages : page - 1;
  else page = page >= pages ? 1 : page + 1;
  SetPage(pageId, page);
  return 1;
}

// The sequence of the current list entry without ".ssu" (at most 15 characters), also the current name.
void CurrentSequence(char* name, size_t size) {
  // The name is emptied first, so the caller gets "" and not an old buffer when the current number
  // lies outside 1 to the number of sequences, for example with an empty list.
  name[0] = '\0';
  const int current = SequenceGetCurrentNb();
  if (current >= 1 && current <= SequenceGetPositionNb()) SequenceGetNameByPosition(current, name, size);
}
// The same as the top line shows it: with ".ssu" when shorter than 14 characters.
void SequenceTitle(char* out, size_t size) {
  char name[FILE_NAME_MAX + 1];
  CurrentSequence(name, sizeof name);
  // A name of 13 characters plus the suffix gives 17 characters on the top line. From 14
  // characters on the suffix is dropped and the name itself stays whole.
  if (strlen(name) < 14)
    Format(out, size, "%s.ssu", name);
  else
    CopyText(out, size, name);
}
// Applies the same limit of 14 characters as SequenceTitle, but to a name and suffix given by the
// caller. The longest result with a suffix is 17 characters, which fits the 24-byte title buffers
// of the callers.
void FileTitle(char* out, size_t size, const char* name, const char* suffix) {
  if (strlen(name) >= 14)
    CopyText(out, size, name);
  else
    Format(out, size, "%s%s", name, suffix);
}

// Any choice but the second one means flash. The function does not look for a stick;
// GeneralMenuActionSetupBeg checks USBState itself before it opens a list on USB.
int StorageFolder() { return Position(GeneralGetVariable(SETTING_STORAGE)) == 2 ? FOLDER_USB : FOLDER_FLASH; }

// ---- Fields -----------------------------------------------------------------------------------------

struct Fields {
  // Points at the context's own field list. SetupEditorGetLcdvars sets the count to 0 before the
  // first Make, otherwise the new fields would follow those of the previous menu.
  Lcdvars* list;
  // Appends one field, so the order of the calls decides the slot numbers that the cursor uses.
  // When the list already holds LCD_FIELDS entries, nothing is added and the result is null; the
  // callers here do not use the result.
  Lcdvar* Make(char kind, Variable* v, const char* name, int nameColumn, int nameLine, int valueColumn,
               int valueLine, int width, const char* help) {
    if (list->count >= LCD_FIELDS) return nullptr;
    Lcdvar* f = &list->fields[list->count++];
    LcdvarMake(f, v, kind, name, nameColumn, nameLine, valueColumn, valueLine, width);
    if (help != nullptr) CopyText(f->help, help);
    return f;
  }
};

// A list page: the page field, then a line field and an info field for each line shown.
struct ListPage {
  // Id of the scratch record that keeps the page number between two builds of the menu; PageKey
  // and EntryUnderCursor read the same record.
  int pageId;
  int pageColumn;
  // Entries in the whole list, not on the page; the number of pages and the lines shown are both
  // worked out from it.
  int count;
  LineSet lines;
};

// Builds the page in a fixed order: the page field in slot 1, then the name fields from slot 2,
// then the info texts. EntryUnderCursor turns a cursor slot back into an entry on the strength of
// this order.
void MakeListPage(ControllerContext* ctx, const ListPage& page, Fields& m) {
  Variable* pageRecord = Scratch(page.pageId);
  const int pages = FileListPageCount(page.count);
  // The upper limit of the page field follows the list, which may have grown or shrunk since the
  // last build. The stored page is then pulled in as well: page 3 becomes 2 when a deletion leaves
  // only two pages.
  VariableSetMax(pageRecord, pages);
  if (pageRecord->intValue > pages) VariableSetIntValue(pageRecord, pages);
  m.Make(FIELD_EDIT, pageRecord, nullptr, 0, 0, page.pageColumn, 1, 3, PAGE_HELP);
  // Puts the cursor on the first entry instead of the page field, so the keys act on an entry at
  // once. With an empty list the slot has no field, and EntryUnderCursor answers 0.
  ctx->fields.cursor = CURSOR_FIRST_LINE;
  const int p = pageRecord->intValue;
  const int first = FileListFirstInPage(p, page.count);
  // The number of lines to show, 0 when there is no first entry or the list is empty. A last page
  // with entries 5 to 6 gives 6 - 5 + 1 = 2, and both loops below then run over these two lines
  // only.
  const int n = first == 0 || page.count == 0 ? 0 : FileListLastInPage(p, page.count) - first + 1;
  char text[48];
  for (int line = 1; line <= n; ++line) {
    const int entry = first + line - 1;
    // Each line has its own record, because the two list menus store the entry's name in it; a
    // shared record would make all lines show the last name.
    Variable* record = Scratch(SCRATCH_LINES[page.lines][line - 1]);
    char name[FILE_LINE_SIZE] = "";
    switch (ctx->menu) {
      case MENU_SETUP_LIST:
        SetupGetNameByPosition(entry, name, sizeof name);
        VariableSetValue(record, name, 0, 0.0f);
        m.Make(FIELD_EDIT, record, " - ", 2, line + 2, 5, line + 2, 15, GenStringGetHL(HELP_SETUP_LINE));
        break;
      case MENU_SEQUENCE_LIST:
        SequenceGetNameByPosition(entry, name, sizeof name);
        VariableSetValue(record, name, 0, 0.0f);
        m.Make(FIELD_EDIT, record, " -", 2, line + 2, 5, line + 2, 15, GenStringGetHL(HELP_SEQUENCE_LINE));
        break;
      case MENU_SEQUENCE_EDIT:
        SequenceGetTestNameByPosition(entry, name, sizeof name, 0);
        // For a FIELD_LIST_LINE the text travels in the help argument and the record is left as it
        // is. Make copies the text into the field, so one buffer can serve all lines. Entry 7
        // gives " 7." before the name, which keeps one- and two-digit numbers aligned.
        Format(text, sizeof text, "%2d.%s", entry, name);
        m.Make(FIELD_LIST_LINE, record, nullptr, 0, 0, line + 2, 5, 18, text);
        break;
      default:  // the setup chooser of a step
        SetupGetNameByPosition(entry, name, sizeof name);
        Format(text, sizeof text, " - %s", name);
        m.Make(FIELD_LIST_LINE, record, nullptr, 0, 0, line + 2, 5, 18, text);
        break;
    }
  }
  // A second loop is needed so that the name fields stay in neighbouring slots. If each info text
  // were made right after its name, the second entry would sit in slot 4 instead of 3 and the
  // cursor would be turned into the wrong entry.
  for (int line = 1; line <= n; ++line) {
    const int entry = first + line - 1;
    const char* info = "";
    switch (ctx->menu) {
      // The info functions count differently: this one and SetupGetTestTyp take the line and the
      // page, while SequenceGetTestInfo takes the number of the step in the whole sequence.
      case MENU_SEQUENCE_LIST: info = SequenceGetSeqInfo(line, p); break;
      case MENU_SEQUENCE_EDIT: info = SequenceGetTestInfo(entry); break;
      default: info = SetupGetTestTyp(line, p); break;
    }
    m.Make(FIELD_TEXT, nullptr, " ", 20, line + 2, 21, line + 2, 20, info);
  }
}

// The fields after the kind depend on the kind chosen at the moment, so they fit only until that
// choice changes and have to be built again afterwards.
void FieldsStepToAdd(ControllerContext* ctx, Fields& m) {
  Variable* kind = Scratch(SCRATCH_STEP_KIND);
  m.Make(FIELD_CHOICE, kind, "Test kind:", 3, 3, 15, 3, 0, "- Select type of Test you want to add.  ");
  // In each of the five kinds slot 1 is the kind, slot 2 the caption and slot 3 the value, so the
  // cursor starts on the value. A field inserted before the value would break this.
  ctx->fields.cursor = 3;
  char text[32];
  switch (Position(kind)) {
    case KIND_SETUP:
      m.Make(FIELD_TEXT, nullptr, "Parameter:", 3, 5, 13, 5, 0, " ");
      // Shows the setup picked in the chooser menu, kept by SequenceSetTestToAdd. With nothing
      // picked yet the line reads just ".sup", the same text that AddStep refuses.
      Format(text, sizeof text, "%s.sup", SequenceGetTestToAdd());
      m.Make(FIELD_TEXT, nullptr, nullptr, 0, 0, 15, 5, 19, text);
      break;
    case KIND_POWER:
      m.Make(FIELD_TEXT, nullptr, "Parameter:", 3, 5, 13, 5, 0, " ");
      m.Make(FIELD_CHOICE, Scratch(SCRATCH_STEP_POWER), nullptr, 0, 0, 22, 5, 10,
             "- Choose Power Parameter from List      ");
      break;
    case KIND_DELAY:
      m.Make(FIELD_TEXT, nullptr, "Parameter:", 3, 5, 13, 5, 0, " ");
      m.Make(FIELD_EDIT, Scratch(SCRATCH_STEP_NUMBER), nullptr, 0, 0, 21, 5, 4, "- Enter Delay Time: 1...1000s           ");
      m.Make(FIELD_TEXT, nullptr, nullptr, 0, 0, 26, 5, 1, "s");
      break;
    case KIND_BREAK:
      // The break text is set back to one blank on each build of these fields, so an earlier
      // step's text is not offered again; a text typed before a rebuild is lost too.
      VariableSetValue(Scratch(SCRATCH_STEP_TEXT), " ", 0, 0.0f);
      m.Make(FIELD_TEXT, nullptr, "Info:", 3, 5, 13, 5, 0, " ");
      m.Make(FIELD_EDIT, Scratch(SCRATCH_STEP_TEXT), nullptr, 0, 0, 10, 5, 15, "- Enter Break Info                     ");
      break;
    case KIND_JUMP:
      m.Make(FIELD_TEXT, nullptr, "Test Number:", 3, 5, 13, 5, 0, " ");
      // Uses the second record of the number, so a delay entered earlier does not turn up as a
      // jump target. AddStep has to read the same record.
      m.Make(FIELD_EDIT, Scratch(SCRATCH_STEP_NUMBER, 1), nullptr, 0, 0, 21, 5, 4, "- Enter Test Number                    ");
      m.Make(FIELD_TEXT, nullptr, nullptr, 0, 0, 26, 5, 1, " ");
      break;
    default: break;
  }
}

// ---- Keys -------------------------------------------------------------------------------------------

int SetupEntryName(int entry, char* name, size_t size) {
  // An empty name after the lookup is taken as "no such entry". Callers that go on to load, copy
  // or ask test the result first, so that no file operation starts with an empty name.
  SetupGetNameByPosition(entry, name, size);
  return name[0] != '\0';
}
int SequenceEntryName(int entry, char* name, size_t size) {
  SequenceGetNameByPosition(entry, name, size);
  return name[0] != '\0';
}

// The answer to a copy to the other storage: no stick, a copy that failed, or the overwrite question.
int CopyToOtherStorage(ControllerContext* ctx, bool setup, const char* name, int overwrite) {
  // The stick is checked before the copy, so its absence gets its own pop-up and is not reported
  // as a failed copy. On success the pop-up is left alone, because the copy function may itself
  // have opened the overwrite question, which closing here would wipe out.
  if (USBState() != 1) return Open(ctx, POPUP_NO_USB);
  const int copied = setup ? SetupCopyUSB(ctx, name, overwrite) : SequenceCopyUSB(ctx, name, overwrite);
  if (copied == 0) return Open(ctx, POPUP_BAD_VALUES);
  return 1;
}

// A break text must not make the step another one or end the sequence, and must fit its check.
bool BreakTextOk(const char* text) {
  // The length must stay below SEQUENCE_BREAK_TEXT, so a text of exactly that length is refused.
  // The words are searched anywhere in the text and with their case: "PowerUp" and "My Delay" are
  // refused, "power on" passes.
  if (strlen(text) >= SEQUENCE_BREAK_TEXT) return false;
  for (const char* word : {".sup", "Power", "Delay", "Break", "JumpTo", "LRN END"})
    if (strstr(text, word) != nullptr) return false;
  return true;
}

// The step to add from the fields of menu 27; 0 with the pop-up that says why when it is refused.
int AddStep(ControllerContext* ctx) {
  // Checks the fields of the chosen kind and reduces them to a number and a text for
  // SequenceAddTest; the one that a kind does not use stays 0 or empty. Nothing is added before
  // these checks are passed.
  const int kind = Position(Scratch(SCRATCH_STEP_KIND));
  char text[FILE_LINE_SIZE] = "";
  int number = 0;
  switch (kind) {
    case KIND_SETUP:
      Format(text, sizeof text, "%s.sup", SequenceGetTestToAdd());
      // The suffix alone has four characters, so fewer than five means that no setup was chosen;
      // "a.sup" is the shortest text that passes.
      if (strlen(text) < 5) return Refuse(ctx, POPUP_NO_VALID_PARAMETER);
      break;
    case KIND_POWER: {
      const int power = Position(Scratch(SCRATCH_STEP_POWER));
      // The first two positions become "1" and "2"; any other position, a missing choice included,
      // becomes "Off".
      CopyText(text, power == 1 ? "1" : power == 2 ? "2" : "Off");
      break;
    }
    case KIND_DELAY:
    case KIND_JUMP:
      // The record must be the one that FieldsStepToAdd offered for this kind: the second for a
      // jump, the first for a delay. Both share one range, from 1 up to and including DELAY_LIMIT.
      number = Scratch(SCRATCH_STEP_NUMBER, kind == KIND_JUMP ? 1 : 0)->intValue;
      if (number < 1 || number > DELAY_LIMIT) return Refuse(ctx, POPUP_NO_VALID_PARAMETER);
      break;
    case KIND_BREAK:
      CopyText(text, VariableGetStrValue(Scratch(SCRATCH_STEP_TEXT)));
      if (!BreakTextOk(text)) return Refuse(ctx, POPUP_NO_VALID_PARAMETER);
      break;
    default: return 1;  // no valid kind: nothing to add, the editor shows again
  }
  // The step goes in after the current step number, which GeneralMenuActionSeqEdit set when its F3
  // opened this menu. A result of 0 is shown as an invalid parameter; any other result except 1 is
  // shown as a general failure.
  const int added = SequenceAddTest(kind, number, text, SequenceGetCurrentNb(), SequenceGetCurrentTestNb());
  if (added == 1) return 1;
  return Refuse(ctx, added == 0 ? POPUP_NO_VALID_PARAMETER : POPUP_BAD_VALUES);
}

}  // namespace

// Entry to both editors: F5 opens the list of setups and F6 that of sequences, each read from the
// storage chosen in the media field.
int GeneralMenuActionSetupBeg(ControllerContext* ctx, int key) {
  if (key == KEY_F1) return GoTo(ctx, MENU_TEST);
  if (key != KEY_F5 && key != KEY_F6) return 0;
  const int folder = StorageFolder();
  // Tested before either list is initialised, so a missing stick leaves the lists and the menu as
  // they were.
  if (folder == FOLDER_USB && USBState() != 1) return Open(ctx, POPUP_NO_USB);
  if (key == KEY_F5) {
    SetupInitPath(folder);
    // The page record is shared with the setup chooser of a step and keeps its last value, so it
    // has to be set back for the newly read list.
    SetPage(SCRATCH_SETUP_PAGE, 1);
    return GoTo(ctx, MENU_SETUP_LIST);
  }
  SequenceInitPath(folder);
  SetPage(SCRATCH_SEQUENCE_PAGE, 1);
  return GoTo(ctx, MENU_SEQUENCE_LIST);
}

// Runs in two rounds. F6 first tries to create the setup without overwriting; if the name exists,
// the question opens and the next key comes back to the first branch. The name is read from its
// setting in both rounds rather than kept from the first.
int GeneralMenuActionSetupAdd(ControllerContext* ctx, int key) {
  const char* name = SettingText(SETTING_SETUP_NAME);
  if (PopupOf(ctx) == POPUP_OVERWRITE_SETUP) {
    if (key == KEY_F6) return Close(ctx);
    if (key != KEY_F1) return 0;
    // The old setup is replaced whole, never deleted first.
    if (SetupCreate(name, ctx->testMode, 1) != SETUP_DONE) return Open(ctx, POPUP_BAD_VALUES);
    SetPage(SCRATCH_SETUP_PAGE, 1);
    Close(ctx);
    return GoTo(ctx, MENU_SETUP_LIST);
  }
  if (key == KEY_F1) return GoTo(ctx, MENU_SETUP_LIST);
  if (key != KEY_F6) return 0;
  char title[24];
  // Called without overwrite, so an existing file comes back as SETUP_EXISTS and is untouched
  // until the operator answers. The other failures end in a pop-up and keep the name menu open.
  switch (SetupCreate(name, ctx->testMode)) {
    case SETUP_DONE:
      SetPage(SCRATCH_SETUP_PAGE, 1);
      return GoTo(ctx, MENU_SETUP_LIST);
    case SETUP_EXISTS:
      FileTitle(title, sizeof title, name, ".sup");
      return SetupSetErrorInterface(ctx, POPUP_OVERWRITE_SETUP, "Test Setups", title);
    case SETUP_LIST_FULL: return Open(ctx, POPUP_TOO_MANY_SETUPS);
    default: return Open(ctx, POPUP_BAD_VALUES);
  }
}

// Answers to open pop-ups come first; the list keys are looked at only when none of those pop-ups
// is open. The entry asked about is kept in SetupIntern.current, not in ASKED_ENTRY, which belongs
// to the sequence menus.
int GeneralMenuActionSetup(ControllerContext* ctx, int key) {
  char name[FILE_NAME_MAX + 1];
  switch (PopupOf(ctx)) {
    case POPUP_DELETE_SETUP:
      if (key == KEY_F6) return Close(ctx);
      if (key != KEY_F1) return 0;
      SetupEntryName(SetupGetCurrentTestNb(), name, sizeof name);
      return SetupDelete(name) ? Close(ctx) : Open(ctx, POPUP_BAD_VALUES);
    case POPUP_OVERWRITE_SETUP:
      if (key == KEY_F6) return Close(ctx);
      if (key != KEY_F1) return 0;
      // Closed before the copy, not after it, because CopyToOtherStorage may open a pop-up of its
      // own for a missing stick or a failure, and a later Close would hide that.
      Close(ctx);
      if (!SetupEntryName(SetupGetCurrentTestNb(), name, sizeof name)) return Open(ctx, POPUP_BAD_VALUES);
      return CopyToOtherStorage(ctx, true, name, 1);
    case POPUP_BAD_VALUES:
    case POPUP_EXTENSION_MISSING:
      return key == KEY_F1 ? Close(ctx) : 0;
    default: break;
  }
  const int count = SetupGetPositionNb();
  const int entry = EntryUnderCursor(ctx, SCRATCH_SETUP_PAGE, count);
  switch (key) {
    case KEY_F1: return GoTo(ctx, MENU_SETUP_EDITOR);
    case KEY_F2: return GoTo(ctx, MENU_SETUP_ADD);
    case KEY_F3:
    case KEY_RUN: {
      if (entry == 0 || !SetupEntryName(entry, name, sizeof name)) return 0;
      // From here on each way out has to replace this pop-up, by an error or by POPUP_NONE, or
      // "verifying" would stay on the screen.
      Show(ctx, POPUP_VERIFYING);
      // The load writes the mode into a local variable, so ctx->testMode changes only after a full
      // success and a failed load leaves the device in its former mode.
      int32_t mode = ctx->testMode;
      const int loaded = SetupLoad(name, &mode);
      if (loaded == SETUP_MODULE_MISSING) return Open(ctx, POPUP_EXTENSION_MISSING);
      if (loaded != SETUP_DONE) return Open(ctx, POPUP_BAD_VALUES);
      ctx->screen.popup = POPUP_NONE;
      ctx->testMode = mode;
      // Both calls receive only the context, so the new test mode has to be stored there before
      // them. RUN starts the test last, after the loaded mode is in place.
      PowerGetMenuValues(ctx);
      LoadMode(ctx);
      return key == KEY_RUN ? MENU_CALLS.run(ctx) : 1;
    }
    case KEY_F4: {
      if (entry == 0 || !SetupEntryName(entry, name, sizeof name)) return 0;
      // Noted before the question opens: the pop-up empties the field list, so the answer must not
      // depend on the cursor any more.
      SetupIntern.current = entry;
      char title[24];
      FileTitle(title, sizeof title, name, ".sup");
      return SetupSetErrorInterface(ctx, POPUP_DELETE_SETUP, "Test Setups", title);
    }
    case KEY_F5:
    case KEY_F6: return PageKey(key, SCRATCH_SETUP_PAGE, SetupGetPageNb());
    case KEY_PRINT:
      if (entry == 0 || !SetupEntryName(entry, name, sizeof name)) return 0;
      // The copy may find the file on the other storage and ask; the answer in the overwrite
      // branch above then needs to know this entry.
      SetupIntern.current = entry;
      return CopyToOtherStorage(ctx, true, name, 0);
    default: return 0;
  }
}

// Works like the setup list, but the entry asked about is noted in ASKED_ENTRY. The current
// sequence is set only when one is opened for editing or running, so asking to delete or copy does
// not change it.
int GeneralMenuActionSeq(ControllerContext* ctx, int key) {
  char name[FILE_NAME_MAX + 1];
  switch (PopupOf(ctx)) {
    case POPUP_DELETE_SEQUENCE:
      if (key == KEY_F6) return Close(ctx);
      if (key != KEY_F1) return 0;
      if (!SequenceEntryName(ASKED_ENTRY, name, sizeof name) || !SequenceDelete(name)) return Open(ctx, POPUP_BAD_VALUES);
      // Deleting moves the numbers of the entries behind it, so the list is read again from the
      // same folder before the page is built.
      SequenceInitPath(FOLDER_CURRENT);
      return Close(ctx);
    case POPUP_OVERWRITE_SEQUENCE:
      if (key == KEY_F6) return Close(ctx);
      if (key != KEY_F1) return 0;
      Close(ctx);
      if (!SequenceEntryName(ASKED_ENTRY, name, sizeof name)) return Open(ctx, POPUP_BAD_VALUES);
      return CopyToOtherStorage(ctx, false, name, 1);
    case POPUP_BAD_VALUES: return key == KEY_F1 ? Close(ctx) : 0;
    default: break;
  }
  const int entry = EntryUnderCursor(ctx, SCRATCH_SEQUENCE_PAGE, SequenceGetPositionNb());
  switch (key) {
    case KEY_F1:
      SequenceExit();
      return GoTo(ctx, MENU_SETUP_EDITOR);
    case KEY_F2: return GoTo(ctx, MENU_SEQUENCE_ADD);
    case KEY_F3:
      if (entry == 0) return 0;
      SequenceSetCurrentNb(entry);
      // The file is read first and then backed up, and editing starts only when both worked. The
      // edits go into the sequence file as they are made, so this backup is what the later "no" to
      // saving, or saving under a new name, puts back.
      if (SequenceReadFile(entry) != 1 || SequenceBackupSeq(entry) != 1) return Open(ctx, POPUP_BAD_VALUES);
      SequenceSetModified(0);
      SetPage(SCRATCH_STEP_PAGE, 1);
      return GoTo(ctx, MENU_SEQUENCE_EDIT);
    case KEY_F4:
      if (entry == 0) return 0;
      ASKED_ENTRY = entry;
      return Open(ctx, POPUP_DELETE_SEQUENCE);
    // This only opens the run menu; the sequence starts there with the RUN key.
    case KEY_F5:
    case KEY_RUN:
      if (entry == 0) return 0;
      SequenceSetCurrentNb(entry);
      return GoTo(ctx, MENU_SEQUENCE_RUN);
    // F5 runs a sequence in this menu, so only the forward key is left for paging. Because PageKey
    // wraps from the last page to the first, the earlier pages can still be reached.
    case KEY_F6: return PageKey(KEY_F6, SCRATCH_SEQUENCE_PAGE, SequenceGetPageNb());
    case KEY_PRINT:
      if (entry == 0 || !SequenceEntryName(entry, name, sizeof name)) return 0;
      ASKED_ENTRY = entry;
      return CopyToOtherStorage(ctx, false, name, 0);
    default: return 0;
  }
}

// Follows the same two rounds as GeneralMenuActionSetupAdd: create without overwriting, ask if the
// name exists, and replace the file only after F1. A new sequence leads to the list, not straight
// into the step editor.
int GeneralMenuActionSeqNew(ControllerContext* ctx, int key) {
  const char* name = SettingText(SETTING_SEQUENCE_NAME);
  if (PopupOf(ctx) == POPUP_OVERWRITE_SEQUENCE) {
    if (key == KEY_F6) return Close(ctx);
    if (key != KEY_F1) return 0;
    if (SequenceCreate(name, 1) != SETUP_DONE) return Open(ctx, POPUP_BAD_VALUES);
    SetPage(SCRATCH_SEQUENCE_PAGE, 1);
    Close(ctx);
    return GoTo(ctx, MENU_SEQUENCE_LIST);
  }
  if (key == KEY_F1) return GoTo(ctx, MENU_SEQUENCE_LIST);
  if (key != KEY_F6) return 0;
  switch (SequenceCreate(name)) {
    case SETUP_DONE:
      SetPage(SCRATCH_SEQUENCE_PAGE, 1);
      return GoTo(ctx, MENU_SEQUENCE_LIST);
    case SETUP_EXISTS: return Open(ctx, POPUP_OVERWRITE_SEQUENCE);
    case SETUP_LIST_FULL: return Open(ctx, POPUP_TOO_MANY_SETUPS);
    default: return Open(ctx, POPUP_BAD_VALUES);
  }
}

int GeneralMenuActionSeqRun(ControllerContext* ctx, int key) {
  const int popup = PopupOf(ctx);
  // Both pop-ups mean that this sequence cannot run, so confirming them leads back to the list and
  // not to the run menu.
  if (popup == POPUP_SEQUENCE_EMPTY || popup == POPUP_SETUP_MISSING) {
    if (key != KEY_F1) return 0;
    Close(ctx);
    return GoTo(ctx, MENU_SEQUENCE_LIST);
  }
  if (key == KEY_F1) return GoTo(ctx, MENU_SEQUENCE_LIST);
  if (key != KEY_RUN) return 0;
  Show(ctx, POPUP_LOADING_SEQUENCE);
  ctx->screen.popup = POPUP_NONE;
  // The read has to come first because it fills SequenceTest, whose step count is tested next. A
  // file that cannot be read and one without steps lead to the same pop-up.
  if (SequenceReadFile(SequenceGetCurrentNb()) != 1 || SequenceTest.steps == 0) return Open(ctx, POPUP_SEQUENCE_EMPTY);
  if (RunSequence(ctx) != 1) return Open(ctx, POPUP_SETUP_MISSING);
  ctx->screen.popup = POPUP_NONE;
  return GoTo(ctx, MENU_SEQUENCE_LIST);
}

// Edits the sequence that was current when the list opened it. Each change is written to the file
// and read back, so SequenceTest.steps, the pages and the cursor lines fit what is stored.
int GeneralMenuActionSeqEdit(ControllerContext* ctx, int key) {
  switch (PopupOf(ctx)) {
    case POPUP_REMOVE_STEP:
      if (key == KEY_F6) return Close(ctx);
      if (key != KEY_F1) return 0;
      if (SequenceDeleteTest(ASKED_ENTRY, SequenceGetCurrentNb()) != 1) return Open(ctx, POPUP_BAD_VALUES);
      // Without this read SequenceTest would still count the removed step, and the page and
      // EntryUnderCursor would work with the old number of steps.
      SequenceReadFile(SequenceGetCurrentNb());
      return Close(ctx);
    case POPUP_SAVE_CHANGES:
      if (key != KEY_F1 && key != KEY_F6) return 0;
      // F1 keeps the file as it is and drops the backup; F6 copies the backup over the edits. The
      // modified flag is cleared only after that, so a failed undo leaves it set.
      if (key == KEY_F1)
        SequenceBackupRemove();  // the edits stay
      else if (SequenceBackupRestore(SequenceGetCurrentNb()) != 1)
        return Open(ctx, POPUP_BAD_VALUES);  // the undo failed: the operator must know
      SequenceSetModified(0);
      Close(ctx);
      return GoTo(ctx, MENU_SEQUENCE_LIST);
    case POPUP_BAD_VALUES: return key == KEY_F1 ? Close(ctx) : 0;
    default: break;
  }
  const int entry = EntryUnderCursor(ctx, SCRATCH_STEP_PAGE, SequenceTest.steps);
  switch (key) {
    case KEY_F1: return SequenceIsModified() ? Open(ctx, POPUP_SAVE_CHANGES) : GoTo(ctx, MENU_SEQUENCE_LIST);
    case KEY_F2: return GoTo(ctx, MENU_SEQUENCE_SAVE);
    case KEY_F3: {
      // The new step goes after the one under the cursor; on the page field before the page's first.
      const int first = FileListFirstInPage(Page(SCRATCH_STEP_PAGE), SequenceTest.steps);
      // Example: the page starts with step 5. With the cursor on step 6 the new step becomes 7; on
      // the page field after is 4 and the new step becomes 5. With no steps first may be 0, which
      // gives -1 and is raised to 0.
      int after = entry != 0 ? entry : first - 1;
      if (after < 0) after = 0;
      if (after > SequenceTest.steps) after = SequenceTest.steps;
      SequenceSetCurrentTestNb(after);
      return GoTo(ctx, MENU_SEQUENCE_NEXT);
    }
    case KEY_F4:
      if (entry == 0) return 0;
      ASKED_ENTRY = entry;
      return Open(ctx, POPUP_REMOVE_STEP);
    case KEY_F5:
    case KEY_F6: return PageKey(key, SCRATCH_STEP_PAGE, SequenceGetTestPageNb());
    default: return 0;
  }
}

// Collects one step and adds it to the current sequence. The chooser opened by F3 or F4 returns to
// this menu, and the setup picked there is kept outside the fields, so it survives the change of
// menus.
int GeneralMenuActionSeqNext(ControllerContext* ctx, int key) {
  if (PopupOf(ctx) == POPUP_NO_VALID_PARAMETER || PopupOf(ctx) == POPUP_BAD_VALUES) {
    if (key != KEY_F6 && key != KEY_F1) return 0;
    return Close(ctx);
  }
  switch (key) {
    case KEY_F1: return GoTo(ctx, MENU_SEQUENCE_EDIT);
    case KEY_F3:
    case KEY_F4:
      // The setup list is read again from the chosen storage, because the operator may have come
      // here through the sequences without ever opening the setups of this folder.
      SetupInitPath(StorageFolder());
      SetPage(SCRATCH_SETUP_PAGE, 1);
      return GoTo(ctx, MENU_SEQUENCE_SETUPS);
    case KEY_F6:
      if (!AddStep(ctx)) return 1;  // refused: the pop-up says why
      // Reads the file back so that the editor shows the new step. The kind is then set back to
      // the first choice, which is where the next step to add will start.
      SequenceReadFile(SequenceGetCurrentNb());
      VariableSetIntValue(Scratch(SCRATCH_STEP_KIND), 1);
      return GoTo(ctx, MENU_SEQUENCE_EDIT);
    default: return 0;
  }
}

// F1 leaves the earlier choice alone. F2 with the cursor on the page field passes on an empty
// name, which clears the choice; AddStep then sees only ".sup" and refuses it.
int GeneralMenuActionSeqSupAdd(ControllerContext* ctx, int key) {
  switch (key) {
    case KEY_F1: return GoTo(ctx, MENU_SEQUENCE_NEXT);
    case KEY_F2: {
      char name[FILE_NAME_MAX + 1] = "";
      const int entry = EntryUnderCursor(ctx, SCRATCH_SETUP_PAGE, SetupGetPositionNb());
      if (entry != 0) SetupGetNameByPosition(entry, name, sizeof name);
      SequenceSetTestToAdd(name);
      return GoTo(ctx, MENU_SEQUENCE_NEXT);
    }
    case KEY_F5:
    case KEY_F6: return PageKey(key, SCRATCH_SETUP_PAGE, SetupGetPageNb());
    default: return 0;
  }
}

// Saves the edited sequence under the name in the field. With the same name the file already holds
// the edits and only the backup goes. With another name the edited file is copied to it, after a
// question if it exists, and the old one is put back as it was.
int GeneralMenuActionSeqSave(ControllerContext* ctx, int key) {
  const char* newName = SettingText(SETTING_SEQUENCE_NAME);
  char oldName[FILE_NAME_MAX + 1];
  CurrentSequence(oldName, sizeof oldName);
  SequenceRemoveSuffixe(oldName);
  const bool asked = PopupOf(ctx) == POPUP_OVERWRITE_SEQUENCE;
  if (asked) {
    if (key == KEY_F6) return Close(ctx);
    if (key != KEY_F1) return 0;
  } else if (PopupOf(ctx) == POPUP_BAD_VALUES || PopupOf(ctx) == POPUP_TOO_MANY_SETUPS) {
    return key == KEY_F1 ? Close(ctx) : 0;
  } else {
    if (key == KEY_F1) return GoTo(ctx, MENU_SEQUENCE_EDIT);
    if (key != KEY_F6) return 0;
    if (strcmp(newName, oldName) == 0) {
      SequenceBackupRemove();
      SequenceSetModified(0);
      Close(ctx);
      return GoTo(ctx, MENU_SEQUENCE_LIST);
    }
  }
  char target[FILE_PATH_SIZE];
  // The result also tells whether the name is taken: SETUP_DONE is a free name and SETUP_EXISTS an
  // existing file, and both continue with the path in target. After the question has been answered
  // with F1, an existing file no longer stops the save.
  switch (SequenceGetPath(newName, target, sizeof target, ".ssu")) {
    case SETUP_DONE: break;
    case SETUP_EXISTS:
      if (!asked) return Open(ctx, POPUP_OVERWRITE_SEQUENCE);
      break;
    case SETUP_LIST_FULL: return Open(ctx, POPUP_TOO_MANY_SETUPS);
    default: return Open(ctx, POPUP_BAD_VALUES);  // never a path from a name that is not plain
  }
  char source[FILE_PATH_SIZE];
  // The source has to exist, so SETUP_EXISTS is the good result here. The copy must come before
  // the backup is restored. Example: A is edited and saved as B; B takes the edited file first,
  // and then A gets its old steps back. The other order would copy the old steps to B.
  if (SequenceGetPath(oldName, source, sizeof source, ".ssu") != SETUP_EXISTS || !FileCopyWhole(source, target))
    return Open(ctx, POPUP_BAD_VALUES);
  // The edits went to the new name; the old sequence gets back what it held before them.
  SequenceBackupRestore(SequenceGetCurrentNb());
  SequenceSetModified(0);
  SetPage(SCRATCH_SEQUENCE_PAGE, 1);
  // Reads the folder again so that the new file is in the list that opens next.
  SequenceInitPath(FOLDER_CURRENT);
  Close(ctx);
  return GoTo(ctx, MENU_SEQUENCE_LIST);
}

// Builds the fields of the menu in ctx->menu from nothing each time. For a menu that does not
// belong to this editor the result is 2 and the list is left empty.
int SetupEditorGetLcdvars(ControllerContext* ctx) {
  Fields m{&ctx->fields};
  ctx->fields.count = 0;
  switch (ctx->menu) {
    case MENU_SETUP_EDITOR:
      m.Make(FIELD_TEXT, nullptr, "Test Setup (*.sup):", 2, 3, 26, 3, 14, "Single Test");
      m.Make(FIELD_TEXT, nullptr, "Sequence Setup (*.ssu):", 2, 4, 26, 4, 14, "Multiple Tests");
      m.Make(FIELD_CHOICE, GeneralGetVariable(SETTING_STORAGE), "Media :", 2, 6, 10, 6, 0, GenStringGetHL(HELP_MEDIA));
      break;
    case MENU_SETUP_ADD:
      // Proposes the file word of the current mode as the name, or nothing if there is none. This
      // happens on each build, so a name typed before is replaced.
      VariableSetValue(GeneralGetVariable(SETTING_SETUP_NAME), ctx->fileWord != nullptr ? ctx->fileWord : "", 0, 0.0f);
      m.Make(FIELD_EDIT, GeneralGetVariable(SETTING_SETUP_NAME), "Name :", 2, 4, 9, 4, 15, GenStringGetHL(HELP_NAME));
      break;
    case MENU_SEQUENCE_ADD:
    case MENU_SEQUENCE_SAVE: {
      Variable* name = GeneralGetVariable(SETTING_SEQUENCE_NAME);
      if (ctx->menu == MENU_SEQUENCE_ADD) {
        VariableSetValue(name, " ", 0, 0.0f);
      } else {
        char current[FILE_NAME_MAX + 1];
        CurrentSequence(current, sizeof current);
        SequenceRemoveSuffixe(current);
        // The current name without its suffix is proposed, so F6 pressed at once compares equal in
        // GeneralMenuActionSeqSave and takes the short way, without a copy or a question.
        VariableSetValue(name, current, 0, 0.0f);
      }
      m.Make(FIELD_EDIT, name, "Name :", 2, 4, 9, 4, 15,
             ctx->menu == MENU_SEQUENCE_ADD ? GenStringGetHL(HELP_NAME) : "-Save Seq. As...");
      m.Make(FIELD_TEXT, nullptr, "", 24, 4, 24, 4, 0, ".ssu");
      break;
    }
    case MENU_SEQUENCE_RUN:
      m.Make(FIELD_TEXT, nullptr, "", 2, 4, 2, 4, 0, "Press RUN to start the Sequence Setup");
      break;
    case MENU_SETUP_LIST: MakeListPage(ctx, {SCRATCH_SETUP_PAGE, 33, SetupGetPositionNb(), LINES_SETUP}, m); break;
    case MENU_SEQUENCE_LIST:
      MakeListPage(ctx, {SCRATCH_SEQUENCE_PAGE, 33, SequenceGetPositionNb(), LINES_SEQUENCE}, m);
      break;
    // The page field stands at column 12 here and at 33 in the other lists, because this menu's
    // top line has its page text on the left and the name of the sequence on the right.
    case MENU_SEQUENCE_EDIT: MakeListPage(ctx, {SCRATCH_STEP_PAGE, 12, SequenceTest.steps, LINES_STEP}, m); break;
    // Shares the line records of the step editor. Both menus pass the visible text through the
    // help argument and leave the records unchanged, so neither can disturb the other.
    case MENU_SEQUENCE_SETUPS: MakeListPage(ctx, {SCRATCH_SETUP_PAGE, 33, SetupGetPositionNb(), LINES_STEP}, m); break;
    case MENU_SEQUENCE_NEXT: FieldsStepToAdd(ctx, m); break;
    default: return 2;
  }
  return 1;
}

// Builds only the parts asked for in s->part, the top line and the key labels separately, and
// leaves the rest of the screen as it was.
int SetupEditorGetLcdscreen(ControllerContext* ctx) {
  Lcdscreen* s = &ctx->screen;
  const int menu = ctx->menu;
  s->topRefresh = 0;
  if (s->part & SCREEN_TOP) {
    char right[40] = "";
    // Declared outside the switch because left may point to it until LcdscreenMakeTop has run.
    char page[40];
    const char* left = ctx->screenName;
    switch (menu) {
      // The text from CtrlStrGetTI is used as a format string and must take exactly one integer,
      // here the number of pages.
      case MENU_SETUP_LIST: Format(right, sizeof right, CtrlStrGetTI(TI_PAGE), SetupGetPageNb()); break;
      case MENU_SEQUENCE_LIST: Format(right, sizeof right, CtrlStrGetTI(TI_PAGE), SequenceGetPageNb()); break;
      case MENU_SEQUENCE_SETUPS:
        left = "Test Setups";
        Format(right, sizeof right, CtrlStrGetTI(TI_PAGE), SetupGetPageNb());
        break;
      case MENU_SEQUENCE_EDIT:
        Format(page, sizeof page, CtrlStrGetTI(TI_STEP_PAGE), SequenceGetTestPageNb());
        left = page;
        SequenceTitle(right, sizeof right);
        break;
      case MENU_SEQUENCE_RUN:
      case MENU_SEQUENCE_NEXT: SequenceTitle(right, sizeof right); break;
      default: break;
    }
    LcdscreenMakeTop(s, left, right[0] != '\0' ? right : nullptr);
  }
  if (s->part & SCREEN_KEYS) {
    switch (menu) {
      case MENU_SETUP_EDITOR:
        LcdscreenMakeBottom(s, "Exit", nullptr, nullptr, nullptr, ".sup", ".ssu", nullptr, nullptr);
        break;
      case MENU_SETUP_ADD:
      case MENU_SEQUENCE_ADD:
      case MENU_SEQUENCE_SAVE: LcdscreenBottomCode(s, LABEL_BACK, 0, 0, 0, 0, LABEL_SAVE, 0); break;
      case MENU_SETUP_LIST:
        LcdscreenBottomCode(s, LABEL_EXIT, LABEL_ADD, LABEL_LOAD, LABEL_DEL, LABEL_PAGE_PREVIOUS, LABEL_PAGE_NEXT, 0);
        break;
      case MENU_SEQUENCE_LIST:
        LcdscreenBottomCode(s, LABEL_EXIT, LABEL_NEW, LABEL_EDIT, LABEL_DEL, LABEL_RUN, LABEL_PAGE_NEXT, 0);
        break;
      case MENU_SEQUENCE_RUN: LcdscreenBottomCode(s, LABEL_BACK, 0, 0, 0, 0, 0, 0); break;
      case MENU_SEQUENCE_EDIT:
        LcdscreenBottomCode(s, LABEL_BACK, LABEL_SAVE, LABEL_NEXT, LABEL_DEL, LABEL_PAGE_PREVIOUS, LABEL_PAGE_NEXT, 0);
        break;
      case MENU_SEQUENCE_NEXT:
        // The label for the chooser depends on the kind chosen, since AddStep uses the chosen
        // setup only for KIND_SETUP. The key line therefore has to be built again when the kind
        // changes.
        LcdscreenMakeBottom(s, CtrlStrGetB(LABEL_BACK), nullptr,
                            Position(Scratch(SCRATCH_STEP_KIND)) == KIND_SETUP ? "Choose .sup" : nullptr, nullptr,
                            nullptr, "Add", nullptr, nullptr);
        break;
      case MENU_SEQUENCE_SETUPS:
        LcdscreenBottomCode(s, LABEL_BACK, LABEL_SELECT, 0, 0, LABEL_PAGE_PREVIOUS, LABEL_PAGE_NEXT, 0);
        break;
      default: break;
    }
  }
  return 1;
}

// Passes the key to the handler of the current menu. A handler answers 1 for a key it used and 0
// for one it ignored; 2 says that the menu itself is not one of this editor's. A new menu needs a
// case here and in SetupEditorGetLcdvars.
int SetupEditorMenuAction(ControllerContext* ctx, int key) {
  switch (ctx->menu) {
    case MENU_SETUP_EDITOR: return GeneralMenuActionSetupBeg(ctx, key);
    case MENU_SETUP_ADD: return GeneralMenuActionSetupAdd(ctx, key);
    case MENU_SETUP_LIST: return GeneralMenuActionSetup(ctx, key);
    case MENU_SEQUENCE_LIST: return GeneralMenuActionSeq(ctx, key);
    case MENU_SEQUENCE_ADD: return GeneralMenuActionSeqNew(ctx, key);
    case MENU_SEQUENCE_RUN: return GeneralMenuActionSeqRun(ctx, key);
    case MENU_SEQUENCE_EDIT: return GeneralMenuActionSeqEdit(ctx, key);
    case MENU_SEQUENCE_NEXT: return GeneralMenuActionSeqNext(ctx, key);
    case MENU_SEQUENCE_SETUPS: return GeneralMenuActionSeqSupAdd(ctx, key);
    case MENU_SEQUENCE_SAVE: return GeneralMenuActionSeqSave(ctx, key);
    default: return 2;
  }
}

const MenuOwner SETUP_MENUS = {
    .getLcdscreen = SetupEditorGetLcdscreen,
    .getLcdvars = SetupEditorGetLcdvars,
    .menuAction = SetupEditorMenuAction,
    .variableModif = nullptr,
    .testVariable = nullptr,
};
