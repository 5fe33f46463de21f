// The external power source VS7 and the coupling I/O module.
#pragma once

// Passes a text to the coupling I/O module; 0 when the text cannot be used.
int ECMCommand(const char* text);
