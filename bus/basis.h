// Basis module (EUT power inputs and relays, variac, emergency stop, fan, power measurements, the
// unit's identity) and environment module (temperature, humidity, air pressure) drivers.
#pragma once

#include <cstddef>
#include <cstdint>


struct BasisStatus {
  char state[3];       // characters at positions 0, 2 and 4 of the reply; stored, not interpreted
  uint32_t stateWord;  // bit 0 internal variac, bit 1 external variac, bits 2/3 working, 4/5 regulation error
  uint32_t ioWord;     // bit 0 external EUT-fail input, bit 1 emergency stop, bit 2 tested at test start
  int32_t value1;
  int32_t value2;
};
using BasisModuleStatus = BasisStatus;

// Bit of the I/O word that reports the emergency stop pressed.
constexpr uint32_t BASIS_IO_EMERGENCY_STOP = 0x2u;

extern BasisStatus BasisModuleLastState;

enum BasisMeasurementIndex {
  BASIS_IN1_VOLTAGE = 0,
  BASIS_IN1_FREQUENCY,
  BASIS_IN2_VOLTAGE,
  BASIS_IN2_FREQUENCY,
  BASIS_VARIAC_IN_VOLTAGE,
  BASIS_VARIAC_IN_FREQUENCY,
  BASIS_VARIAC_OUT_VOLTAGE,
  BASIS_EUT_VOLTAGE,
  BASIS_EUT_CURRENT,  // 0.1 A
  BASIS_N_VOLTAGE,
  BASIS_TEMPERATURE,
  BASIS_HUMIDITY,
  BASIS_NEGATIVE_DC,
  BASIS_MEASUREMENT_COUNT
};
constexpr int32_t BASIS_NO_FREQUENCY = 9999;
constexpr int32_t BASIS_NO_SENSOR = 32767;

struct BasisMeasurement {
  int32_t values[BASIS_MEASUREMENT_COUNT];
};

// Moving-average store of the voltage and current values (depth 1: the latest value of each).
struct BasisTmpFilter {
  int32_t position;
  int32_t values[7];  // measurement values 0, 2, 4, 6, 7, 8, 9
};
extern BasisTmpFilter BASIS_TMP_FILTER;

// The request record of a basis SEND. The letter picks the message; its fields are taken in message
// order from chars and values (see BasisModuleP3Send), the long value from value.
struct BasisSendRecord {
  char command;
  long value;
  char chars[5];
  int32_t values[9];
};

int BasisModuleAskStatus(BasisStatus* status);
int BasisModuleP3Receive(BasisMeasurement* m);
int BasisModuleP3Send(const BasisSendRecord* record);
int BasisModuleSetPower(char connection, char mode, char syncro, int value, char source1, char source2);
int BasisModuleSetVariac(int level, int rate, int variac);
int BasisModuleSetIO(uint32_t mask, int set);
int BasisModuleSetFan(int level);
int BasisModuleSetDipMode(int mode);
int BasisModuleStopProcess();
int BasisModuleInit();

int BasisModuleIntVariacIsConnected();
int BasisModuleExtVariacIsConnected();
int BasisModuleVariacIsInWork(const BasisStatus* status);
int BasisModuleIoIsSet(uint32_t mask);

// Reads the unit's identity: the name into DEVICE_FULL_NAME's shape ("NEB7200 " and the name), the
// serial number as four digits, the Ethernet number. Texts are cut to their buffers.
int BasisModuleGetNebFID(char* name, size_t nameSize, char* serial, size_t serialSize, uint32_t* ethernet);
template <size_t N, size_t M>
inline int BasisModuleGetNebFID(char (&name)[N], char (&serial)[M], uint32_t* ethernet) {
  return BasisModuleGetNebFID(name, N, serial, M, ethernet);
}

// Reads temperature, humidity and pressure into values[0..2] (may be null); 1 when a reply frame came.
// Values the reply lacks, and all three without a reply, keep what the caller had.
int MeasEnvModuleAskStatus(int32_t* values);
