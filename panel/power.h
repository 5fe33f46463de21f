// What EUT power shows: its error pop-ups and the pop-ups of a starting source on the panel and the web
// mirror, and the automatic start before a test with its waiting screen.
#pragma once

#include "core/context.h"

void PowerShowError(ControllerContext* ctx, int popup);
void PowerShowPopup(ControllerContext* ctx, int popup);
void PowerEndPopup(ControllerContext* ctx);
int PowerSendLeds();
// Before a test: with automatic power, input 1 on and the waiting time before the test. 1 go on, 0 abort.
int PowerAutoStart(ControllerContext* ctx);
