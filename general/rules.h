// General parameter rules and the side effects of editing a general setting: the consistency of the power
// inputs, the VS7 outputs, voltages and addresses and the variac, and what an edit on a general menu sets
// in motion (the remote line's settings, the language, the network, the trace address, menus and pop-ups,
// renames of setups and sequences).
#pragma once

#include <cstddef>

#include "core/context.h"
#include "general/calls.h"

// The rules after a change of general setting id (or SETTING_CHECK_POWER2): corrects related settings and
// returns a TopLineMessage code (TOP_NONE, TOP_ITEM_EUT for a rebuild, TOP_AUTO_CORRECTION,
// TOP_NOT_CONNECTED).
int GeneralTestVariable(int id);
// The edit hook of the general menus: the rules for the changed id, their message on the top line, then
// the setting's side effect. 1 when the current menu is to be rebuilt and sent to both outputs.
int GeneralVariableModif(ControllerContext* ctx);

// The service access number that the entry of menu 13 must match: the unit's setting in "var/access"
// (one line, four digits) when there is one, else the factory value. Never shown, logged or sent.
int GeneralServiceAccessNumber();
// Checks an entered access number. A wrong entry counts; after SERVICE_ACCESS_TRIES wrong entries every
// entry is refused for SERVICE_ACCESS_LOCK_TICKS, so that the four digits cannot be tried through.
int GeneralServiceAccessCheck(int entered);
constexpr int SERVICE_ACCESS_TRIES = 3;
constexpr int SERVICE_ACCESS_LOCK_TICKS = 6000;  // 60 s

// The file number that line (1 to 4) of list page page shows, 0 when the page is below 1.
int GeneralListFileNumber(int page, int line, int count);
