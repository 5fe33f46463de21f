// A test mode's menus: field lists from tables, the screen frame and the keys by kind of menu.
#include "modes/common/menus.h"

#include "core/format.h"
#include "core/screen.h"
#include "panel/interface.h"
#include "panel/menu.h"

// Turns a mode's tables into the field list, the screen and the key handling of its menus. Fields
// are appended to ctx->fields from its present count, which is not reset here, so a rebuild has to
// start from a cleared list. ModeScreen and ModeMenuKey both look up the row for ctx->menu and
// return 2 when the table has none. A key that changes the menu only sets ctx->menu and returns 1;
// the drawing is left to a later ModeScreen call.
const std::array<std::array<int, 6>, 5> MODE_SOFT_KEY_PAGES = {{
    {6, 9, 8, 10, 11, 12},    // Setup, Test, Main1, Ramp, Menu, More
    {13, 14, 15, 0, 11, 12},  // Power, PwrOn, EUT
    {16, 17, 18, 19, 11, 12}, // Prot., Rem, Util, Reset
    {20, 21, 22, 40, 11, 12}, // Firm., Eth., Serv., Conn.
    {24, 0, 23, 0, 11, 12},   // the brightness and contrast labels, two keys each
}};

const ModeMenu* ModeMenuOf(const ModeMenus* menus, int32_t menu) {
  for (int i = 0; i < menus->count; ++i)
    if (menus->menus[i].menu == menu) return &menus->menus[i];
  return nullptr;
}

namespace {

// The slot counts as used as soon as it is handed out, so the caller must fill it. A negative or
// full count gives null and stays unchanged.
Lcdvar* NextSlot(ControllerContext* ctx) {
  Lcdvars& list = ctx->fields;
  if (list.count < 0 || list.count >= LCD_FIELDS) return nullptr;
  return &list.fields[list.count++];
}

}  // namespace

int ModeFieldsAdd(ControllerContext* ctx, const ModeMenus* menus, const ModeField* fields, int count) {
  for (int i = 0; i < count; ++i) {
    const ModeField& f = fields[i];
    Lcdvar* slot = NextSlot(ctx);
    if (slot == nullptr) return 0;
    Variable* v = f.id != 0 ? menus->getVariable(f.id) : nullptr;
    char kind = f.kind;
    // A field without a record also becomes FIELD_EDIT, so a display field in a table needs its
    // kind set.
    if (kind == 0) kind = v != nullptr && v->choices != nullptr ? static_cast<char>(FIELD_CHOICE) : static_cast<char>(FIELD_EDIT);
    LcdvarMake(slot, v, kind, f.label, f.nameColumn, f.nameLine, f.valueColumn, f.valueLine, f.width);
    if (f.help != 0 && menus->help != nullptr) CopyText(slot->help, menus->help(f.help));
  }
  return 1;
}

int ModeFieldAddText(ControllerContext* ctx, const ModeField& field, const char* text) {
  Lcdvar* slot = NextSlot(ctx);
  if (slot == nullptr) return 0;
  LcdvarMake(slot, nullptr, field.kind != 0 ? field.kind : static_cast<char>(FIELD_TEXT), field.label, field.nameColumn,
             field.nameLine, field.valueColumn, field.valueLine, field.width);
  CopyText(slot->help, text != nullptr ? text : "");
  return 1;
}

int ModeEditRules(ControllerContext* ctx, int (*testVariable)(int id)) {
  const int message = testVariable(ctx->fields.changedId);
  // A result of 0 leaves an earlier top message standing.
  if (message != 0) ctx->screen.topMessage = message;
  return message;
}

void ModeScreenLine(ControllerContext* ctx, int line, const char* text) {
  if (line < 1 || line > LCD_LINES) return;
  // Pads as well as cuts: "abc" is followed by 37 spaces, which wipe the line's former text.
  Format(ctx->screen.lines[line - 1], sizeof ctx->screen.lines[0], "%-40.40s", text != nullptr ? text : "");
}

void ModeScreenRule(ControllerContext* ctx, int line, int first, int last) {
  char rule[LCD_COLUMNS + 1];
  Format(rule, sizeof rule, "%40s", "");
  // Columns count from 1 and are clipped to the line: first 0 and last 3 set rule[0] to rule[2].
  for (int column = first; column <= last && column <= LCD_COLUMNS; ++column)
    if (column >= 1) rule[column - 1] = static_cast<char>(0xEA);
  ModeScreenLine(ctx, line, rule);
}

namespace {

void DrawKeys(ControllerContext* ctx, const std::array<int, 6>& k) {
  LcdscreenBottomCode(&ctx->screen, k[0], k[1], k[2], k[3], k[4], k[5], 0);
}

bool HasOwnKeys(const ModeMenu* m) {
  for (int k : m->keys)
    if (k != 0) return true;
  return false;
}

}  // namespace

int ModeScreen(ControllerContext* ctx, const ModeMenus* menus) {
  const int part = ctx->screen.part;
  if (part & SCREEN_KEYS) {
    const int page = ctx->screen.page >= 1 && ctx->screen.page <= 5 ? ctx->screen.page : 5;
    // A copy, so pageKeys can clear labels without changing the shared table. A page outside 1 to
    // 5 was taken as 5, index 4.
    std::array<int, 6> keys = (menus->pages != nullptr ? *menus->pages : MODE_SOFT_KEY_PAGES)[page - 1];
    if (menus->pageKeys != nullptr) menus->pageKeys(page, &keys);
    DrawKeys(ctx, keys);
  }
  const ModeMenu* m = ModeMenuOf(menus, ctx->menu);
  if (m == nullptr) return 2;
  CopyText(ctx->screenName, m->title);
  if (part & SCREEN_TOP) LcdscreenMakeTop(&ctx->screen, m->title, ctx->screen.topText);
  if ((part & SCREEN_BODY) && menus->body != nullptr) menus->body(ctx);
  // Drawn after the shared row to replace it; a row of zeros leaves the shared keys in place.
  if ((part & SCREEN_KEYS) && HasOwnKeys(m)) DrawKeys(ctx, m->keys);
  return 1;
}

int ModeMenuKey(ControllerContext* ctx, const ModeMenus* menus, int key) {
  const ModeMenu* m = ModeMenuOf(menus, ctx->menu);
  if (m == nullptr) return 2;
  switch (m->kind) {
    case MODE_MENU_PAGE:
      return MenuActionClassic(ctx, key, m->previous, m->next, m->ramp);
    case MODE_MENU_RESULT:
      if (key != KEY_F1 && key != KEY_RUN) return 0;
      ctx->menu = menus->firstMenu;
      return 1;
    case MODE_MENU_NOT_READY:
      if (key == KEY_F1) {
        ctx->menu = m->previous != MENU_NONE ? m->previous : menus->firstMenu;
        return 1;
      }
      if (key == KEY_F6 || key == KEY_RUN) return MENU_CALLS.run(ctx);
      return 0;
  }
  return 0;
}
