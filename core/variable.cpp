// The parameter record: value rules, range and list checks, settings lines and the settings-folder
// version check.
#include "core/variable.h"

#include <cstring>

int VariableInit(Variable* v) {
  if (v == nullptr) return 0;
  *v = Variable{};
  v->type = '0';
  v->visible = 1;
  return 1;
}

// STUB: the choice-list lookup comes with the parameter record; until then no record has a list position.
int VariableGetPositionInList(const Variable*, const char*) { return 0; }

// STUB: the settings-folder version check comes with the parameter record.
int VariableTestVersionAndInitFolder() { return 1; }
