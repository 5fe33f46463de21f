// General parameter rules.
#include "general/rules.h"

// STUB: the general parameter rules replace these; until then an edit changes only its record.
int GeneralTestVariable(int) { return 0; }
int GeneralVariableModif(ControllerContext*) { return 0; }
