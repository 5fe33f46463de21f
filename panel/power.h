// What EUT power shows: its error pop-ups and the pop-ups of a starting source on the panel and the web
// mirror, and the automatic start before a test with its waiting screen.
#pragma once

#include "core/context.h"

// A power error: its pop-up, or, while a test runs, only the top-line message and the finding kept in
// POWER_RUN_FINDING for the run, which ends itself and must keep its running screen.
void PowerShowError(ControllerContext* ctx, int popup);
extern int POWER_RUN_FINDING;
void PowerShowPopup(ControllerContext* ctx, int popup);
void PowerEndPopup(ControllerContext* ctx);
int PowerSendLeds();
// Before a test: with automatic power, input 1 on and the waiting time before the test. 1 go on, 0 abort.
int PowerAutoStart(ControllerContext* ctx);
