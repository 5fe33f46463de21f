// A test mode's menus, written once for every mode and driven by the mode's tables: the field lists of its
// menus (a field bound to a parameter takes its kind from the record, its help line from the mode's texts),
// the screen frame (the shared soft-key pages or the menu's own row, the title on the top lines, the body
// lines the mode draws), and the keys by the kind of menu: a parameter page with the shared soft-key pages,
// a result screen left with F1 or RUN, a not-ready screen left with F1 or tried again with F6 or RUN.
#pragma once

#include <array>
#include <cstdint>

#include "core/context.h"
#include "core/variable.h"

// One field: a parameter's (id not 0) or a display field's (id 0, its text given when it is added).
struct ModeField {
  int32_t id;
  const char* label;  // the field's name; drawn only at a label column and line that are not 0
  int nameColumn;
  int nameLine;
  int valueColumn;
  int valueLine;
  int width;
  int help;   // the mode's help-line id, 0 for none
  char kind;  // 0: from the record ("b" with a choice list, "a" otherwise); else the FieldKind
};

enum ModeMenuKind {
  MODE_MENU_PAGE,       // parameter page: the shared soft-key pages (MenuActionClassic)
  MODE_MENU_RESULT,     // running and result screens: F1 or RUN go to the first menu
  MODE_MENU_NOT_READY,  // F1 goes to the first menu (or to `previous` when set), F6 or RUN start the test again
};

struct ModeMenu {
  int32_t menu;
  const char* title;
  ModeMenuKind kind;
  int32_t previous, next, ramp;  // of a parameter page; MENU_NONE where the key does nothing (a not-ready
                                 // screen's previous: where F1 goes instead of the first menu)
  std::array<int, 6> keys;       // the menu's own soft-key row (label ids); all 0: the shared pages
};

// The soft-key rows (label ids for F1 to F6) that the modes' menus share: a parameter page's (all 0: the
// shared pages), a running screen's (Status, Fail, Mark), a result screen's (Main1) and a not-ready
// screen's (Main1, Run).
constexpr std::array<int, 6> MODE_KEYS_PAGE = {0, 0, 0, 0, 0, 0};
constexpr std::array<int, 6> MODE_KEYS_RUNNING = {38, 0, 0, 35, 36, 0};
constexpr std::array<int, 6> MODE_KEYS_RESULT = {1, 0, 0, 0, 0, 0};
constexpr std::array<int, 6> MODE_KEYS_NOT_READY = {8, 0, 0, 0, 0, 33};

struct ModeMenus {
  const ModeMenu* menus;
  int count;
  int32_t firstMenu;
  Variable* (*getVariable)(int id);
  const char* (*help)(int id);             // the text of a help-line id
  void (*body)(ControllerContext* ctx);    // draws the menu's own body lines; may be null
  // The mode's own soft-key pages (label ids for F1 to F6 on pages 1 to 5); null: MODE_SOFT_KEY_PAGES.
  const std::array<std::array<int, 6>, 5>* pages = nullptr;
  // Takes away the shared page keys (label ids) that lead nowhere in the mode's present settings; may be null.
  void (*pageKeys)(int page, std::array<int, 6>* keys) = nullptr;
};

// The shared soft-key pages of the test menus: label ids for F1 to F6 on pages 1 to 5.
extern const std::array<std::array<int, 6>, 5> MODE_SOFT_KEY_PAGES;

const ModeMenu* ModeMenuOf(const ModeMenus* menus, int32_t menu);

// Appends fields to the context's field list; 0 when they do not all fit (those that fit are added).
int ModeFieldsAdd(ControllerContext* ctx, const ModeMenus* menus, const ModeField* fields, int count);
template <size_t N>
int ModeFieldsAdd(ControllerContext* ctx, const ModeMenus* menus, const std::array<ModeField, N>& fields) {
  return ModeFieldsAdd(ctx, menus, fields.data(), static_cast<int>(N));
}
// Appends one display field showing text (cut to the field's text size); 0 when the list is full.
int ModeFieldAddText(ControllerContext* ctx, const ModeField& field, const char* text);

// The screen builder: for the parts of the context's ScreenPart, the soft-key rows, the title (copied into
// the screen name, drawn with the top info), the mode's body lines. 2 for a menu that is not the mode's
// (after the shared soft-key row was drawn), else 1.
int ModeScreen(ControllerContext* ctx, const ModeMenus* menus);
// The keys of the mode's menus by their kind: 0 nothing to redraw, 1 rebuild, 2 not the mode's menu; RUN
// and the retry give the result of the test run.
int ModeMenuKey(ControllerContext* ctx, const ModeMenus* menus, int key);
// The rules of a mode after an edit of the changed id (the field list's changedId): a message they return
// becomes the top-line message; returns it.
int ModeEditRules(ControllerContext* ctx, int (*testVariable)(int id));
// Writes text into a body line (1 to 8), cut to the line.
void ModeScreenLine(ControllerContext* ctx, int line, const char* text);
// A blank body line with the panel's rule character in columns first to last (a result screen's rule).
void ModeScreenRule(ControllerContext* ctx, int line, int first, int last);
