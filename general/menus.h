// General menus (owner 0, menus 1 to 33): their screen and field builders, key handler and live refresh,
// and the import of the protocol header data and company logo from the USB stick.
#pragma once

#include <cstddef>
#include <cstdio>

#include "core/context.h"
#include "panel/menu.h"

// The live fields of the shown menu (menu 4's measured inputs, menu 11's server state); 1.
int GeneralActualizeMenu(ControllerContext* ctx);
// Screen builder, field builder and key handler of the general menus (owner 0): 2 when the context's menu
// is not a general one; the key handler otherwise returns 1 when the screen must be rebuilt, else 0.
int GeneralGetLcdscreen(ControllerContext* ctx);
int GeneralGetLcdvars(ControllerContext* ctx);
int GeneralMenuAction(ControllerContext* ctx, int key);
// The general menus as the menu machine reaches them.
extern const MenuOwner GENERAL_MENUS;

// Menu 1: the test mode of list line `line` (its slot), or 0 when the shown list has no such line; and the
// choice of that mode (setting 1, the context, the mode's first menu), 1 when chosen, 0 for a line the list
// does not have. Every choice of a mode, by key or by an edited value, goes through these.
// 1 when the modules that test mode `mode` needs are on the bus (the modes menu 1 lists; setups load).
int GeneralModeAvailable(int mode);
int GeneralTestModeOfLine(const ControllerContext* ctx, int line);
int GeneralChooseTestMode(ControllerContext* ctx, int line);

// Takes "usb/companylogo.bmp" into the web folder's logos and the five values of "usb/NEB7200info.txt"
// into the protocol header settings. 1 when something was taken over and no copy failed, else 0.
int GeneralGetInfoFileAndCompanyLogo();
// The next value of an info file: the text between the first double quote of a line and the next one (or
// the line's end), at most 39 characters of a line; the rest of a longer line is dropped. out (size bytes,
// at least 41) receives the value or the empty text. 1 when a value was found, 0 otherwise or at the end.
int GeneralInfoFileGetNextValue(FILE* file, char* out, size_t size);

// The measured-input texts of menu 4 ("%3dV %3dHz", or "%3dV  --Hz" without a frequency).
void GeneralMeasuredInput1(char* out, size_t size);
void GeneralMeasuredInput2(char* out, size_t size);
