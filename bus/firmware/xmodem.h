// Slave firmware loading: the Xmodem sender that talks to a slave's bootloader.
#pragma once

// Sends the file to the bootloader of the slave at that bus address; the ports and speeds are
// changed around the transfer only when given (none and 0 keep the bus port as it is).
// Returns 1 when the transfer was completed and acknowledged, else 0.
int Xmodem(int address, const char* path, const char* portBefore, const char* portAfter, int speedBefore,
           int speedAfter);
