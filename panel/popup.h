// Pop-up catalogue: the notices, wait messages and questions drawn over the current menu, one PopupCode
// each (low byte the code, high byte a reason or sub-state), and the lines sent for each.
#pragma once

#include "core/screen.h"

// Draws the pop-up of screen->popup; 1 when the code has a screen (1 to 52, 253, 254, 255), else 0.
// Lines 7 and 8 are blanked first for every code.
int LcdscreenGetValidation(Lcdscreen* screen);
// The reports of codes 254 (EUT failed) and 255 (generator malfunction); 0 for any other code.
int LcdscreenSpecialValid(Lcdscreen* screen);
// The first screen line sent for a pop-up (the area ends with line 8): 1, 3 or 7.
int PopupFirstLineSent(int popupCode);
