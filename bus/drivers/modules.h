// Generator module drivers (dip, EFT, surge, common mode, short-disturbance unit, ESD).
#pragma once

// Bit n (from 1) of the dip module's hardware-modification word; 0 when the reply is missing.
int DipModuleECO_HwMod(int bit);
// STAT to the dip module; the reply text (after the address byte) into reply; 1 when a reply came.
int DipModuleAskStatus(char* reply, int size);
int DipModulePower(char command);
// "X" to the dip module with the PFS state ("0", "1", "2"); 1 when acknowledged.
int DipModuleSetPFSState(int state);
