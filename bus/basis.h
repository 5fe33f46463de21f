// Basis module (power inputs, variac, EUT measurement, identity) and environment module drivers.
#pragma once

#include <cstdint>

struct BasisModuleStatus {
  char state[3];     // state characters at positions 0, 2 and 4 of the reply
  uint32_t stateWord;  // bit 0 internal variac, bit 1 external variac, bits 4/5 regulation error
  uint32_t ioWord;     // bit 1 emergency stop
  int32_t value1;
  int32_t value2;
};

struct BasisMeasurement {
  int32_t values[13];
};

enum BasisMeasurementIndex { BASIS_TEMPERATURE = 10, BASIS_HUMIDITY = 11 };

int BasisModuleAskStatus(BasisModuleStatus* status);
int BasisModuleP3Receive(BasisMeasurement* m);
int BasisModuleGetNebFID(char* name, char* serial, uint32_t* ethernet);
int BasisModuleInit();
// Reads temperature, humidity and pressure into values (may be null); 1 when a reply frame came.
int MeasEnvModuleAskStatus(int32_t* values);
