// Pop-up catalogue: the boxes drawn for each PopupCode.
#pragma once

#include "core/screen.h"

int LcdscreenGetValidation(Lcdscreen* screen);
