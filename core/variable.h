// The parameter record behind every setting: type, value in integer, float and text form, range,
// choice list, unit and remote code, with the operations that keep them in step.
#pragma once

#include <cstdint>

struct Variable {
  int32_t id;
  int32_t type;
  int32_t intValue;
  float floatValue;
  char text[41];
  int32_t min;
  int32_t max;
  int32_t visible;
  int32_t unit;
  const char* choices;
  int32_t remoteId;
};

int VariableInit(Variable* v);
int VariableGetPositionInList(const Variable* v, const char* text);
int VariableTestVersionAndInitFolder();
