// Pop-up catalogue.
#include "core/popup.h"

// STUB: the pop-up catalogue draws the boxes; until then no code has a screen.
int LcdscreenGetValidation(Lcdscreen*) { return 0; }
