// The EUT supply as the mains test runs use it: whether a measured frequency is there, the frequency at the
// variac's input, the variac set to a percentage of PWR1 and whether it is still moving.
#pragma once

#include <cstdint>

// Rate of the variac's move when a run sets its level.
constexpr int MAINS_VARIAC_RATE = 150;
// Ticks a run waits for the variac to reach its level.
constexpr int32_t MAINS_VARIAC_WAIT_TICKS = 300;

// 1 when a measured frequency is missing: 0 or the basis module's "none" (9999).
int MainsFrequencyMissing(int32_t frequency);
// The frequency at the variac's input: the internal variac's input when it is selected, else PWR1's.
int32_t MainsVariacInputFrequency();
// 1 when PWR2 is fed by the variac (general setting 5) and the basis module reports a variac connected.
int MainsVariacIsUsed();
// The variac to level % of the PWR1 voltage; 1 when the basis module acknowledged.
int MainsVariacSetLevel(int32_t level);
// 1 while the latest basis status reports the variac moving.
int MainsVariacWorking();
